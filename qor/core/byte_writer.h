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
    // u16 length then the bytes: two puts. A longer text is cut to its
    // first 65,535 bytes.
    void putString16(std::string_view s);

private:
    void fold(std::size_t from);
};

// Little-endian appends to a plain byte vector, for messages built in place.
inline void appendU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
// A count held to 0..65535 (NaN gives 0), then appended.
inline void appendU16Clamped(std::vector<std::uint8_t>& out, float v) {
    appendU16(out, static_cast<std::uint16_t>(v > 0 ? (v < 65535.0f ? v : 65535.0f) : 0.0f));
}

// Count checks beside the writer: the count narrowed to the width, or a
// FormatError "label: too many entries (N)".
std::uint8_t checkCount8(std::uint64_t n, std::string_view label);
std::uint16_t checkCount16(std::uint64_t n, std::string_view label);
std::uint32_t checkCount32(std::uint64_t n, std::string_view label);
std::int32_t checkCountInt(std::uint64_t n, std::string_view label);

} // namespace qor
