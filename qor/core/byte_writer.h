#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

// Appending little-endian writer. With crcOn set, every put folds exactly the
// bytes of that put into crc (one crc32Update step per put), so how a format
// splits its output into puts is part of that format when its CRC is stored.
// Padding appended straight to `bytes` is never folded.
class ByteWriter {
public:
    std::vector<std::uint8_t> bytes;
    bool crcOn = false;
    std::uint32_t crc = 0xFFFFFFFFu;

    void putBytes(const void* data, std::size_t n);
    void putU8(std::uint8_t v);
    void putU16(std::uint16_t v);
    void putU32(std::uint32_t v);
    void putF32(float v);
    // count values in one put (one fold over count*4 bytes).
    void putU32s(const std::uint32_t* values, std::size_t count);
    // u8 length then the bytes: two puts, also for an empty string.
    void putString8(std::string_view s);
    // Room for wider length prefixes that later formats add.

private:
    void fold(std::size_t from);
};

// Count checks beside the writer: the count narrowed to the width, or a
// FormatError "label: too many entries (N)".
std::uint8_t checkCount8(std::uint64_t n, std::string_view label);
std::uint16_t checkCount16(std::uint64_t n, std::string_view label);
std::uint32_t checkCount32(std::uint64_t n, std::string_view label);
std::int32_t checkCountInt(std::uint64_t n, std::string_view label);

} // namespace qor
