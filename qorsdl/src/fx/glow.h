#pragma once

// The soft round glow that particles, sparks and orbs share, drawn with the
// soft disc texture (stock look) or a glow quad (smooth look).

#include "qorsdl/src/fx/soft_shapes.h"

#include <cstdint>
#include <vector>

namespace qorsdl {

// The 128 x 128 RGBA texels of the soft disc: white, alpha bright in the middle
// and fading to the rim.
std::vector<std::uint8_t> softDiscPixels();

// One glow centred on a world point, radius in world pixels, alpha clamped to 255.
void drawGlow(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* texture, std::uint8_t red, std::uint8_t green,
              std::uint8_t blue, float x, float y, float radius, int alpha);

} // namespace qorsdl
