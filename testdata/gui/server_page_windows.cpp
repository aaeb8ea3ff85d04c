#include "testdata/gui/server_options_windows.h"

#include "testdata/gui/window_file_writer.h"

namespace qor::testdata {

using namespace qorsdl::gui;

namespace {

// A sub-page of the server page, below its sub-tabs.
WindowDesc subPage(std::uint32_t id) {
    WindowDesc root = wnd::user(id, 0, 50, 220, 355);
    root.backgroundColor = 0x141C24;
    return root;
}

// A list with its up button, slider and down button to its right.
void scrolledList(WindowDesc& root, std::uint32_t list, std::uint32_t slider, std::uint32_t up, std::uint32_t down,
                  int x, int y, int w, int h) {
    root.children.push_back(wnd::list(list, x, y, w, h));
    root.children.push_back(wnd::button(up, x + w + 2, y, 12, 12, "ScrollBar.wnd:Up"));
    root.children.push_back(wnd::vslider(slider, x + w + 2, y + 14, 12, h - 28));
    root.children.push_back(wnd::button(down, x + w + 2, y + h - 12, 12, 12, "ScrollBar.wnd:Down"));
}

// The switches: five boxes, the label and the advanced button the
// update-rate controls are modelled on.
WindowDesc switchesPage() {
    WindowDesc root = subPage(10300);
    int y = 10;
    // Each box says what it switches: an "On" beside every one read as on
    // beside an empty box.
    const std::pair<std::uint32_t, const char*> switches[] = {{10301u, "general.wnd:Elimination"},
                                                              {10302u, "general.wnd:SendMotd"},
                                                              {10304u, "general.wnd:MapCycle"},
                                                              {10305u, "general.wnd:ItemRespawn"},
                                                              {10306u, "general.wnd:CamperAlarm"}};
    for (const auto& [id, label] : switches) {
        auto box = wnd::check(id, 10, y, 200, 16, label);
        box.tooltip = "general.wnd:SwitchTT";
        root.children.push_back(box);
        y += 20;
    }
    root.children.push_back(wnd::label(10303, 10, 115, 120, 14, "general.wnd:Label"));
    auto advanced = wnd::button(10319, 10, 135, 120, 20, "general.wnd:Advanced");
    advanced.tooltip = "general.wnd:AdvancedTT";
    root.children.push_back(advanced);
    return root;
}

// Access: the boxes with their entries, the class list, the name lists
// with their radio buttons, the name entry and the players with the kicks.
WindowDesc accessPage() {
    WindowDesc root = subPage(10151);
    int y = 5;
    for (const std::uint32_t id : {10102u, 10103u, 10124u, 10129u, 10131u}) {
        root.children.push_back(wnd::check(id, 5, y, 16, 16));
        y += 18;
    }
    // The join password as the stock file has it: an ordinary entry.
    root.children.push_back(wnd::entry(10104, 25, 23, 80, 16, 9));
    root.children.push_back(wnd::entry(10130, 25, 59, 40, 16, 5));
    root.children.push_back(wnd::entry(10132, 25, 77, 40, 16, 5));
    root.children.push_back(wnd::entry(10133, 25, 95, 30, 16, 3));
    root.children.push_back(wnd::entry(10136, 25, 113, 80, 16, 10));
    root.children.push_back(wnd::list(10123, 120, 5, 80, 46));
    root.children.push_back(wnd::radio(10206, 5, 135, 60, 16, 1));
    root.children.push_back(wnd::radio(10207, 70, 135, 60, 16, 1));
    scrolledList(root, 10105, 10187, 10185, 10186, 5, 155, 90, 88);
    scrolledList(root, 10109, 10190, 10188, 10189, 5, 155, 90, 88);
    root.children.push_back(wnd::entry(10111, 5, 248, 90, 16, 25));
    root.children.push_back(wnd::button(10112, 5, 268, 44, 18, "access.wnd:Add"));
    root.children.push_back(wnd::button(10113, 51, 268, 44, 18, "access.wnd:Remove"));
    scrolledList(root, 10200, 10203, 10201, 10202, 115, 155, 85, 110);
    root.children.push_back(wnd::button(10191, 115, 270, 42, 18, "access.wnd:Kick"));
    root.children.push_back(wnd::button(10192, 159, 270, 42, 18, "access.wnd:Ban"));
    return root;
}

// Teams: the title, the players and the teams with their buttons.
WindowDesc teamsPage() {
    WindowDesc root = subPage(10500);
    root.children.push_back(wnd::label(10504, 5, 2, 200, 14, "players.wnd:Title"));
    scrolledList(root, 10501, 10517, 10515, 10516, 5, 20, 90, 220);
    scrolledList(root, 10502, 10520, 10518, 10519, 115, 20, 85, 220);
    root.children.push_back(wnd::button(10503, 5, 250, 90, 18, "players.wnd:Move"));
    root.children.push_back(wnd::button(10507, 115, 250, 42, 18, "players.wnd:Join"));
    root.children.push_back(wnd::button(10509, 159, 250, 42, 18, "players.wnd:Rename"));
    return root;
}

// The advanced server dialog: two switches, four levels, the value entry
// and its close button.
WindowDesc advancedServerDialog() {
    WindowDesc root = wnd::user(2100, 0, 0, 200, 170);
    root.backgroundColor = 0x182030;
    root.children.push_back(wnd::check(2102, 10, 10, 180, 16, "advserv.wnd:SwitchA"));
    root.children.push_back(wnd::check(2103, 10, 30, 180, 16, "advserv.wnd:SwitchB"));
    for (std::uint32_t i = 0; i < 4; ++i)
        root.children.push_back(wnd::radio(2106 + i, 10, 55 + 18 * static_cast<int>(i), 110, 16, 1));
    root.children.push_back(wnd::entry(2110, 125, 109, 60, 16, 6));
    root.children.push_back(wnd::button(2130, 60, 140, 80, 20, "advserv.wnd:Close"));
    return root;
}

} // namespace

void writeServerPageWindows(const std::filesystem::path& folder) {
    writeWindowFileTo(folder, "general.wnd", switchesPage());
    writeWindowFileTo(folder, "access.wnd", accessPage());
    writeWindowFileTo(folder, "players.wnd", teamsPage());
    writeWindowFileTo(folder, "advserv.wnd", advancedServerDialog());
}

} // namespace qor::testdata
