#pragma once

// The windows the application keeps for the run: made at start-up from
// the game folder's window files, fed events and frames while open.

#include <SDL3/SDL.h>

#include "qorsdl/src/app/program_settings.h"
#include "qorsdl/src/windows/options_window.h"

#include "qor/config/config.h"

namespace qorsdl {

class App;

// Makes the options window and the key-binding window when their window
// files are there; without them a window stays absent with one log line.
void setUpGameWindows(App& app);
// The key-binding window's result: the live bindings take it and qor.cfg
// is written back.
void installBindings(App& app, const qor::config::Config& settings);
// The options window's view of the program's own settings, and those
// settings with the window's changes (what it cannot change kept).
OptionsWindow::Extras extrasOf(const ProgramSettings& settings);
ProgramSettings programSettingsOf(const OptionsWindow::Extras& extras, ProgramSettings base);
// True when an open window took the event.
bool gameWindowsEvent(App& app, const SDL_Event& event);
void gameWindowsFrame(App& app);

} // namespace qorsdl
