#pragma once

#include "qor/video/pack_format.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::video {

// Decodes one 16-byte BC7 block into 4 x 4 RGBA pixels (64 bytes, row by
// row). A block of the reserved mode (no mode bit in its first byte) gives
// transparent black.
void decodeBc7Block(const std::uint8_t* block, std::uint8_t* rgba);

// The RGBA pixels (width x height x 4 bytes, row-major) of one level whose
// blocks are given row by row. count must be the level's size, else
// FormatError "image pack: BC7 blocks don't match their level's size".
std::vector<std::uint8_t> decodeBc7Level(const std::uint8_t* blocks, std::size_t count, const Bc7Level& level);

} // namespace qor::video
