#pragma once

// Straight segments in world pixels: one-pixel lines, lists of them in one
// colour, and glowing lines of a width (rays, bolts, ropes).

#include "qorsdl/src/fx/soft_shapes.h"

#include <cstddef>

namespace qorsdl {

struct Segment {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

void drawLine(SDL_Renderer* renderer, const Camera& camera, PackedColour colour, SDL_FPoint p0, SDL_FPoint p1);
void drawLines(SDL_Renderer* renderer, const Camera& camera, const Segment* segments, std::size_t count,
               PackedColour colour);
// Nothing without a glow sprite texture, with alpha below 1 or width not above 0.
void drawGlowLines(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* glowSprite, const Segment* segments,
                   std::size_t count, int red, float width, int green, int blue, int alpha);
// The one-quad geometry of a glowing segment for the glow-line shader.
void glowLineSegment(SoftBatch& batch, const Camera& camera, SDL_FPoint p0, SDL_FPoint p1, float width);

} // namespace qorsdl
