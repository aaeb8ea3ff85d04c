#include "testdata/gui/menu_windows.h"

#include "testdata/gui/control_builders.h"
#include "testdata/gui/window_file_writer.h"

#include <iterator>
#include <utility>

namespace qor::testdata {
namespace {

using namespace qorsdl::gui;

using namespace wnd;

// A USER window that takes clicks.
constexpr std::uint32_t kPush = 0x1;

WindowDesc mainBackground() {
    auto root = user(98, 0, 0, 640, 480);
    root.backgroundColor = 0x100808;
    auto panel = user(99, 170, 150, 300, 180);
    panel.backgroundColor = 0x201010;
    root.children = {panel};
    return root;
}

WindowDesc optionsBar() {
    auto root = user(150, 0, 440, 640, 40);
    root.children = {button(151, 20, 5, 120, 30, "OptsBack.wnd:Options"),
                     button(152, 500, 5, 120, 30, "OptsBack.wnd:Back")};
    return root;
}

WindowDesc mainMenu() {
    auto root = user(100, 0, 0, 640, 480);
    auto top = user(110, 220, 60, 200, 150);
    top.children = {button(111, 10, 10, 180, 30, "MainMenu.wnd:Solo"),
                    button(112, 10, 50, 180, 30, "MainMenu.wnd:Multiplayer"),
                    button(131, 10, 90, 180, 30, "MainMenu.wnd:Modes")};
    auto bottom = user(120, 220, 260, 200, 100);
    bottom.children = {button(121, 10, 10, 180, 30, "MainMenu.wnd:Intro"),
                       button(122, 10, 50, 180, 30, "MainMenu.wnd:Credits")};
    root.children = {top, bottom};
    return root;
}

WindowDesc onlineMenu() {
    auto root = user(400, 0, 0, 640, 480);
    auto top = user(410, 220, 80, 200, 60);
    top.children = {button(411, 10, 10, 180, 30, "ArnaMain.wnd:Online")};
    auto bottom = user(420, 220, 260, 200, 60);
    bottom.children = {button(421, 10, 10, 180, 30, "ArnaMain.wnd:Network")};
    root.children = {top, bottom};
    return root;
}

WindowDesc gameList() {
    auto root = user(10000, 0, 0, 640, 480);
    root.children = {
        button(10001, 20, 40, 150, 30, "Rovudude.wnd:Join"),   button(10002, 20, 80, 150, 30, "rovudude.wnd:Host"),
        button(10003, 20, 120, 150, 30, "Rovudude.wnd:Modes"), button(10004, 20, 160, 150, 30, "Rovudude.wnd:Filter"),
        button(10005, 20, 200, 150, 30, "Rovudude.wnd:Chat"),  button(10006, 20, 240, 150, 30, "Rovudude.wnd:Refresh"),
        button(10007, 20, 280, 150, 30, "Rovudude.wnd:Find"),  button(10010, 20, 400, 150, 30, "Rovudude.wnd:Back"),
        label(10011, 20, 10, 150, 20, "Rovudude.wnd:Title")};
    auto popup = user(10033, 220, 100, 300, 200);
    popup.status |= status::kHidden;
    auto bar = vslider(10032, 275, 30, 15, 140);
    popup.children = {list(10034, 10, 10, 260, 180), button(10035, 275, 10, 15, 18, "ScrollBar.wnd:Up"), bar,
                      button(10036, 275, 172, 15, 18, "ScrollBar.wnd:Down")};
    root.children.push_back(popup);
    return root;
}

WindowDesc loginScreen() {
    auto root = user(1700, 0, 0, 640, 480);
    auto password = entry(1702, 40, 120, 200, 20);
    std::get<EntryFieldData>(password.data).flag = true;
    root.children = {label(1720, 40, 62, 200, 16, "zubapi.wnd:Name"),
                     entry(1701, 40, 80, 200, 20),
                     label(1721, 40, 102, 200, 16, "zubapi.wnd:Password"),
                     password,
                     check(1703, 40, 160, 200, 20, "zubapi.wnd:Remember"),
                     button(1705, 40, 400, 120, 30, "zubapi.wnd:Skip"),
                     button(1706, 180, 400, 120, 30, "zubapi.wnd:Login"),
                     list(1708, 300, 80, 200, 66),
                     vslider(1709, 505, 80, 15, 66),
                     button(1710, 525, 80, 15, 15, "ScrollBar.wnd:Up"),
                     button(1711, 525, 131, 15, 15, "ScrollBar.wnd:Down")};
    return root;
}

WindowDesc chatScreen() {
    auto root = user(1900, 0, 0, 640, 480);
    root.children = {button(1902, 20, 440, 70, 30, "zubchat.wnd:Find"),
                     button(1903, 96, 440, 70, 30, "zubchat.wnd:Refresh"),
                     button(1904, 172, 440, 80, 30, "zubchat.wnd:Options"),
                     button(1905, 258, 440, 70, 30, "zubchat.wnd:Games"),
                     button(1906, 334, 440, 70, 30, "zubchat.wnd:Back"),
                     list(1907, 20, 40, 400, 330),
                     list(1908, 440, 40, 180, 150),
                     list(1909, 440, 210, 180, 160),
                     entry(1910, 20, 380, 360, 20, 255),
                     button(1913, 390, 380, 40, 20, "zubchat.wnd:Act"),
                     button(1914, 410, 440, 70, 30, "zubchat.wnd:Away"),
                     label(1916, 20, 10, 400, 20),
                     vslider(1917, 422, 60, 15, 290),
                     button(1918, 422, 40, 15, 18, "ScrollBar.wnd:Up"),
                     button(1919, 422, 352, 15, 18, "ScrollBar.wnd:Down"),
                     vslider(1920, 622, 60, 15, 110),
                     button(1921, 622, 40, 15, 18, "ScrollBar.wnd:Up"),
                     button(1922, 622, 172, 15, 18, "ScrollBar.wnd:Down"),
                     vslider(1923, 622, 230, 15, 120),
                     button(1924, 622, 210, 15, 18, "ScrollBar.wnd:Up"),
                     button(1925, 622, 352, 15, 18, "ScrollBar.wnd:Down"),
                     button(1926, 486, 440, 70, 30, "zubchat.wnd:Ignore"),
                     button(1927, 562, 440, 70, 30, "zubchat.wnd:Profile")};
    return root;
}

WindowDesc characterScreen() {
    auto root = user(500, 0, 0, 640, 440);
    root.children = {label(509, 40, 20, 300, 20, "SelChar.wnd:Title"),
                     list(510, 40, 50, 20, 300),
                     list(511, 60, 50, 160, 300),
                     list(512, 220, 50, 380, 300),
                     button(501, 40, 370, 120, 30, "SelChar.wnd:New"),
                     button(502, 180, 370, 120, 30, "SelChar.wnd:Play"),
                     button(503, 320, 370, 120, 30, "SelChar.wnd:Delete"),
                     button(504, 460, 370, 60, 30, "SelChar.wnd:Import"),
                     button(505, 530, 370, 60, 30, "SelChar.wnd:Export")};
    return root;
}

WindowDesc classScreen() {
    auto root = user(600, 0, 0, 640, 440);
    root.children = {button(601, 40, 60, 170, 250, "SelClass.wnd:Warrior"),
                     button(602, 235, 60, 170, 250, "SelClass.wnd:Wizard"),
                     button(603, 430, 60, 170, 250, "SelClass.wnd:Conjurer"), label(605, 40, 320, 560, 40),
                     button(610, 480, 380, 120, 30, "SelClass.wnd:Accept")};
    root.children.back().status &= ~status::kEnabled;
    return root;
}

WindowDesc colourScreen() {
    auto root = user(700, 0, 0, 640, 440);
    // A swatch sits on a grey edge, so that a dark colour still shows (the
    // edge comes after it: a window's first children are drawn last).
    auto swatch = [&root](std::uint32_t id, int x, int y) {
        root.children.push_back(user(id, x, y, 24, 24));
        auto edge = user(id + 100, x - 1, y - 1, 26, 26);
        edge.status = 0;
        edge.backgroundColor = 0x808080;
        root.children.push_back(edge);
    };
    // The four look options, each with its switch, its Change button, its
    // name and its colour.
    const char* looks[] = {"SelColor.wnd:Hair", "SelColor.wnd:Beard", "SelColor.wnd:Moustache", "SelColor.wnd:Goatee"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const int y = 40 + 30 * static_cast<int>(i);
        root.children.push_back(check(711 + i, 20, y, 20, 20));
        root.children.push_back(button(731 + i, 50, y, 80, 20, "SelColor.wnd:Toggle"));
        root.children.push_back(label(741 + i, 136, y, 80, 20, looks[i]));
        swatch(721 + i, 220, y - 2);
    }
    // The skin and the clothes, one named row each.
    const std::pair<std::uint32_t, const char*> parts[] = {{720, "SelColor.wnd:Skin"},  {725, "SelColor.wnd:Trousers"},
                                                           {726, "SelColor.wnd:Shirt"}, {727, "SelColor.wnd:Trim"},
                                                           {728, "SelColor.wnd:Shoes"}, {729, "SelColor.wnd:Laces"}};
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        const int y = 40 + 30 * static_cast<int>(i);
        root.children.push_back(label(800 + static_cast<std::uint32_t>(i), 270, y, 90, 20, parts[i].second));
        swatch(parts[i].first, 360, y - 2);
    }
    root.children.push_back(label(806, 20, 178, 200, 20, "SelColor.wnd:Name"));
    root.children.push_back(user(740, 430, 40, 120, 200));
    root.children.push_back(entry(751, 20, 200, 200, 20));
    root.children.push_back(button(799, 480, 380, 120, 30, "SelColor.wnd:Accept"));
    auto drop = user(760, 400, 40, 8 * 20, 4 * 20);
    drop.status |= status::kHidden;
    for (std::uint32_t i = 0; i < 32; ++i)
        drop.children.push_back(user(761 + i, 20 * static_cast<int>(i % 8), 20 * static_cast<int>(i / 8), 20, 20));
    root.children.push_back(drop);
    // The swatches and drop-down cells take clicks.
    for (auto& c : root.children)
        if (c.id >= 720 && c.id <= 729)
            c.style = kPush;
    for (auto& c : root.children.back().children)
        c.style = kPush;
    return root;
}

} // namespace

WindowDesc messageBoxWindow() {
    auto root = user(4000, 0, 0, 300, 160);
    root.backgroundColor = 0x202020;
    root.children = {label(4005, 10, 10, 280, 20),
                     label(4004, 10, 35, 280, 50),
                     entry(4003, 10, 90, 280, 20),
                     button(4001, 10, 120, 60, 30, "dlg.wnd:OK"),
                     button(4002, 80, 120, 60, 30, "dlg.wnd:Cancel"),
                     button(4007, 150, 120, 60, 30, "dlg.wnd:Yes"),
                     button(4006, 220, 120, 60, 30, "dlg.wnd:No")};
    root.children[2].status |= status::kHidden;
    // Yes and No are a question's, which shows them: a box that asks for a
    // text shows OK and Cancel alone.
    for (auto& c : root.children)
        if (c.id == 4006 || c.id == 4007)
            c.status |= status::kHidden;
    return root;
}

std::vector<std::pair<std::string, WindowDesc>> menuWindows() {
    return {{"MainBG.wnd", mainBackground()}, {"OptsBack.wnd", optionsBar()},   {"MainMenu.wnd", mainMenu()},
            {"ArnaMain.wnd", onlineMenu()},   {"rovudude.wnd", gameList()},     {"SelChar.wnd", characterScreen()},
            {"SelClass.wnd", classScreen()},  {"SelColor.wnd", colourScreen()}, {"dlg.wnd", messageBoxWindow()},
            {"zubapi.wnd", loginScreen()},    {"zubchat.wnd", chatScreen()}};
}

std::vector<std::filesystem::path> writeMenuWindows(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> written;
    for (const auto& [name, desc] : menuWindows())
        written.push_back(writeWindowFileTo(folder, name, desc));
    return written;
}

} // namespace qor::testdata
