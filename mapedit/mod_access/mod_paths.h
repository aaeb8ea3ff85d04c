#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qor::mapedit {

// The path of a mod file's name under a mod folder (the folder as given,
// the name appended), or none when the name is not acceptable or, with
// links and "." / ".." resolved as far as the path exists, leads outside
// the folder or to the folder itself. Never throws.
std::optional<std::filesystem::path> modFilePath(const std::filesystem::path& folder, std::string_view name);

// Whether `path` lies strictly below `folder`, both compared in their weakly
// canonical forms; false on any error.
bool liesInside(const std::filesystem::path& folder, const std::filesystem::path& path);

// A path's components joined by '/', with none added after a root
// directory: "/" for the root itself.
std::string slashPath(const std::filesystem::path& path);

} // namespace qor::mapedit
