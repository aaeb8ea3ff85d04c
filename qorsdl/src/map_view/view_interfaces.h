#pragma once

#include "qorsdl/src/draw/thing_art.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <optional>

namespace qorsdl {

// The view that every draw takes: the world point at the view's centre,
// screen pixels per world pixel, and the view's size in screen pixels.
struct Camera {
    float x = 0;
    float y = 0;
    float zoom = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;

    float left() const { return x - static_cast<float>(width) / (2 * zoom); }
    float top() const { return y - static_cast<float>(height) / (2 * zoom); }
    float right() const { return x + static_cast<float>(width) / (2 * zoom); }
    float bottom() const { return y + static_cast<float>(height) / (2 * zoom); }
};

// The size of an image as last drawn; the line of sight reads it next frame.
struct DrawnSize {
    std::uint8_t valid = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
};

// The part of a wall the viewer sees and the facing image to draw it with.
struct WallSpan {
    std::int32_t facing = 0;
    std::int32_t shape = 0;
    std::int32_t left = 0;
    bool hasLeft = false;
    std::int32_t right = 0;
    bool hasRight = false;
    bool seeThrough = false;
    bool visible = true;
};

// The viewer's line of sight as the map view asks it. Without one the view
// sees everything.
class MapSight {
public:
    virtual ~MapSight() = default;
    virtual bool visibleAt(float x, float y) const = 0;
    // Whether the point lies inside the outline of what the viewer sees
    // (not drawn to the view's edge as visibleAt's sprites are).
    virtual bool insideOutline(float x, float y) const { return visibleAt(x, y); }
    // 0 when the viewer does not see a drawable of that type at that point.
    virtual int drawableVisibility(const TypeArt* art, std::uint32_t id, int facing, DrawnSize size, float x, float y,
                                   float z) const = 0;
    // The sight record of wall cell (x, y) of the current grid; none outside.
    virtual std::optional<std::array<std::uint8_t, 4>> cellAt(int x, int y) const = 0;
    virtual WallSpan wallSpan(int x, int y, std::uint8_t shape, bool window) const = 0;
    // Darkens what the viewer cannot see, over the current target.
    virtual void drawShadow(SDL_Renderer* renderer, const Camera& camera) const = 0;
};

// The light of the world as the map view asks it. Without one every point is
// lit white.
class MapLighting {
public:
    virtual ~MapLighting() = default;
    // Packed R | G << 8 | B << 16.
    virtual std::uint32_t lightAt(float x, float y) const = 0;
    // Whether the light is drawn on the GPU after the floor.
    virtual bool gpuLight() const = 0;
    // Multiplies the light into the current render target.
    virtual void cpuLightPass(SDL_Renderer* renderer, const Camera& camera) const = 0;
    virtual void gpuLightPass(SDL_Renderer* renderer, const Camera& camera) const = 0;
};

} // namespace qorsdl
