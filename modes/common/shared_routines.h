#pragma once

// Small routines every built-in mode's director uses: the map-name test, the
// removal of generated map folders, a line told to one player and a list of
// numbers pushed for a script.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace qor::server {

class World;
class ServerObject;

// Whether the map's name (a file name, a path or a bare name) has the stem
// wanted, letter case ignored: "maps/ZUD_1.map" is ZUD_1, "ZUD_1.old.map"
// is not.
bool mapIs(std::string_view map, std::string_view wanted);

// Removes folder/name with everything in it for each name; a name that is
// not one plain file name ("", ".", "..", one with a separator) is skipped.
// The count of names removed without an error.
int removeMapFolders(const std::filesystem::path& folder, std::initializer_list<std::string_view> names);
int removeMapFolders(const std::filesystem::path& folder, std::span<const std::string_view> names);

// Removes each sub-folder of folder whose name passes test (a link to a
// folder is removed as a link); the count removed without an error.
int removeFoldersWhere(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& test);

// A told line's units: UTF-8 decoded, at most 250, a pair never split.
std::u16string toldLine(std::string_view text);

// Queues a text line for the unit's player: UTF-8 decoded, at most 250
// units, a surrogate pair never split.
void tellUnit(World& world, const ServerObject& unit, std::string_view text);

} // namespace qor::server
