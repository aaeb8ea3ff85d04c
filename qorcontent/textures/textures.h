#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

namespace videotools::gui {

// A static RGBA texture (bytes red, green, blue, alpha; rows of width x 4
// bytes) of the renderer, alpha-blended, its pixels kept for the renderers
// of floating panels. std::runtime_error with SDL's text when SDL can't make
// it (a 0 x 0 image among them); nothing is kept then. Fewer pixels than the
// size: std::invalid_argument.
SDL_Texture* makeTexture(SDL_Renderer* renderer, const std::vector<std::uint8_t>& rgba, int width, int height);

// Forgets the kept pixels and destroys the texture; nothing for null.
void destroyTexture(SDL_Texture* texture);

// A copy of the pixels with every pixel whose mask byte is not 0 shaded by
// the sample colour of its material slot (eight colours; byte b and b + 8
// alike): red, green and blue times the colour's channel / 255, alpha kept.
// Pixels past the end of the mask stay as they are.
std::vector<std::uint8_t> tintByMask(const std::vector<std::uint8_t>& rgba, const std::vector<std::uint8_t>& mask);

} // namespace videotools::gui
