#include "testdata/gui/server_options_windows.h"

#include "testdata/gui/menu_windows.h"
#include "testdata/gui/window_file_writer.h"

#include <utility>

namespace qor::testdata {

using namespace qorsdl::gui;

WindowDesc serverOptionsWindow() {
    using namespace wnd;
    WindowDesc root = user(10000, 420, 0, 220, 440);
    root.backgroundColor = 0x101418;

    // The general page: name, teams, game type, chat box, map list, limits, team options.
    WindowDesc page = user(10150, 0, 25, 220, 380);
    auto types = list(10120, 110, 58, 100, 104);
    types.status |= status::kHidden;
    types.backgroundColor = 0x202830;
    page.children.push_back(types);
    page.children.push_back(entry(10101, 10, 4, 200, 16));
    page.children.push_back(label(10110, 10, 24, 200, 12));
    page.children.push_back(label(10118, 10, 40, 100, 14));
    page.children.push_back(button(10119, 110, 38, 100, 18));
    // A check box's label is drawn inside its box, right of the tick.
    page.children.push_back(check(10122, 10, 58, 95, 16, "servopts.wnd:Chat"));

    WindowDesc maps = user(10183, 5, 78, 210, 140);
    maps.children.push_back(list(10114, 5, 4, 180, 112));
    maps.children.push_back(button(10180, 188, 4, 16, 16, "ScrollBar.wnd:Up"));
    maps.children.push_back(vslider(10182, 188, 22, 16, 76));
    maps.children.push_back(button(10181, 188, 100, 16, 16, "ScrollBar.wnd:Down"));
    maps.children.push_back(label(10121, 5, 122, 200, 12));
    page.children.push_back(maps);

    // Each limit's entry holds its label at the left, the field at the right.
    WindowDesc limits = user(10197, 5, 222, 210, 64);
    auto limitEntry = [](std::uint32_t id, int y, int maxUnits, const char* text) {
        auto e = entry(id, 5, y, 175, 16, maxUnits);
        std::get<EntryFieldData>(e.data).second = 60;
        e.text = text;
        return e;
    };
    limits.children.push_back(limitEntry(10134, 4, 5, "Servopts.wnd:KillLimit"));
    limits.children.push_back(limitEntry(10135, 24, 3, "servopts.wnd:TimeLimit"));
    limits.children.push_back(button(10141, 10, 44, 90, 18, "servopts.wnd:Defaults"));
    page.children.push_back(limits);
    page.children.push_back(button(10152, 115, 266, 95, 18, "servopts.wnd:Advanced"));

    // The team options, two a row: three switches and the reassign button.
    WindowDesc teams = user(10199, 5, 290, 210, 60);
    teams.children.push_back(check(10330, 5, 6, 95, 16, "servopts.wnd:TeamSwitch"));
    teams.children.push_back(check(10331, 100, 6, 105, 16, "servopts.wnd:AutoAssign"));
    teams.children.push_back(check(10333, 5, 30, 115, 16, "servopts.wnd:TeamDamage"));
    teams.children.push_back(button(10332, 120, 29, 85, 18, "servopts.wnd:Reassign"));
    page.children.push_back(teams);
    page.children.push_back(label(10117, 10, 356, 200, 12));
    root.children.push_back(page);

    // The tabs; the general tab also lends its look to the options screen's tabs.
    auto general = button(10160, 5, 3, 55, 20, "servopts.wnd:Tab");
    general.enabledColor = 0x2060A0;
    root.children.push_back(general);
    auto server = button(10159, 62, 3, 55, 20, "servopts.wnd:Server");
    server.enabledColor = 0x2060A0;
    root.children.push_back(server);
    // The server page's sub-tabs, shown with it.
    for (const auto& [id, x] : {std::pair{10163u, 5}, std::pair{10161u, 75}, std::pair{10162u, 145}}) {
        auto sub = button(id, x, 28, 68, 18);
        sub.status |= status::kHidden;
        root.children.push_back(sub);
    }

    root.children.push_back(button(10145, 10, 412, 60, 20, "servopts.wnd:Go"));
    root.children.push_back(button(10146, 80, 412, 60, 20, "servopts.wnd:Cancel"));
    auto ok = button(10149, 150, 412, 60, 20, "servopts.wnd:OK");
    ok.status |= status::kHidden;
    root.children.push_back(ok);
    return root;
}

WindowDesc noticeWindow() {
    // The menus' message box, so that one "dlg.wnd" serves both, with the
    // rename dialog's name entry (hidden until the dialog shows it).
    WindowDesc root = messageBoxWindow();
    auto name = wnd::entry(4008, 10, 90, 280, 20, 15);
    name.status |= status::kHidden;
    root.children.push_back(std::move(name));
    return root;
}

void writeServerOptionsWindows(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    writeWindowFileTo(folder, "servopts.wnd", serverOptionsWindow());
    writeWindowFileTo(folder, "dlg.wnd", noticeWindow());
    writeServerPageWindows(folder);
    writeRulesWindows(folder);
}

} // namespace qor::testdata
