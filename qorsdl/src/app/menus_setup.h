#pragma once

// The application's side of the front menus: making them with the program's
// launchers as their callbacks, their frame and their events.

#include "qorsdl/src/app/menus.h"

#include <SDL3/SDL.h>

#include <memory>

namespace qorsdl {

class App;

// The menus over the game folder, or null with a log line when their window
// files cannot be read.
std::unique_ptr<Menus> makeMenus(App& app);

// The launchers the menus call.
Menus::Callbacks menuCallbacks(App& app);

// Shows the main menu, making the menus first; false when there are none.
bool showMenus(App& app);

// One frame of the menus: update, draw, the pointer, present.
SDL_AppResult menusFrame(App& app);

} // namespace qorsdl
