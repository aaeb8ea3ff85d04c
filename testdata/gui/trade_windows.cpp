#include "testdata/gui/trade_windows.h"

#include "testdata/gui/control_builders.h"
#include "testdata/gui/window_file_writer.h"

#include <string>

namespace qor::testdata {

namespace {

using namespace qorsdl::gui;

WindowDesc control(std::uint32_t id, int x, int y, int w, int h, std::uint8_t type) {
    return wnd::control(id, x, y, w, h, type, wnd::kLightGreyLook);
}

WindowDesc button(std::uint32_t id, int x, int y, int w, int h, const char* text = "") {
    auto d = control(id, x, y, w, h, kPushButton);
    d.text = text;
    return d;
}
WindowDesc label(std::uint32_t id, int x, int y, int w, int h) {
    auto d = control(id, x, y, w, h, kStaticText);
    d.enabledColor = d.disabledColor = d.hiliteColor = d.selectedColor = kTransparent;
    return d;
}
WindowDesc user(std::uint32_t id, int x, int y, int w, int h) {
    return control(id, x, y, w, h, kUser);
}
WindowDesc slider(std::uint32_t id, int x, int y, int w, int h, int maximum) {
    auto d = control(id, x, y, w, h, kVertSlider);
    d.data = SliderData{0, maximum};
    return d;
}

} // namespace

WindowDesc shopWindow() {
    // The grid of 6 x 50 by 3 x 50 visible cells sits at (300, 100).
    auto root = user(3800, 0, 0, 640, 480);
    root.children = {button(3801, 20, 440, 80, 30, "Shop.wnd:Exit"),
                     button(3802, 110, 440, 80, 30, "Shop.wnd:Sell"),
                     button(3803, 200, 440, 80, 30, "Shop.wnd:Repair"),
                     button(3804, 290, 440, 80, 30, "Shop.wnd:Buy"),
                     user(3805, 20, 20, 200, 200),
                     user(3806, 300, 100, 300, 150),
                     slider(3807, 605, 100, 20, 150, 300),
                     button(3808, 605, 80, 20, 20, "ScrollBar.wnd:Up"),
                     button(3809, 605, 250, 20, 20, "ScrollBar.wnd:Down"),
                     label(3810, 20, 230, 200, 20)};
    return root;
}

WindowDesc tradeWindow() {
    auto root = user(3700, 0, 0, 300, 250);
    root.children = {label(3702, 10, 10, 120, 15),
                     label(3703, 160, 10, 120, 15),
                     user(3704, 20, 40, 100, 100),
                     user(3705, 170, 40, 100, 100),
                     button(3708, 20, 200, 80, 30, "Trade.wnd:Accept"),
                     button(3710, 110, 200, 80, 30, "Trade.wnd:Cancel"),
                     label(3711, 20, 150, 80, 15),
                     label(3712, 110, 150, 80, 15),
                     label(3713, 200, 150, 80, 15)};
    return root;
}

WindowDesc dialogWindow() {
    auto root = user(3900, 100, 100, 440, 300);
    root.backgroundImage = "DialogBase";
    auto list = control(3901, 120, 20, 260, 110, kScrollListBox);
    list.data = ListBoxData{0, 11, {}};
    root.children = {list,
                     button(3902, 390, 120, 20, 20, "ScrollBar.wnd:Down"),
                     button(3903, 390, 20, 20, 20, "ScrollBar.wnd:Up"),
                     slider(3904, 390, 40, 20, 80, 100),
                     user(3905, 10, 20, 100, 100),
                     button(3906, 300, 150, 100, 25),
                     button(3907, 300, 150, 100, 25, "Dialog.wnd:Again"),
                     button(3908, 300, 150, 100, 25, "Dialog.wnd:Yes"),
                     button(3909, 300, 150, 100, 25, "Dialog.wnd:No"),
                     label(3910, 10, 130, 100, 15)};
    return root;
}

WindowDesc legalWindow() {
    auto root = user(9900, 0, 0, 640, 480);
    root.backgroundColor = 0x101010;
    auto paint = user(9970, 0, 0, 640, 480);
    auto text = label(9980, 0, 300, 640, 12); // one line, placed to end at 477
    text.data = StaticTextData{true, false, "legal.wnd:Text"};
    auto title = label(9920, 0, 120, 640, 30);
    title.data = StaticTextData{true, false, "legal.wnd:Title"};
    auto prompt = label(9910, 0, 250, 640, 20);
    prompt.data = StaticTextData{true, false, "legal.wnd:Prompt"};
    prompt.status |= qorsdl::gui::status::kHidden;
    auto emptied = label(9998, 10, 30, 200, 15);
    emptied.data = StaticTextData{false, false, "legal.wnd:Build"};
    root.children = {paint,
                     title,
                     text,
                     prompt,
                     emptied,
                     label(9999, 10, 10, 200, 15),
                     button(9901, 270, 200, 100, 25, "legal.wnd:Continue")};
    return root;
}

WindowDesc mapDownloadWindow() {
    auto root = user(1600, 0, 0, 260, 100);
    root.backgroundColor = 0x202830;
    auto title = label(1602, 0, 10, 260, 20);
    title.data = StaticTextData{true, false, "mapdnld.wnd:Title"};
    auto bar = user(1603, 20, 35, 220, 16);
    bar.typeName = "PROGRESSBAR";
    bar.type = kProgressBar;
    root.children = {title, bar, button(1604, 20, 60, 100, 25, ""),
                     button(1601, 140, 60, 100, 25, "mapdnld.wnd:Cancel")};
    return root;
}

WindowDesc disconnectWindow() {
    auto root = user(575, 0, 0, 300, 140);
    root.backgroundColor = 0x202830;
    auto text = label(578, 10, 10, 280, 80);
    // Centred and wrapped; the notice puts its count-down here.
    text.data = StaticTextData{true, false, "discon.wnd:Question"};
    root.children = {text, button(576, 30, 100, 100, 25, "discon.wnd:Leave"),
                     button(577, 170, 100, 100, 25, "discon.wnd:Wait")};
    return root;
}

WindowDesc quantityWindow() {
    auto root = user(3600, 0, 0, 206, 120);
    root.children = {label(3601, 90, 60, 30, 15),
                     button(3602, 130, 60, 20, 20, "ScrollBar.wnd:Up"),
                     button(3603, 60, 60, 20, 20, "ScrollBar.wnd:Down"),
                     button(3604, 20, 90, 60, 20, "MultMove.wnd:OK"),
                     button(3605, 120, 90, 60, 20, "MultMove.wnd:Cancel"),
                     label(3606, 10, 5, 180, 15),
                     label(3607, 90, 75, 60, 15)};
    return root;
}

WindowDesc messageWindow() {
    auto root = user(4000, 0, 0, 300, 150);
    root.children = {label(4005, 10, 10, 280, 20),  label(4004, 10, 40, 280, 60),   button(4001, 110, 110, 80, 30),
                     button(4002, 10, 110, 80, 30), button(4006, 210, 110, 80, 30), button(4007, 110, 110, 80, 30)};
    return root;
}

void writeTradeWindows(const std::filesystem::path& folder) {
    writeWindowFileTo(folder, "Shop.wnd", shopWindow());
    writeWindowFileTo(folder, "Trade.wnd", tradeWindow());
    writeWindowFileTo(folder, "Dialog.wnd", dialogWindow());
    writeWindowFileTo(folder, "MultMove.wnd", quantityWindow());
    writeWindowFileTo(folder, "dlg.wnd", messageWindow());
}

} // namespace qor::testdata
