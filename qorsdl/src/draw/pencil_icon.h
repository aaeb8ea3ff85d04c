#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>

namespace qorsdl {

// The pencil that marks live edit sessions: it lies on the diagonal from its
// point (lower left) to its eraser (upper right). Its 22 points, by position:
// 0-2 the lead, 3-6 the wood, 7-10 the body, 11-14 the eraser (each shape in
// drawing order around it), 15-21 the outline.
std::array<SDL_FPoint, 22> pencilShape(SDL_FPoint centre, float size);

// Draws the pencil with its shadow; `colour` is the body's (red, green, blue).
void drawPencilIcon(SDL_Renderer* renderer, std::array<std::uint8_t, 3> colour, std::uint8_t alpha, SDL_FPoint centre,
                    float size);

} // namespace qorsdl
