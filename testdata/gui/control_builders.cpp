#include "testdata/gui/control_builders.h"

#include <iterator>
#include <stdexcept>
#include <string>

namespace qor::testdata {

using namespace qorsdl::gui;

namespace wnd {

WindowDesc control(std::uint32_t id, int x, int y, int w, int h, std::uint8_t type, const Look& look) {
    static constexpr const char* kTypeNames[] = {"USER",          "PUSHBUTTON", "RADIOBUTTON",
                                                 "CHECKBOX",      "VERTSLIDER", "HORZSLIDER",
                                                 "SCROLLLISTBOX", "ENTRYFIELD", "STATICTEXT"};
    // Each type's own style bit, the type word's place in the style names.
    static constexpr std::uint32_t kStyles[] = {0, 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x80, 0x800};
    if (type >= std::size(kTypeNames))
        throw std::invalid_argument("fixture control: no builder for window type " + std::to_string(type));
    WindowDesc d;
    d.id = id;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.typeName = kTypeNames[type];
    d.type = type;
    d.status = status::kEnabled;
    d.style = kStyles[type];
    d.backgroundColor = kTransparent;
    d.enabledColor = look.enabled;
    d.textColor = look.text;
    d.hiliteColor = look.hilite;
    d.disabledColor = look.disabled;
    d.selectedColor = look.selected;
    if (type == kStaticText)
        d.data = StaticTextData{};
    return d;
}

WindowDesc user(std::uint32_t id, int x, int y, int w, int h) {
    return control(id, x, y, w, h, kUser);
}
WindowDesc button(std::uint32_t id, int x, int y, int w, int h, const std::string& text) {
    auto d = control(id, x, y, w, h, kPushButton);
    d.style |= style::kMouseTrack;
    d.text = text;
    return d;
}
WindowDesc check(std::uint32_t id, int x, int y, int w, int h, const std::string& text) {
    auto d = control(id, x, y, w, h, kCheckBox);
    d.text = text;
    return d;
}
WindowDesc radio(std::uint32_t id, int x, int y, int w, int h, int group) {
    auto d = control(id, x, y, w, h, kRadioButton);
    d.group = group;
    d.data = RadioButtonData{group};
    return d;
}
WindowDesc label(std::uint32_t id, int x, int y, int w, int h, const std::string& text) {
    auto d = control(id, x, y, w, h, kStaticText);
    d.text = text;
    // A static text shows its data's word; its face is not drawn.
    std::get<StaticTextData>(d.data).word = text;
    d.enabledColor = d.disabledColor = d.hiliteColor = d.selectedColor = kTransparent;
    return d;
}
WindowDesc list(std::uint32_t id, int x, int y, int w, int h) {
    auto d = control(id, x, y, w, h, kScrollListBox);
    d.data = ListBoxData{0, 14, {}};
    return d;
}
WindowDesc entry(std::uint32_t id, int x, int y, int w, int h, int maxUnits) {
    auto d = control(id, x, y, w, h, kEntryField);
    d.data = EntryFieldData{static_cast<std::int16_t>(maxUnits), static_cast<std::int16_t>(w), false, 0};
    return d;
}
WindowDesc vslider(std::uint32_t id, int x, int y, int w, int h, int minimum, int maximum) {
    auto d = control(id, x, y, w, h, kVertSlider);
    d.data = SliderData{minimum, maximum};
    return d;
}

} // namespace wnd

} // namespace qor::testdata
