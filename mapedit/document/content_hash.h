#pragma once

#include <cstdint>
#include <span>

namespace qor::mapedit {

// A 64-bit FNV-1a of a map container's bytes that leaves the CRC word (bytes
// 8 to 11) out, so that it tells whether a map's content changed whatever
// CRC word it stores. The basis is the project's own, not the usual one.
inline constexpr std::uint64_t contentHashBasis = 0x14650FB0739D0383ull;

std::uint64_t contentHash(std::span<const std::uint8_t> bytes);

} // namespace qor::mapedit
