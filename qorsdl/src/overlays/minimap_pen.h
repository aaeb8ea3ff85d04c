#pragma once

// The minimap's pen: lines in minimap units (pixels over the HUD scale), solid,
// dashed or bold, the wall glyphs of a cell and the glyphs of things. Strokes
// of one colour in a row are drawn together: `flush` draws what is left.

#include "qorsdl/src/fx/lines.h"
#include "qorsdl/src/map_view/view_interfaces.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

namespace qorsdl {

class MinimapPen {
public:
    // A pen over an output of width x height pixels at HUD scale `scale`.
    MinimapPen(SDL_Renderer* renderer, float scale, int width, int height);
    ~MinimapPen() { flush(); }
    MinimapPen(const MinimapPen&) = delete;
    MinimapPen& operator=(const MinimapPen&) = delete;

    std::uint32_t colour = 0xFFFFFFFFu; // red in the low byte
    float dash = 0;                     // units; 0 or less for a solid line
    float bold = 0;                     // units; 0 for none

    void line(float x1, float y1, float x2, float y2);
    // The wall of facing `facing` in the cell of corner (x, y) and side `side`.
    void wallGlyph(int facing, float x, float y, float side);
    void crown(float x, float y);
    void ball(float x, float y);
    void flag(float x, float y);
    // A dot of `size` in the pen's colour.
    void dot(int size, float x, float y);

    // Draws the strokes not drawn yet.
    void flush();
    const Camera& camera() const { return camera_; }

private:
    void stroke(float x1, float y1, float x2, float y2);

    std::vector<Segment> strokes_;
    std::vector<SDL_FPoint> points_;
    std::uint32_t strokeColour_ = 0;

    SDL_Renderer* renderer_;
    Camera camera_;
};

} // namespace qorsdl
