#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace videotools {

// A complete PNG file of 8-bit pixels with 1 (grey) to 4 (RGBA) channels,
// rows top to bottom without gaps, compressed at level 8.
std::vector<std::uint8_t> encodePng(std::int32_t width, std::int32_t height, int channels, const std::uint8_t* pixels,
                                    std::size_t size);

// The grey value of a mask code: code * 32, 255 from code 8 up.
std::uint8_t maskGrey(std::uint8_t code);

// Writes a plane of mask codes as a grey PNG (see maskGrey).
void writeMaskPng(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                  const std::vector<std::uint8_t>& codes);

} // namespace videotools
