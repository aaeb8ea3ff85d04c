#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace videotools {

// Whether a save of game data (a new video.bag with its index, an HD pack,
// whole game files) may go to target: empty when it may, else the reason,
// shown after "Not saved: " or "Can't export: ". Refused: a target without a
// file name, any of the open files however the path is spelled (relative,
// through links, with "." and ".."), a target whose own folder is one of the
// game folders or holds a GAME.EXE in any letter case. Never throws for
// file system trouble: a failed query is no match.
std::string checkSaveTarget(const std::filesystem::path& target, const std::vector<std::filesystem::path>& openFiles,
                            const std::vector<std::filesystem::path>& gameFolders);

// Whether both paths name the same file: the same device and inode when
// both exist, else the same weakly canonical absolute path (so a deleted
// open file still matches its old name).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace videotools
