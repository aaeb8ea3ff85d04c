#pragma once

// The front menus of qorcore over the process: the legal screen of the
// start, the main menus and the list of games to join, and the menus'
// pointer glows. Made at the first main menu; they outlast every game.

#include "qorsdl/src/app/menus.h"

#include "qorsdl/src/browser/browser_screen.h"
#include "qorsdl/src/fx/glow_overlay.h"
#include "qorsdl/src/hosting/listing_decision.h"
#include "qorsdl/src/screens/legal_screen.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl {

struct Process;

struct FrontMenus {
    explicit FrontMenus(Process& owner) : process(owner) {}
    FrontMenus(const FrontMenus&) = delete;
    FrontMenus& operator=(const FrontMenus&) = delete;

    // The process the menus run in; it outlives them.
    Process& process;

    // The legal screen of the start, while it shows.
    std::unique_ptr<LegalScreen> legalScreen;
    // The list of games to join; made once the font is there, gone before it.
    std::unique_ptr<BrowserScreen> browser;
    // The menus' online login (none without the menus).
    std::optional<OnlineLogin> onlineLogin;
    // The menus' pointer trail and press bursts (made on the first menus
    // frame) and when their last 30 Hz step was taken (SDL ms, 0 none).
    std::unique_ptr<GlowOverlay> menusGlows;
    std::uint64_t menusGlowsAt = 0;
    // A press the menus glows have not yet shown as a burst.
    bool menusClicked = false;
    // The front menus, made at the first main menu; shown while menusShown.
    std::unique_ptr<Menus> menus;
    bool menusShown = false;
    // The --menu-clicks commands, handed to the menus when they are made.
    std::vector<std::string> menuScript;
    // Going back to the menus after a game: to the main menu (a solo game)
    // rather than the game list.
    bool returnToMainMenu = false;
};

} // namespace qorsdl
