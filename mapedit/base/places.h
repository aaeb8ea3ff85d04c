#pragma once

// Places on disk compared as the user means them: a path made absolute, its
// links followed as far as they exist, "." and ".." gone.

#include <filesystem>
#include <string>

namespace qor::mapedit {

// The form a place is compared and recorded in; empty for an empty path.
std::string placeKey(const std::filesystem::path& path);
// Two paths name the same file or folder.
bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b);
// The path lies inside the folder (or is it).
bool insideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace qor::mapedit
