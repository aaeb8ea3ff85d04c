#pragma once

// The windows the application keeps for the run: made at start-up from
// the game folder's window files, fed events and frames while open.

#include <SDL3/SDL.h>

#include "qor/config/config.h"

namespace qorsdl {

class App;

// Makes the key-binding window when its window file is there; without it
// the window stays absent with one log line.
void setUpGameWindows(App& app);
// The key-binding window's result: the live bindings take it and qor.cfg
// is written back.
void installBindings(App& app, const qor::config::Config& settings);
// True when an open window took the event.
bool gameWindowsEvent(App& app, const SDL_Event& event);
void gameWindowsFrame(App& app);

} // namespace qorsdl
