#pragma once

#include "qor/lobby/game_finder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qorsdl {

struct FrontMenus;
struct Process;
struct LaunchOptions;

// The entries of the server list files in order; a missing file is skipped,
// one that cannot be read is logged as "<path>: <error>".
std::vector<std::string> readServerLists(const std::vector<std::filesystem::path>& files);

// The browser's finder options: the server lists of the program's folder and
// the game folder with the command line's --server entries, the lobby and the
// local network unless --no-zirv or --no-lan turn them off.
qor::lobby::GameFinder::Options browserFinderOptions(const Process& process, const LaunchOptions& options);

// Builds the application's game browser; it needs the font, and without it
// there is none.
void startBrowser(FrontMenus& front, const LaunchOptions& options);

} // namespace qorsdl
