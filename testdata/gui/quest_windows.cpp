#include "testdata/gui/quest_windows.h"

#include "testdata/gui/control_builders.h"

namespace qor::testdata {

using namespace wnd;
using qorsdl::gui::StaticTextData;
using qorsdl::gui::WindowDesc;

namespace {

WindowDesc centredLine(std::uint32_t id, int y, int w) {
    auto line = label(id, 10, y, w - 20, 18);
    line.data = StaticTextData{true, false, ""};
    return line;
}

} // namespace

WindowDesc questGameOverWindow() {
    auto root = user(10700, 0, 0, 360, 260);
    root.backgroundColor = 0x202020;
    auto title = centredLine(10703, 12, 360);
    title.font = "large";
    root.children = {title,
                     centredLine(10705, 36, 360),
                     centredLine(10706, 54, 360),
                     centredLine(10710, 76, 360),
                     centredLine(10707, 96, 360),
                     centredLine(10708, 116, 360),
                     centredLine(10711, 136, 360),
                     centredLine(10709, 160, 360),
                     centredLine(10712, 184, 360),
                     button(10702, 40, 215, 120, 30, "GGOver.wnd:Continue"),
                     button(10701, 200, 215, 120, 30, "GGOver.wnd:Quit")};
    return root;
}

WindowDesc questNoticeWindow() {
    auto root = user(10800, 0, 0, 300, 120);
    root.backgroundColor = 0x202020;
    auto text = centredLine(10801, 20, 300);
    text.data = StaticTextData{true, false, "SKey.wnd:Notice"};
    root.children = {text, button(10803, 100, 75, 100, 30, "SKey.wnd:Close")};
    return root;
}

} // namespace qor::testdata
