#pragma once

// The light of the part of the world in view: ambient colour and the frame's
// lights accumulated in square cells of 23 world units, read back bilinearly
// between the cells' sample points and drawn as a small texture that the
// floor is multiplied by. In per-pixel mode (lightState and whiteTexture set,
// on the gpu renderer) the cells keep only the ambient colour: every light is
// drawn by the light shader into a light map the size of the view, and
// lightAt sums the lights exactly.

#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_FRect;
struct SDL_Rect;

namespace qorsdl {

struct GpuRenderState;

// One light of the frame as the feeds gather it.
struct LightSource {
    float x = 0, y = 0;
    float intensity = 0; // 0..63 as the game knows it; more is capped
    std::uint8_t red = 0, green = 0, blue = 0;
    std::uint8_t negative = 0; // 1: an anti-light, which subtracts
    std::uint8_t flicker = 0;
    std::uint32_t id = 0;         // varies the flicker between lights
    std::uint16_t direction = 0;  // cone direction, 65,536 a turn
    std::uint16_t penumbra = 0;   // half the cone's width
    std::uint8_t directional = 0; // nonzero: a cone light
};

// The part of the world drawn: its centre, pixels per world unit and size in
// pixels.
struct LightView {
    float centerX = 0, centerY = 0;
    float scale = 1;
    std::int32_t width = 0, height = 0;
};

class LightGrid {
public:
    struct Point {
        float x = 0, y = 0;
    };
    struct Colour {
        float r = 0, g = 0, b = 0;
    };
    // One accepted light of the frame.
    struct Light {
        float x = 0, y = 0;
        float reach = 0;  // beyond it an all-round light adds nothing
        float radius = 0; // falloff scale
        float peak = 0;
        std::uint8_t red = 0, green = 0, blue = 0;
        std::uint8_t negative = 0;
        Point apex, tip, left, right;
        bool isCone = false;
    };
    struct Cell {
        std::int32_t cx = 0, cy = 0;
    };

    // Views larger than this many cells a side get no grid: nothing that
    // size is ever drawn, and the cells would take the memory of a map.
    static constexpr std::int32_t kMaxCells = 1024;

    std::int32_t firstColumn = 0, firstRow = 0;
    std::int32_t width = 0, height = 0;
    std::uint8_t ambient[3] = {0, 0, 0};
    std::vector<Colour> cells;
    std::vector<Light> lights;
    std::vector<Cell> scratch;
    SDL_Texture* gridTexture = nullptr;
    std::int32_t gridTextureW = 0, gridTextureH = 0;
    // On the software renderer the grid is spread bilinearly to the view's
    // pixels here, once, and multiplied in without scaling: its own linear
    // scaling makes, converts and frees a view-sized picture each frame.
    SDL_Texture* spreadTexture = nullptr;
    std::int32_t spreadTextureW = 0, spreadTextureH = 0;
    std::vector<std::int32_t> spreadColumns;
    std::vector<std::int32_t> spreadFixedWeights, spreadFixed;
    std::vector<float> spreadRow;
    std::vector<std::uint8_t> spreadLine;
    std::vector<float> spreadCellLanes, spreadWeightLanes;
    // Per-pixel mode: the light shader's state and a 1 x 1 white texture,
    // both the application's; the light map is ours.
    GpuRenderState* lightState = nullptr;
    SDL_Texture* whiteTexture = nullptr;
    SDL_Texture* lightMap = nullptr;
    std::int32_t lightMapW = 0, lightMapH = 0;

    LightGrid() = default;
    LightGrid(const LightGrid&) = delete;
    LightGrid& operator=(const LightGrid&) = delete;
    ~LightGrid();

    // Rebuilds the grid for a frame. `ambient` is red | green << 8 | blue <<
    // 16; `seed` is the frame's time in whole frames and drives the flicker.
    void build(const LightView& view, std::uint32_t ambient, const LightSource* sources, std::size_t count,
               std::uint32_t seed);
    // The light at a world point, red | green << 8 | blue << 16.
    std::uint32_t lightAt(float x, float y) const;
    // Multiplies the current target by the grid.
    void drawGrid(SDL_Renderer* renderer, const LightView& view);
    // Per-pixel mode: renders the light map and multiplies the current
    // target by it. Nothing in grid mode or for an empty view.
    void drawLightMap(SDL_Renderer* renderer, const LightView& view);
    bool perPixel() const { return lightState != nullptr && whiteTexture != nullptr; }

private:
    // The software renderer's drawGrid: the grid spread over the pixels of
    // `dst` within the view, multiplied into a target texture's pixels (the
    // rows done are returned, all of them unless SDL refused a read or a
    // write) or drawn through a texture of that size from row `fromRow` of
    // the spread on (false when SDL refuses it); only within `clip` when
    // there is one.
    std::int32_t multiplyTarget(SDL_Renderer* renderer, SDL_Texture* target, const LightView& view,
                                const SDL_FRect& dst, const SDL_Rect* clip);
    bool drawSpread(SDL_Renderer* renderer, const LightView& view, const SDL_FRect& dst, const SDL_Rect* clip,
                    std::int32_t fromRow = 0);
    // The pixels a band of multiplyTarget holds at once: 256 KB.
    static constexpr std::int32_t kMultiplyBandPixels = 64 * 1024;
    // The pixels of the view `dst` covers within `clip` (empty for none),
    // with the columns' cells and weights made ready; one row's light, red,
    // green and blue a pixel.
    SDL_Rect spreadArea(const LightView& view, const SDL_FRect& dst, const SDL_Rect* clip);
    const std::uint8_t* spreadLineAt(std::int32_t y, const SDL_FRect& dst);
    // The row of cells at pixel row `y` in 1/256ths, red, green and blue a
    // cell, the last cell repeated once: what spreadLineAt spreads across.
    const std::int32_t* spreadFixedRowAt(std::int32_t y, const SDL_FRect& dst);
    // One row of a target's pixels multiplied by the row's light, `fixed`
    // as spreadFixedRowAt gives it; `red` and `blue` are their bytes' places.
    void multiplyRow(std::uint8_t* pixels, std::int32_t count, const std::int32_t* fixed, const std::int32_t* columns,
                     int red, int blue);
    static float spreadSample(float at, float origin, float extent, std::int32_t count);
    void coneCells(const Light& light, float coneReach, std::uint16_t direction, std::uint16_t penumbra);
    std::uint32_t ambientPacked() const;
};

// sin and cos of a 16-bit angle in 16.16 fixed point, from a table of 4,096
// steps.
std::int32_t sin16(std::uint16_t angle);
std::int32_t cos16(std::uint16_t angle);

// What a light adds to a colour at squared distance d2; clamped per channel.
void addLight(LightGrid::Colour& c, const LightGrid::Light& light, float d2);

} // namespace qorsdl
