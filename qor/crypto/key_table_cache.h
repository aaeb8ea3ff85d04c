#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qor/crypto/key_table.h"

namespace qor {

// The file that keeps a found stock key table, so that the search runs once
// per install. It names the executable the table came from by size and
// CRC-32; a changed executable is searched again.
//
// Layout (little-endian): "QKTC", u32 version 1, u64 executable size,
// u32 executable CRC-32, the 896 table bytes, u32 CRC-32 of everything before.
inline constexpr std::string_view kKeyTableCacheFileName = "stock_key_table.bin";

struct KeyTableCacheEntry {
    std::uint64_t executableSize = 0;
    std::uint32_t executableCrc = 0;
    KeyTable table{};
};

std::vector<std::uint8_t> encodeKeyTableCache(const KeyTableCacheEntry& entry);

// Throws qor::FormatError ("label: message at offset N") for anything but a
// whole, intact cache file of this version.
KeyTableCacheEntry decodeKeyTableCache(std::span<const std::uint8_t> bytes, std::string_view label);

} // namespace qor
