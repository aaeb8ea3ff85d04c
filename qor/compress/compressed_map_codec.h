#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qor {

// The compression of ".qxz" maps and of the stock image bag's segments: LZ77
// matches of up to 521 bytes within 64 KiB, sent through an adaptive,
// rank-ordered prefix code. A stream carries no length of its own: callers
// keep the uncompressed size beside it.

// Exactly expectedSize bytes, or FormatError "qxz: ..." for a damaged stream.
// Never reads outside the input; an expectedSize of 0 reads nothing.
std::vector<std::uint8_t> qxzDecompress(const std::uint8_t* data, std::size_t size, std::size_t expectedSize);
inline std::vector<std::uint8_t> qxzDecompress(std::span<const std::uint8_t> data, std::size_t expectedSize) {
    return qxzDecompress(data.data(), data.size(), expectedSize);
}

// Deterministic: the same input always gives the same bytes.
std::vector<std::uint8_t> qxzCompress(const std::uint8_t* data, std::size_t size);
inline std::vector<std::uint8_t> qxzCompress(std::span<const std::uint8_t> data) {
    return qxzCompress(data.data(), data.size());
}

} // namespace qor
