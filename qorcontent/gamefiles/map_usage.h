#pragma once
// Which maps use which thing types: every map of the game read once, off the
// main thread, for the type names of its object table.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace videotools::content {

// A map file above this size is not read: it counts as failed.
inline constexpr std::uint64_t kMaxScannedMapBytes = std::uint64_t{64} << 20;

struct MapUsage {
    // Every scanned map's name (its file's stem), failed ones too; a map's
    // place here is its index.
    std::vector<std::string> maps;
    // Lowered type name to the ascending indices of the maps naming it.
    std::unordered_map<std::string, std::vector<std::size_t>> byType;
    std::size_t failed = 0;

    // The maps using the type (its name in any ASCII case), or null.
    const std::vector<std::size_t>* find(std::string_view typeName) const;
};

// Reads each map (a ".qxz" is expanded first) and gathers the type names of
// its "ObjectTOC". A map that cannot be read or parsed counts in `failed`.
MapUsage scanMapUsage(const std::vector<std::filesystem::path>& paths);

} // namespace videotools::content
