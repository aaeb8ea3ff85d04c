#include "testdata/gui/input_windows.h"

namespace qor::testdata {
namespace {

using namespace qorsdl::gui;

WindowDesc window(std::uint32_t id, int x, int y, int w, int h, const char* typeName, std::uint8_t type,
                  std::uint32_t styleBits) {
    WindowDesc d;
    d.id = id;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.typeName = typeName;
    d.type = type;
    d.status = status::kEnabled;
    d.style = styleBits;
    d.backgroundColor = kTransparent;
    d.enabledColor = 0x808080;
    d.textColor = 0xFFFFFF;
    d.hiliteColor = 0xC0C0C0;
    d.disabledColor = 0x404040;
    d.selectedColor = 0x202020;
    return d;
}

constexpr std::uint32_t kPush = 0x1, kRadio = 0x2, kList = 0x20, kStatic = 0x800;

WindowDesc list(std::uint32_t id, int x, int w) {
    auto d = window(id, x, 0, w, 340, "SCROLLLISTBOX", kScrollListBox, kList);
    d.data = ListBoxData{0, 17, {}};
    return d;
}

WindowDesc radio(std::uint32_t id, int x) {
    auto d = window(id, x, 420, 80, 20, "RADIOBUTTON", kRadioButton, kRadio);
    d.status = 0; // the window makes them take input
    d.data = RadioButtonData{1};
    return d;
}

} // namespace

WindowDesc inputConfigWindow() {
    auto root = window(900, 0, 0, 640, 480, "USER", kUser, 0);
    root.backgroundColor = 0x302418;
    auto holder = window(910, 40, 60, 560, 340, "USER", kUser, 0);
    holder.children = {list(911, 0, 250), list(912, 260, 140), list(913, 410, 140)};
    auto back = window(932, 480, 440, 120, 28, "PUSHBUTTON", kPushButton, kPush);
    back.status = 0;
    auto prompt = window(980, 0, 200, 300, 60, "USER", kUser, 0);
    prompt.status = status::kEnabled | status::kHidden;
    prompt.backgroundColor = 0x000000;
    auto promptText = window(981, 10, 10, 280, 40, "STATICTEXT", kStaticText, kStatic);
    promptText.data = StaticTextData{};
    prompt.children = {promptText};
    root.children = {holder,
                     window(931, 40, 440, 120, 28, "PUSHBUTTON", kPushButton, kPush),
                     back,
                     window(933, 180, 440, 120, 28, "PUSHBUTTON", kPushButton, kPush),
                     radio(971, 40),
                     radio(972, 130),
                     radio(973, 220),
                     prompt};
    return root;
}

} // namespace qor::testdata
