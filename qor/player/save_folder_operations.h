#pragma once

// The file-system operations of the save area <save root>/Save: make a
// folder, empty or remove a save folder, copy one save folder over another,
// find the working copy of a map. Names come from saves, maps and menus: a
// name that is not one plain file name is refused, and a link inside a save
// folder is removed as a link, never entered or copied through. Nothing here
// throws for a file-system failure.

#include <filesystem>
#include <optional>
#include <string_view>

namespace qor::player {

// Creates one folder level; false only when a parent is missing.
bool ensureFolder(const std::filesystem::path& path);

// Removes the save folder's "Player.plr" and its map folders with their
// files (one level deep); with removeFolder, then the folder itself. What is
// left (a stray file at the top, a folder nested in a map folder) stays, and
// so does the folder holding it. Does nothing for a name that is not plain.
void removeSaveFolder(const std::filesystem::path& saveRoot, std::string_view name, bool removeFolder);

// Replaces save folder `to` with a copy of save folder `from` ("Player.plr"
// and the files of its map folders). The copy is made in a fresh folder
// beside the target and swapped in only when whole: on any failure (above
// all a source without "Player.plr") the target stays as it was and the
// result is false.
bool copySaveFolder(const std::filesystem::path& saveRoot, std::string_view from, std::string_view to);

// The working save's copy of a map, Save/WORKING/<stem>/<name> resolved with
// letter case ignored, when it exists. The name is cut at its first zero
// byte and its last ':'; one that is not plain then gives none.
std::optional<std::filesystem::path> workingMapPath(const std::filesystem::path& saveRoot, std::string_view mapName);

// The map name as a save or an exit gives it: cut at the first zero byte and
// at the last ':'. Empty when what is left is not one plain file name.
std::string_view plainMapName(std::string_view mapName);

} // namespace qor::player
