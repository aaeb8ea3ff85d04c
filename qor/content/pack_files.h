#pragma once
// Reading the files of a content pack. A pack is a downloaded folder: a file
// reached through a link that leads out of the pack is not read, and a file
// above its size limit is not read whole.

#include "qor/content/pack.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qor::content {

// Patch files are at most this large.
inline constexpr std::uint64_t kMaxPatchFileBytes = std::uint64_t{16} << 20;
// A larger "pack.txt" gives no title.
inline constexpr std::uint64_t kMaxPackTextBytes = std::uint64_t{64} << 10;

inline constexpr std::string_view kLinkOutOfPack = "a link out of the pack (not read)";
inline constexpr std::string_view kNotARegularFile = "not a regular file (not read)";

// Whether `path` exists and its real path lies outside `root` (which must be
// a real path). A path that does not exist leads nowhere.
bool leadsOutOf(const std::filesystem::path& path, const std::filesystem::path& root);

// A file of the pack's content folder (letter case resolved).
struct PackFile {
    std::vector<std::uint8_t> bytes;
    // Why it was not read (kLinkOutOfPack, "not applied: N bytes, more than
    // M"); empty when it was read.
    std::string refusal;
};

// Throws std::system_error when the file cannot be read.
PackFile readPackFile(const Pack& pack, std::string_view fileName, std::uint64_t limit = kMaxPatchFileBytes);

} // namespace qor::content
