#pragma once

// A small thing database of spark, boom and particle types, the Effects over
// it, and a software renderer whose pixels the tests read back.

#include "qorsdl/src/fx/effects.h"

#include "qorsdl/src/draw/thing_art.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl::fxtest {

qor::things::ThingDb effectTypes();

struct FxWorld {
    qor::things::ThingDb things = effectTypes();
    ThingArt art{things};
    Effects fx{things, art};
};

// An event of one message at a frame.
template <typename M>
qor::client::FxEvent event(std::uint32_t frame, M message) {
    return {frame, qor::net::FxMessage{std::move(message)}};
}

// A software renderer over a black RGBA surface.
struct Canvas {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    void clear();
    // The pixel's red, green, blue and alpha bytes packed red-low.
    std::uint32_t at(int x, int y);
    bool lit(int x, int y) { return (at(x, y) & 0xFFFFFF) != 0; }
    int litCount();
    // Rows of '#' (lit) and '.' over a rectangle.
    std::vector<std::string> picture(int x0, int y0, int width, int height);
};

// Six solid 4 x 4 images (numbers 0 to 5, drawn 2 pixels up and left of
// their point) in an image bag, and a sprite cache over them.
struct Sprites {
    Sprites(SDL_Renderer* renderer);
    ~Sprites();
    std::unique_ptr<struct SpritesData> data;
    SpriteCache& cache();
};

// The GPU layer's render states, stood in for: installs an effects texture
// and five distinct states whose binds and uniforms are recorded; the stock
// look again when it goes.
struct GpuRecorder {
    explicit GpuRecorder(SDL_Renderer* renderer, bool withGlowLine = true, bool withGlow = true);
    ~GpuRecorder();
    GpuRecorder(const GpuRecorder&) = delete;
    GpuRecorder& operator=(const GpuRecorder&) = delete;
    static GpuRenderState* state(int n); // 0 disc, 1 rect, 2 glow, 3 glow line, 4 puff
    SDL_Texture* texture = nullptr;
    static inline std::vector<GpuRenderState*> binds;
    static inline std::vector<float> uniforms;
};

// The HD spell looks' resources, stood in for: the effects texture and the
// puff, barrier and ripple states 5, 6 and 7 of `GpuRecorder::state`, their
// binds and uniforms recorded in the same lists; the stock looks again when
// it goes.
struct SpellGpuRecorder {
    explicit SpellGpuRecorder(SDL_Renderer* renderer);
    ~SpellGpuRecorder();
    SpellGpuRecorder(const SpellGpuRecorder&) = delete;
    SpellGpuRecorder& operator=(const SpellGpuRecorder&) = delete;
    SDL_Texture* texture = nullptr;
};

// A sight that sees the points a function says it sees.
struct PointSight : MapSight {
    std::function<bool(float, float)> sees;
    explicit PointSight(std::function<bool(float, float)> f) : sees(std::move(f)) {}
    bool visibleAt(float x, float y) const override { return sees(x, y); }
    int drawableVisibility(const TypeArt*, std::uint32_t, int, DrawnSize, float x, float y, float) const override {
        return sees(x, y) ? 1 : 0;
    }
    std::optional<std::array<std::uint8_t, 4>> cellAt(int, int) const override { return std::nullopt; }
    WallSpan wallSpan(int, int, std::uint8_t, bool) const override { return {}; }
    void drawShadow(SDL_Renderer*, const Camera&) const override {}
};

// A camera whose world point (0, 0) is the screen's top-left corner.
Camera cornerCamera(int width, int height, float zoom = 1);

} // namespace qorsdl::fxtest
