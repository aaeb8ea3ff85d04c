#include "testdata/gui/input_windows.h"

#include "testdata/gui/control_builders.h"

namespace qor::testdata {
namespace {

using namespace qorsdl::gui;

WindowDesc control(std::uint32_t id, int x, int y, int w, int h, std::uint8_t type) {
    return wnd::control(id, x, y, w, h, type, wnd::kLightGreyLook);
}

WindowDesc list(std::uint32_t id, int x, int w) {
    auto d = control(id, x, 0, w, 340, kScrollListBox);
    d.data = ListBoxData{0, 17, {}};
    return d;
}

// A pick-up button: its chosen box filled in the options screens' green, so
// that the button in force shows (the light grey look's selected face is
// all but black on the window's dark ground).
WindowDesc radio(std::uint32_t id, int x, const char* text) {
    auto d = control(id, x, 420, 150, 20, kRadioButton);
    d.selectedColor = 0x40C040;
    d.text = text;
    d.status = 0; // the window makes them take input
    d.data = RadioButtonData{1};
    return d;
}

} // namespace

WindowDesc inputConfigWindow() {
    auto root = control(900, 0, 0, 640, 480, kUser);
    root.backgroundColor = 0x302418;
    auto holder = control(910, 40, 60, 560, 340, kUser);
    holder.children = {list(911, 0, 250), list(912, 260, 140), list(913, 410, 140)};
    auto reload = control(931, 40, 440, 120, 28, kPushButton);
    reload.text = "InputCfg.wnd:Reload";
    auto back = control(932, 480, 440, 120, 28, kPushButton);
    back.status = 0;
    back.text = "InputCfg.wnd:Back";
    auto defaults = control(933, 180, 440, 120, 28, kPushButton);
    defaults.text = "InputCfg.wnd:Default";
    auto title = control(901, 40, 20, 560, 24, kStaticText);
    title.text = "InputCfg.wnd:Title";
    std::get<StaticTextData>(title.data).word = title.text;
    title.enabledColor = title.disabledColor = title.hiliteColor = title.selectedColor = kTransparent;
    auto prompt = control(980, 0, 200, 300, 60, kUser);
    prompt.status = status::kEnabled | status::kHidden;
    prompt.backgroundColor = 0x000000;
    prompt.children = {control(981, 10, 10, 280, 40, kStaticText)};
    root.children = {title,
                     holder,
                     reload,
                     back,
                     defaults,
                     radio(971, 40, "InputCfg.wnd:PickupLeft"),
                     radio(972, 200, "InputCfg.wnd:PickupRight"),
                     radio(973, 360, "InputCfg.wnd:PickupMiddle"),
                     prompt};
    return root;
}

} // namespace qor::testdata
