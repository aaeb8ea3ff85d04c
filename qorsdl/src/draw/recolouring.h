#pragma once

#include "qorsdl/src/draw/colour_set.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorsdl {

// Recolours pixels in place: a pixel of class k (1 to 7, higher 7) takes
// colour k - 1 of the set, each channel (channel x colour) >> 8; class 0 is
// left alone, alpha always.
void tintPixels(std::uint8_t* rgba, const std::uint8_t* classes, std::size_t pixelCount, const ColourSet& colours);

// The image the material shader draws from: twice as wide, each row the
// RGBA row unchanged, then per pixel (class, 0, 0, 255).
std::vector<std::uint8_t> materialImage(const std::uint8_t* rgba, const std::uint8_t* classes, int width, int height);

// Turns pixels grey (weights 76, 150, 28 out of 256) and multiplies them by
// the colour; alpha stays.
void greyTintPixels(std::uint8_t* rgba, std::size_t pixelCount, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue);

// The pending-edit look of pixels: kind 1 greyed, 2 greyed and hatched (every
// pixel whose row + column has bit 2 clear 35 % as opaque); kind 0 or a
// width of 0 or less leaves them as they are.
void pendingEditPixels(std::uint8_t* rgba, std::size_t pixelCount, int width, std::uint8_t tintKind);

} // namespace qorsdl
