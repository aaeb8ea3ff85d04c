#pragma once

#include <cstdint>
#include <vector>

namespace qor::video {

// The next smaller level of an RGBA image (4 bytes a pixel, rows from the
// top): (width + 1) / 2 by (height + 1) / 2, each pixel made from the up to
// four source pixels it covers that lie inside the image. Colour is the mean
// weighted by alpha (black where all of them are clear), alpha the plain
// mean, both rounded to nearest. Transparent pixels so lend no colour to the
// edges of a sprite. The caller passes a width and height above 0 and
// width x height x 4 bytes.
std::vector<std::uint8_t> halveRgba(const std::vector<std::uint8_t>& rgba, int width, int height);

} // namespace qor::video
