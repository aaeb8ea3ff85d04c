#pragma once

// The names of a mode's maps by its prefix, and the removal of the maps it
// generated from a maps folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qor::modes::script {

// A map name of a mode with this prefix: the prefix (letters in any case),
// '_' and a digit, then anything.
bool prefixOwnsMapName(std::string_view prefix, std::string_view name);
// A name the map generation makes: the prefix, '_', the slot's digits (that
// slot's alone when given), then 1 to 3 letters and digits with a letter
// first; 8 characters at most, letters in any case.
bool isGeneratedMapName(std::string_view prefix, std::string_view name,
                        std::optional<std::uint32_t> slot = std::nullopt);
// Removes every folder (or link, as a link) of the folder whose name is a
// generated map's (of that slot when given); how many went. A listing error
// throws std::filesystem::filesystem_error before anything is removed; a
// failed removal does not stop the others.
unsigned removeGeneratedMapFolders(const std::filesystem::path& folder, std::string_view prefix,
                                   std::optional<std::uint32_t> slot = std::nullopt);

} // namespace qor::modes::script
