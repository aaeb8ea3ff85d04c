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

// The largest output a caller gets without naming a cap of its own: far above
// any map, far below what a forged length word could ask for.
inline constexpr std::size_t qxzDefaultOutputCap = std::size_t{32} << 20;

// Exactly expectedSize bytes, or FormatError "qxz: ..." for a damaged stream.
// Never reads outside the input; an expectedSize of 0 reads nothing. The
// expected size usually comes from the file itself: one above maxOutput is
// refused before anything is decoded.
std::vector<std::uint8_t> qxzDecompress(const std::uint8_t* data, std::size_t size, std::size_t expectedSize,
                                        std::size_t maxOutput = qxzDefaultOutputCap);
inline std::vector<std::uint8_t> qxzDecompress(std::span<const std::uint8_t> data, std::size_t expectedSize,
                                               std::size_t maxOutput = qxzDefaultOutputCap) {
    return qxzDecompress(data.data(), data.size(), expectedSize, maxOutput);
}

// Deterministic: the same input always gives the same bytes.
std::vector<std::uint8_t> qxzCompress(const std::uint8_t* data, std::size_t size);
inline std::vector<std::uint8_t> qxzCompress(std::span<const std::uint8_t> data) {
    return qxzCompress(data.data(), data.size());
}

} // namespace qor
