#pragma once

#include "qor/map/map_file.h"
#include "qor/things/things_fwd.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace qor::map {

// The two files of a saved map: the enciphered ".map" and its compressed
// ".qxz" twin (the ".map" image's length as u32, then the image compressed).
struct MapImages {
    std::vector<std::uint8_t> map;
    std::vector<std::uint8_t> qxz;
};

// How many monster generators may enclose an object embedded in their
// templates when the objects are written again (in stock maps it is one: a
// generator's own monsters).
inline constexpr std::size_t maxGeneratorNesting = 8;

// The plain ".map" bytes with the map CRC stored. Every section is decoded
// and written again, and every object record re-encoded by its kind, on one
// writer that folds the CRC put by put; so only the known sections may
// appear, and every object type must be in the thing database. Throws
// FormatError ("map CRC: ..." or the failing section's or record's text).
std::vector<std::uint8_t> encodeMap(const MapFile& map, const things::ThingDb& things);

// The map CRC alone: the same walk, its bytes dropped.
std::uint32_t mapCrc(const MapFile& map, const things::ThingDb& things);

// Enciphers plain ".map" bytes (a multiple of 8 long) in place with the map
// key of `keys` (by default the installed key table) and builds the ".qxz"
// from them.
MapImages packMapImages(std::vector<std::uint8_t> bytes, const StockKeys& keys = {});

// The ".qxz" image of an enciphered ".map" image, as a host sends a map that
// came without one: its length as u32, then the image compressed.
std::vector<std::uint8_t> qxzImageOf(const std::vector<std::uint8_t>& mapImage);

// Writes folder/name/name.map and folder/name/name.qxz (making the folders)
// and, with `sidecar`, the text as folder/name/name.qxe; returns the ".map"
// path. `name` must be one plain file name of at most 247 bytes
// (std::invalid_argument otherwise, before anything is touched). Every file
// is written to a temporary file first and then all are put in place
// together: a failure leaves the previous files (or none, and no folders
// made for them) and no temporary files. `label` names the caller in
// failure texts.
std::filesystem::path saveMapFiles(const std::filesystem::path& folder, std::string_view name, const MapImages& images,
                                   std::string_view label, std::optional<std::string_view> sidecar = std::nullopt);

// encodeMap, enciphered, written through a temporary file (saved games).
void writeMapFile(const std::filesystem::path& path, const MapFile& map, const things::ThingDb& things,
                  const StockKeys& keys = {});

} // namespace qor::map
