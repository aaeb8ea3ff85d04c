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

// Grey steps of a mask PNG: code * 32 normally, so that codes 0 to 8 (255)
// survive; code * 16 for images whose codes go past 8 (up to 16, 255).
inline constexpr int kMaskScale = 32;
inline constexpr int kFineMaskScale = 16;

// The grey value of a mask code: code * scale, at most 255.
std::uint8_t maskGrey(std::uint8_t code, int scale = kMaskScale);

// Writes a plane of mask codes as a grey PNG (see maskGrey).
void writeMaskPng(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                  const std::vector<std::uint8_t>& codes, int scale = kMaskScale);

} // namespace videotools
