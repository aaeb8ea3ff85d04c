#include "testdata/gui/game_windows.h"

#include "testdata/gui/control_builders.h"

namespace qor::testdata {

using namespace wnd;
using qorsdl::gui::WindowDesc;

WindowDesc quitMenuWindow() {
    // One column; the observer and server buttons share the places of the
    // solo game's load and quick save, and the menu moves the quit button
    // to the vote button's place (or below it).
    auto root = user(9000, 0, 60, 220, 285);
    auto at = [](std::uint32_t id, int y, const char* key) { return button(id, 10, y, 200, 30, key); };
    root.children = {at(9001, 20, "QuitMenu.wnd:Load"),      at(9007, 20, "QuitMenu.wnd:Observe"),
                     at(9002, 60, "QuitMenu.wnd:QuickSave"), at(9008, 60, "QuitMenu.wnd:ServerOptions"),
                     at(9003, 100, "QuitMenu.wnd:Save"),     at(9005, 140, "QuitMenu.wnd:Options"),
                     at(9006, 180, "QuitMenu.wnd:Resume"),   at(9009, 220, "QuitMenu.wnd:Vote"),
                     at(9004, 260, "QuitMenu.wnd:Quit")};
    return root;
}

// A column down the left side, its twenty lines tall: the player, whom the
// game keeps in the middle of the screen, stays in sight while it is open.
WindowDesc motdWindow() {
    auto root = user(4200, 8, 40, 250, 345);
    root.backgroundColor = 0x202830;
    root.children = {list(4203, 10, 10, 205, 284), vslider(4204, 222, 30, 18, 244, 0, 100),
                     button(4205, 222, 10, 18, 18, "ScrollBar.wnd:Up"),
                     button(4206, 222, 276, 18, 18, "ScrollBar.wnd:Down"),
                     button(4207, 75, 306, 100, 28, "motd.wnd:Close")};
    return root;
}

} // namespace qor::testdata
