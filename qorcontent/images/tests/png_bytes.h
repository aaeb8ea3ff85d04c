#pragma once

// PNG files of any colour type, depth and claimed size for the put-back
// tests, built chunk by chunk (stored deflate blocks), so that a test can
// make what an image editor or a hostile file would.

#include <cstdint>
#include <string>
#include <vector>

namespace putback_test {

using Bytes = std::vector<std::uint8_t>;

// A PNG whose IHDR says width x height at the bit depth and colour type,
// holding the raw scanlines given (each row's filter byte included); a
// palette (PLTE) chunk when one is given.
Bytes pngFile(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, const Bytes& scanlines,
              const Bytes& palette = {});

// Scanlines of rows without filtering: a 0 byte in front of each row.
Bytes unfiltered(const Bytes& pixels, std::size_t rowBytes);

// An 8-bit grey PNG of the grey values.
Bytes greyPng(std::uint32_t width, std::uint32_t height, const Bytes& greys);

} // namespace putback_test
