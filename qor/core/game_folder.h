#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

// Finding the folder of an installed copy of the stock game when the user
// names none: candidates in a fixed order, each with the reason it is one;
// the first that holds the stock data files wins.

struct GameFolderCandidate {
    std::filesystem::path folder;
    std::string reason;
};

// The value of an environment variable as a path; none when unset or empty.
std::optional<std::filesystem::path> envPath(const char* name);

// True when folder is not empty, is a directory (links followed) and holds
// "gamedata.bin", "modifier.bin", "monster.bin" and "thing.bin" in any letter
// case, each a regular file (links followed). Stops at the first missing one.
bool isGameFolder(const std::filesystem::path& folder);

// For each root of the usual install places (in order) and each sub-path (in
// order; written with backslashes, which become '/'), appends root/sub-path
// with reason to candidates when it exists. Reads the environment anew.
void gameFolderPrefixes(std::span<const std::string_view> subPaths, const std::string& reason,
                        std::vector<GameFolderCandidate>& candidates);

// Every candidate in search order: QOR_DATA, the program's folder, the current
// folder, then the usual install, GOG, edition and Brandel folders.
std::vector<GameFolderCandidate> gameFolderCandidates(const std::filesystem::path& programFolder);

// The first candidate that passes isGameFolder, its folder made absolute.
// Each candidate tested is logged as "game data found in <folder> (<reason>)"
// or "no game data in <folder> (<reason>)"; log may be empty.
std::optional<GameFolderCandidate> findGameData(const std::filesystem::path& programFolder,
                                                const std::function<void(const std::string&)>& log);

} // namespace qor
