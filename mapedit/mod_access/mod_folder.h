#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qor::mapedit {

// The caps of a mod held whole in memory.
inline constexpr std::uintmax_t modFileBytesCap = 4u << 20;
inline constexpr std::size_t modFilesCap = 320;
inline constexpr std::uintmax_t modBytesCap = std::uintmax_t{24} << 20;
// Folders deeper than this below the mod folder (0: directly in it) are not entered.
inline constexpr int modFolderDepthCap = 6;

struct ModFolder {
    // By mod file name, in byte order.
    std::map<std::string, std::vector<std::uint8_t>> files;
    // Empty when the whole folder was read; else what ended the read, and
    // `files` holds what came before.
    std::string error;
};

// Every acceptable file of a mod folder. Links are never followed, names a
// mod can't hold (".saving" leftovers among them) and the later of two
// clashing names are passed over; a file over 4 MiB, more than 320 files or
// 24 MiB in all end the read with an error.
ModFolder readModFolder(const std::filesystem::path& folder);

} // namespace qor::mapedit
