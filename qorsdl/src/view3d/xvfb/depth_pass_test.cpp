// The depth pass on the "gpu" renderer (Xvfb, lavapipe): per-pixel hiding
// whatever the draw order, the alpha cut, the recolour classes, the glow
// shapes against the same formulas on the CPU, the empty frame and a resize.
#include "qorsdl/src/view3d/depth_pass.h"
#include "qorsdl/src/draw/sprite.h"
#include "qorsdl/src/gpu/tests/xvfb/gpu_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

constexpr int kW = 64, kH = 64;

// A quad over clip x0..x1, y0..y1 at depth d (clip w = d, z by the view's
// mapping), u and v over the given ranges.
void quad(std::vector<GpuVertex>& out, float x0, float y0, float x1, float y1, float d, float u0 = 0, float v0 = 0,
          float u1 = 1, float v1 = 1, std::array<float, 4> colour = {1, 1, 1, 1}) {
    const float z = d * 1.0005002f - 2.0010004f;
    auto put = [&](float x, float y, float u, float v) {
        GpuVertex g;
        g.x = x * d;
        g.y = y * d;
        g.z = z;
        g.w = d;
        g.u = u;
        g.v = v;
        g.r = colour[0];
        g.g = colour[1];
        g.b = colour[2];
        g.a = colour[3];
        out.push_back(g);
    };
    put(x0, y1, u0, v0);
    put(x1, y1, u1, v0);
    put(x1, y0, u1, v1);
    put(x0, y1, u0, v0);
    put(x1, y0, u1, v1);
    put(x0, y0, u0, v1);
}

GpuDraw textured(SDL_Texture* t, std::uint32_t first, float key, Sprite* sprite = nullptr, bool translucent = false) {
    GpuDraw d;
    d.texture = t;
    d.sprite = sprite;
    d.first = first;
    d.count = 6;
    d.key = key;
    d.translucent = translucent ? 1 : 0;
    return d;
}

struct Pass {
    testing::GpuWindow window{kW, kH};
    std::unique_ptr<DepthPass> pass;
    Pass() {
        pass = DepthPass::create(window.renderer);
        EXPECT_NE(pass, nullptr);
    }
    // The frame drawn onto the window's backbuffer, read back.
    std::vector<std::uint8_t> frame(const std::vector<GpuVertex>& v, std::vector<GpuDraw> draws, int w = kW,
                                    int h = kH) {
        SDL_SetRenderDrawColor(window.renderer, 255, 0, 255, 255);
        SDL_RenderClear(window.renderer);
        SDL_Texture* t = pass->render(window.renderer, w, h, v.data(), v.size(), draws);
        EXPECT_NE(t, nullptr);
        if (t) {
            const SDL_FRect whole{0, 0, static_cast<float>(w), static_cast<float>(h)};
            SDL_RenderTexture(window.renderer, t, nullptr, &whole);
        }
        return window.read({0, 0, w, h});
    }
};

std::array<int, 4> at(const std::vector<std::uint8_t>& px, int x, int y, int w = kW) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

TEST(DepthPassGpu, NearPixelsHideFarOnesWhateverTheOrderAndTheEmptyFrameIsBlack) {
    Pass p;
    ASSERT_TRUE(p.pass);
    SDL_Texture* red = testing::textureOf(p.window.renderer, {255, 0, 0, 255}, 1, 1);
    SDL_Texture* white = testing::textureOf(p.window.renderer, {255, 255, 255, 255}, 1, 1);
    // No vertices: still cleared to opaque black.
    const auto empty = p.frame({}, {});
    EXPECT_EQ(at(empty, 10, 10), (std::array<int, 4>{0, 0, 0, 255}));
    // A near red wall over the left half, drawn first; a far white barrel
    // over the middle drawn after it.
    std::vector<GpuVertex> v;
    quad(v, -1, -1, 0, 1, 50);
    quad(v, -0.5f, -0.5f, 0.5f, 0.5f, 300);
    const auto px = p.frame(v, {textured(red, 0, 50), textured(white, 6, 300)});
    EXPECT_EQ(at(px, 20, 32), (std::array<int, 4>{255, 0, 0, 255})); // the wall hides the barrel
    EXPECT_EQ(at(px, 44, 32), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(at(px, 60, 2), (std::array<int, 4>{0, 0, 0, 255}));
    // A resize makes targets of the new size.
    const auto small = p.frame(v, {textured(red, 0, 50), textured(white, 6, 300)}, 32, 16);
    EXPECT_EQ(p.pass->targetW, 32);
    EXPECT_EQ(p.pass->targetH, 16);
    EXPECT_EQ(at(small, 4, 8, 32), (std::array<int, 4>{255, 0, 0, 255}));
    SDL_DestroyTexture(red);
    SDL_DestroyTexture(white);
}

TEST(DepthPassGpu, AlphaCutAndRecolourClasses) {
    Pass p;
    ASSERT_TRUE(p.pass);
    // 0.49 alpha: discarded when opaque (the far white shows through and no
    // depth is written), kept when translucent.
    SDL_Texture* faint = testing::textureOf(p.window.renderer, {0, 0, 255, 125}, 1, 1);
    SDL_Texture* white = testing::textureOf(p.window.renderer, {255, 255, 255, 255}, 1, 1);
    std::vector<GpuVertex> v;
    quad(v, -1, -1, 1, 1, 20);
    quad(v, -1, -1, 1, 1, 300);
    const auto opaque = p.frame(v, {textured(faint, 0, 20), textured(white, 6, 300)});
    EXPECT_EQ(at(opaque, 32, 32), (std::array<int, 4>{255, 255, 255, 255}));
    const auto blended = p.frame(v, {textured(faint, 0, 20, nullptr, true), textured(white, 6, 300)});
    EXPECT_NEAR(at(blended, 32, 32)[0], 255 - 125, 2);

    // A 2 x 1 picture with its classes in the right half: class 0 keeps
    // the texel, class 9 takes slot 6.
    const std::vector<std::uint8_t> pixels = {200, 100, 50, 255, 200, 100, 50, 255, 0, 0, 0, 255, 9, 0, 0, 255};
    SDL_Texture* picture = testing::textureOf(p.window.renderer, pixels, 4, 1);
    Sprite s;
    s.texture = picture;
    s.source = {0, 0, 4, 1};
    s.colours = ColourSet{};
    s.colours->set(6, 128, 255, 0);
    std::vector<GpuVertex> r;
    quad(r, -1, -1, 1, 1, 20, 0, 0, 0.5f, 1);
    const auto px = p.frame(r, {textured(picture, 0, 20, &s)});
    EXPECT_EQ(at(px, 10, 32), (std::array<int, 4>{200, 100, 50, 255}));
    // floor(200 · 128 / 256), floor(100 · 255 / 256), 0.
    const auto nine = at(px, 54, 32);
    EXPECT_NEAR(nine[0], 100, 1);
    EXPECT_NEAR(nine[1], 99, 1);
    EXPECT_EQ(nine[2], 0);
    SDL_DestroyTexture(faint);
    SDL_DestroyTexture(white);
    SDL_DestroyTexture(picture);
}

// The glow shapes on the CPU.
float cornerValue(float x, float y) {
    const float s = std::sin(x * 127.1f + y * 311.7f) * 43758.5469f;
    return s - std::floor(s);
}
float noise(float qx, float qy) {
    const float cx = std::floor(qx), cy = std::floor(qy);
    const float fx = qx - cx, fy = qy - cy;
    const float wx = fx * fx * (3 - 2 * fx), wy = fy * fy * (3 - 2 * fy);
    const float a = cornerValue(cx, cy), b = cornerValue(cx + 1, cy), c = cornerValue(cx, cy + 1),
                d = cornerValue(cx + 1, cy + 1);
    return (a + (b - a) * wx) + ((c + (d - c) * wx) - (a + (b - a) * wx)) * wy;
}
// Coverage and colour factor of a shape at p in −1..1.
std::pair<float, float> glowShape(int shape, float row, float px, float py) {
    if (shape == 0) {
        const float h = std::sqrt(std::max(0.0f, 1 - py * py));
        return {h > 0 && std::fabs(px) < h ? (1 - std::fabs(py)) * (1 - std::fabs(px) / h) : 0.0f, 1.0f};
    }
    if (shape == 1)
        return {std::clamp((1 - px * px - py * py) * 4, 0.0f, 1.0f), 1.0f};
    if (shape == 2) {
        const float r = px * px + py * py;
        if (r >= 1)
            return {0.0f, 1.0f};
        const float qx = 1.7f * px + 0.37f * row, qy = 1.7f * py + 0.37f * row;
        const float n = 0.6f * noise(qx, qy) + 0.4f * noise(2.3f * qx + 5.1f, 2.3f * qy + 5.1f);
        return {(1 - r) * (1 - r) * (0.5f + 0.9f * n), 0.85f + 0.3f * n - 0.1f * py};
    }
    return {(1 - std::fabs(py)) * (1 - std::fabs(py)), 1.0f};
}

TEST(DepthPassGpu, GlowShapesMatchTheirFormulas) {
    Pass p;
    ASSERT_TRUE(p.pass);
    for (int shape = 0; shape < 4; ++shape) {
        SCOPED_TRACE(shape);
        const float row = shape == 2 ? 3.0f : 0.0f;
        std::vector<GpuVertex> v;
        const float u0 = 4.0f * static_cast<float>(shape), v0 = 4 * row;
        quad(v, -1, -1, 1, 1, 20, u0, v0, u0 + 1, v0 + 1, {0.8f, 0.6f, 0.4f, 1});
        GpuDraw d;
        d.first = 0;
        d.count = 6;
        d.key = 20;
        d.effectKind = 2;
        const auto px = p.frame(v, {d});
        int worst = 0;
        for (int y = 1; y < kH; y += 3)
            for (int x = 1; x < kW; x += 3) {
                // The pixel's centre in the quad's s, t.
                const float s = (static_cast<float>(x) + 0.5f) / kW, t = (static_cast<float>(y) + 0.5f) / kH;
                const auto [a, k] = glowShape(shape, row, s * 2 - 1, t * 2 - 1);
                const float alpha = std::clamp(a, 0.0f, 1.0f);
                const std::array<float, 3> c = {std::min(0.8f * k, 1.0f), std::min(0.6f * k, 1.0f),
                                                std::min(0.4f * k, 1.0f)};
                const auto got = at(px, x, y);
                for (int i = 0; i < 3; ++i) {
                    const int want = static_cast<int>(std::lround(c[static_cast<std::size_t>(i)] * alpha * 255));
                    worst = std::max(worst, std::abs(got[static_cast<std::size_t>(i)] - want));
                }
            }
        EXPECT_LE(worst, 2);
    }
}

} // namespace
} // namespace qorsdl
