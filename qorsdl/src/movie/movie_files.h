#pragma once

// Finding the movies on disk. Installed copies differ in the letter case of
// the "movies" folder and of the file names, so every lookup ignores case.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qorsdl {

// The entry of `folder` whose name equals `name` ignoring ASCII case, the
// first in listing order; none when the folder can't be listed or has none.
// Only the folder itself is searched.
std::optional<std::filesystem::path> findEntryNoCase(const std::filesystem::path& folder, std::string_view name);
// "<game>/movies/<name>", each part matched ignoring case.
std::optional<std::filesystem::path> findMovie(const std::filesystem::path& gameFolder, std::string_view name);
// The HD replacement of a movie: its stem with ".mkv", directly in `hdFolder`.
std::optional<std::filesystem::path> findHdMovie(const std::filesystem::path& hdFolder, std::string_view name);
// The movie of a character class ("Warrior.vqa" ...); empty for any other index.
std::string classMovieName(std::int32_t classIndex);

} // namespace qorsdl
