#pragma once

// The application's side of the front menus: making them with the program's
// launchers as their callbacks, their frame and their events.

#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/menus.h"

#include <SDL3/SDL.h>

#include <functional>
#include <memory>

namespace qorsdl {

class App;
struct FrontMenus;

// The menus over the game folder, or null with a log line when their window
// files cannot be read.
std::unique_ptr<Menus> makeMenus(App& app);

// The launchers the menus call.
Menus::Callbacks menuCallbacks(App& app);

// Shows the main menu, or the game list (the network game screen over the
// main menu), making the menus first; false when there are none.
enum class MenusScreen { mainMenu, gameList };
bool showMenus(App& app, MenusScreen screen = MenusScreen::mainMenu);

// A game of a program that has menus is over (its host already finished):
// the game's client and world go, the menus come back (the main menu after
// a solo game, else the game list) with the status line and the notice the
// end calls for, and the next game can start from there. Continue.
SDL_AppResult returnToMenus(App& app, const LeaveFacts& facts, const LeaveTexts& texts);

// What the program draws over the menus: its windows (options, key
// bindings) over the screens, its texts (tooltip, frame rate) under the
// pointer.
struct MenusLayers {
    std::function<void()> windows;
    std::function<void()> texts;
};

// One frame of the menus: update, draw, the pointer, the picture composed
// onto the window (through the gamma pass); the caller presents it.
SDL_AppResult menusFrame(FrontMenus& front, const MenusLayers& layers = {});

} // namespace qorsdl
