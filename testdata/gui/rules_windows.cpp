// The advanced rules page's four files: the frame with its tabs and OK
// button, the rules-file page, the spell page and the weapon and armour page.
// The lists of the restriction pages carry a row height of their own, which
// the page drops when it opens, and a title line above their rows, as the
// boxes beside them expect; the rules-file list shows five rows.
#include "testdata/gui/server_options_windows.h"

#include "testdata/gui/window_file_writer.h"

#include <utility>

namespace qor::testdata {

namespace {

using namespace qorsdl::gui;
using namespace wnd;

WindowDesc advancedWindow() {
    WindowDesc root = user(10147, 10, 20, 600, 440);
    root.backgroundColor = 0x141820;
    const std::pair<std::uint32_t, const char*> tabs[] = {{10167, "advanced.wnd:Files"},
                                                          {10164, "advanced.wnd:Spells"},
                                                          {10165, "advanced.wnd:Weapons"},
                                                          {10166, "advanced.wnd:Armor"}};
    int x = 10;
    for (const auto& [id, key] : tabs) {
        root.children.push_back(radio(id, x, 4, 80, 20, 1));
        root.children.back().text = key;
        x += 85;
    }
    root.children.push_back(button(10148, 500, 410, 80, 22, "advanced.wnd:OK"));
    return root;
}

WindowDesc rulesFileWindow() {
    WindowDesc root = user(10169, 10, 30, 580, 370);
    WindowDesc files = list(10170, 10, 10, 200, 55);
    std::get<ListBoxData>(files.data).rowHeight = 0;
    root.children.push_back(files);
    root.children.push_back(button(10177, 214, 10, 14, 14, "ScrollBar.wnd:Up"));
    root.children.push_back(vslider(10179, 214, 26, 14, 24));
    root.children.push_back(button(10178, 214, 51, 14, 14, "ScrollBar.wnd:Down"));
    root.children.push_back(entry(10171, 240, 10, 150, 16, 31));
    root.children.push_back(button(10172, 240, 30, 150, 18, "rulelist.wnd:SaveAs"));
    root.children.push_back(button(10173, 240, 52, 150, 18, "rulelist.wnd:Save"));
    root.children.push_back(button(10174, 240, 74, 150, 18, "rulelist.wnd:Load"));
    root.children.push_back(button(10175, 240, 96, 150, 18, "rulelist.wnd:Delete"));
    return root;
}

// A restriction page: its list (and the spell page's class labels), the
// scroll and all-on, all-off buttons, and the fourteen boxes.
WindowDesc restrictionWindow(std::uint32_t base, bool spells) {
    WindowDesc root = user(base, 10, 30, 580, 370);
    WindowDesc names = list(base + 10, 30, 10, 220, 167);
    std::get<ListBoxData>(names.data).rowHeight = 14;
    if (spells)
        names.text = "spelllst.wnd:Spells";
    root.children.push_back(names);
    if (spells) {
        WindowDesc classes = list(base + 12, 260, 10, 100, 167);
        std::get<ListBoxData>(classes.data).rowHeight = 14;
        classes.text = "spelllst.wnd:Class";
        root.children.push_back(classes);
    }
    root.children.push_back(button(base + 13, 370, 10, 20, 16, "ScrollBar.wnd:Up"));
    root.children.push_back(button(base + 14, 370, 160, 20, 16, "ScrollBar.wnd:Down"));
    root.children.push_back(button(base + 15, 400, 10, 80, 18, "spelllst.wnd:AllOn"));
    root.children.push_back(button(base + 16, 400, 32, 80, 18, "spelllst.wnd:AllOff"));
    for (std::uint32_t k = 0; k < 14; ++k)
        root.children.push_back(check(base + 20 + k, 10, 10 + 12 * static_cast<int>(k), 12, 12));
    return root;
}

} // namespace

void writeRulesWindows(const std::filesystem::path& folder) {
    writeWindowFileTo(folder, "advanced.wnd", advancedWindow());
    writeWindowFileTo(folder, "rulelist.wnd", rulesFileWindow());
    writeWindowFileTo(folder, "spelllst.wnd", restrictionWindow(1100, true));
    writeWindowFileTo(folder, "objlst.wnd", restrictionWindow(1500, false));
}

} // namespace qor::testdata
