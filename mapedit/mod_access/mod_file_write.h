#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qor::mapedit {

// A file written whole next to its target (its name with ".saving"
// appended), then renamed over it: a reader sees the old file or the whole
// new one. The temporary file is opened without following a link, and the
// write and the rename both go through the one opened parent folder; with
// `confinedTo` that folder, as the system resolves it once opened, must lie
// inside the given folder. Never throws.
struct ReplaceResult {
    enum Failure : std::uint8_t { None, Writing, Renaming, Outside };
    Failure failure = None;
    std::error_code error; // the system's reason, when it gave one
};
ReplaceResult replaceThroughTemporary(const std::filesystem::path& target, const std::uint8_t* data, std::size_t size,
                                      const std::filesystem::path* confinedTo = nullptr);

// One file of a mod written by its name, creating the folders it needs.
// False with a text naming the file when the name is not acceptable, leads
// out of the mod (also through links made in between) or the write fails;
// the old file then stays as it was and no ".saving" file is left.
bool writeModFile(const std::filesystem::path& folder, std::string_view name, const std::uint8_t* data,
                  std::size_t size, std::string& error);

// One file (or link) of a mod removed by its name; a missing file is no
// error, a folder is never removed.
bool removeModFile(const std::filesystem::path& folder, std::string_view name, std::string& error);

} // namespace qor::mapedit
