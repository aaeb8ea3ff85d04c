#pragma once

// The minimap's pen: lines in minimap units (pixels over the HUD scale), solid,
// dashed or bold, the wall glyphs of a cell and the glyphs of things.

#include "qorsdl/src/map_view/view_interfaces.h"

#include <SDL3/SDL.h>

#include <cstdint>

namespace qorsdl {

class MinimapPen {
public:
    // A pen over an output of width x height pixels at HUD scale `scale`.
    MinimapPen(SDL_Renderer* renderer, float scale, int width, int height);

    std::uint32_t colour = 0xFFFFFFFFu; // red in the low byte
    float dash = 0;                     // units; 0 or less for a solid line
    float bold = 0;                     // units; 0 for none

    void line(float x1, float y1, float x2, float y2) const;
    // The wall of facing `facing` in the cell of corner (x, y) and side `side`.
    void wallGlyph(int facing, float x, float y, float side) const;
    void crown(float x, float y) const;
    void ball(float x, float y) const;
    void flag(float x, float y) const;
    // A dot of `size` in the pen's colour.
    void dot(int size, float x, float y) const;

    const Camera& camera() const { return camera_; }

private:
    void stroke(float x1, float y1, float x2, float y2) const;

    SDL_Renderer* renderer_;
    Camera camera_;
};

} // namespace qorsdl
