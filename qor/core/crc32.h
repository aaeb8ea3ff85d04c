#pragma once

#include <cstddef>
#include <cstdint>

namespace qor {

// One step of the reflected CRC-32 (polynomial 0xEDB88320). The seed is used as
// given and only the result is inverted, so chaining pieces by passing the
// previous result as the next seed is NOT the CRC-32 of the concatenation; the
// map CRC and other running CRCs are defined by exactly this chaining.
std::uint32_t crc32Update(std::uint32_t seed, const void* data, std::size_t length);

// The standard CRC-32 (as zlib, PNG and zip compute it).
inline std::uint32_t crc32(const void* data, std::size_t length) {
    return crc32Update(0xFFFFFFFFu, data, length);
}

} // namespace qor
