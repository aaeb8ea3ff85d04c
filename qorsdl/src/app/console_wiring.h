#pragma once

// The console in the application: its link to the application's parts,
// its command table, and what the frame and the event handler do with it.

#include "qorsdl/src/console/command_table.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl {

class App;
struct LiveGame;
struct Process;

// The command table over the application; the console must be installed.
std::vector<Console::Command> consoleCommands(Process& process);
// Creates the console and its link, installs them and fills the table.
void setUpConsole(App& app);
// The --console option's lines: split at ";", empty pieces dropped.
std::vector<std::string> consoleScript(const std::string& option);
// The pause of a --console line "wait N" in milliseconds; none for any
// other line.
std::optional<std::uint64_t> consoleWait(const std::string& line);
// How long a game's player has been in it before the --console lines run.
constexpr std::uint64_t kConsoleScriptAfterEntryMs = 1500;
// Once a frame before drawing: the game's kills and banner, the role, and
// the --console lines that are due (the console opens first, and closes
// after them when the run ends in a screenshot). The lines wait while the
// menus show, and in a game until its player has been in it a moment.
void consoleFrame(LiveGame& game, bool menusShown = false);
// Once a game frame after the picture: the game-over banner and the kill feed.
void drawGameOverlays(Process& process);
// The controls the console owns, in a game: "ToggleConsole", and a key
// that fires nothing sending the text bound to it as chat. True when taken.
bool consoleControls(LiveGame& game, const SDL_Event& event, const std::vector<std::string>& fired);
// Once a frame after the game picture.
void drawConsole(Process& process);
// True when the console took the event.
bool consoleEvent(LiveGame& game, const SDL_Event& event);

} // namespace qorsdl
