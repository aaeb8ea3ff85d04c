#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qor {

// An RGBA image (8 bits per channel, rows top first, packed without gaps) as
// the bytes of a PNG file. The image data goes into stored deflate blocks, so
// no compression library is involved and the size is 4 bytes per pixel plus a
// small fixed overhead. Throws std::invalid_argument when a size is not
// positive or the image is too large for one PNG data chunk.
std::vector<std::uint8_t> encodePng(std::int32_t width, std::int32_t height, const std::uint8_t* pixels);

// Appends one chunk: big-endian length, the 4 type characters, the data and
// the CRC-32 of type and data (big-endian). type must be 4 characters.
void appendPngChunk(std::vector<std::uint8_t>& output, std::string_view type, std::span<const std::uint8_t> data);

} // namespace qor
