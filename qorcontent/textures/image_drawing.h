#pragma once

#include "qorcontent/textures/cached_image.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <vector>

namespace videotools::gui {

// The texture as Dear ImGui draws it (no texture data of ImGui's own).
ImTextureRef textureRef(SDL_Texture* texture);

// Where an image of w x h (each taken as at least 1) lands in a box: shrunk
// to fit, or enlarged by a whole factor of 1 to 4, centred on whole pixels.
struct FittedRect {
    float x = 0; // top-left
    float y = 0;
    float width = 0;
    float height = 0;
    float scale = 0;
};
FittedRect fitImage(int w, int h, ImVec2 boxTopLeft, ImVec2 boxSize);

// The image fitted into the box, its tinted texture when asked for and the
// entry has one; nothing for a null entry or one without a texture.
void drawFitted(ImDrawList* draw, const CachedImage* image, bool tinted, ImVec2 topLeft, ImVec2 boxSize);

// The lighter squares of the checkerboard over the rectangle, side 12 x
// scale, rows alternating, each square cut at the right and bottom edges.
std::vector<ImVec4> checkerSquares(ImVec2 topLeft, ImVec2 bottomRight, float scale); // x0, y0, x1, y1

// The background behind an image: 0 checkerboard, 1 black, 2 grey, 3 white,
// any other kind magenta.
void drawBackground(ImDrawList* draw, int kind, ImVec2 topLeft, ImVec2 bottomRight, float scale);

} // namespace videotools::gui
