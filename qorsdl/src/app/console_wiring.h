#pragma once

// The console in the application: its link to the application's parts,
// its command table, and what the frame and the event handler do with it.

#include "qorsdl/src/console/command_table.h"

#include <SDL3/SDL.h>

#include <string>
#include <vector>

namespace qorsdl {

class App;

// The command table over the application; the console must be installed.
std::vector<Console::Command> consoleCommands(App& app);
// Creates the console and its link, installs them and fills the table.
void setUpConsole(App& app);
// The --console option's lines: split at ";", empty pieces dropped.
std::vector<std::string> consoleScript(const std::string& option);
// Once a frame before drawing: the role, and the --console lines (the
// console opens first).
void consoleFrame(App& app);
// Once a frame after the game picture.
void drawConsole(App& app);
// True when the console took the event.
bool consoleEvent(App& app, const SDL_Event& event);

} // namespace qorsdl
