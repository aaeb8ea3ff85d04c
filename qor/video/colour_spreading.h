#pragma once

#include <cstdint>
#include <span>

namespace qor::video {

// Gives every pixel that a known pixel can reach by side steps the red, green
// and blue of the nearest known pixel (ties: the earlier seed in row-major
// order, then right, left, down, up), so that filtering near a mask boundary
// never picks up the black of empty pixels. Alpha is left alone. rgba holds
// width x height x 4 bytes and is changed in place; known holds width x height
// bytes, non-zero where a pixel's colour is valid. Throws std::invalid_argument
// "spreadColour: sizes don't match" before touching anything.
void spreadColour(std::span<std::uint8_t> rgba, std::span<const std::uint8_t> known, int width, int height);

} // namespace qor::video
