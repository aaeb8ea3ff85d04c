#pragma once

// Dots: the small filled marks of sparks, particles and orb cores, in the
// renderer's draw colour. The stock look is a few world-pixel rectangles
// scaled by the camera; the smooth look a soft square or disc.

#include "qorsdl/src/fx/soft_shapes.h"

namespace qorsdl {

// A dot of `size` (0 and 1 the same) at a world point in the draw colour.
void drawDot(SDL_Renderer* renderer, const Camera& camera, int size, float x, float y);
// The stock shape at the floored point.
void drawStockDot(SDL_Renderer* renderer, const Camera& camera, int size, float x, float y);
// The smooth look drawn at once, and appended to batches for a later draw.
void drawSmoothDot(int size, SDL_Renderer* renderer, const Camera& camera, PackedColour colour, float x, float y);
void batchDot(int size, DotBatches& batches, PackedColour colour, const Camera& camera, float x, float y);
// A filled world rectangle in the draw colour: a soft square on the smooth
// path, else the stock fill below. Nothing for rectangles that are no numbers.
void fillRect(SDL_Renderer* renderer, const Camera& camera, float x, float y, float width, float height);
// A filled world-pixel rectangle [x0, x1) x [y0, y1), each screen corner floored.
void fillWorldRect(SDL_Renderer* renderer, const Camera& camera, float x0, float y0, float x1, float y1);

} // namespace qorsdl
