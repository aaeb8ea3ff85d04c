// The light grid: ambient, falloff thresholds, saturation order, cones,
// flicker and hostile intensities.
#include "qorsdl/src/lighting/light_grid.h"

#include "qorsdl/src/draw/tests/software_target.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qorsdl {
namespace {

// A 640 x 480 view at scale 1 round (1000, 1000).
const LightView kView{1000, 1000, 1, 640, 480};

// The sample point of the cell holding v.
float samplePoint(float v) {
    return 23.0f * static_cast<float>(static_cast<int>((v + 11) / 23)) - 11.0f;
}

LightSource white(float x, float y, float intensity) {
    LightSource s;
    s.x = x;
    s.y = y;
    s.intensity = intensity;
    s.red = s.green = s.blue = 255;
    return s;
}

std::vector<LightGrid::Colour> cellsOf(const std::vector<LightSource>& sources, std::uint32_t ambient = 0x102030,
                                       std::uint32_t seed = 0) {
    LightGrid g;
    g.build(kView, ambient, sources.data(), sources.size(), seed);
    return g.cells;
}

bool sameCells(const std::vector<LightGrid::Colour>& a, const std::vector<LightGrid::Colour>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b)
            return false;
    return true;
}

TEST(LightGrid, AmbientAloneAndWeakLightsAddNothing) {
    const auto ambientOnly = cellsOf({});
    ASSERT_FALSE(ambientOnly.empty());
    // Intensities of 1 or less, a host's NaN and lights far outside the view
    // leave exactly the ambient colour.
    EXPECT_TRUE(sameCells(cellsOf({white(1000, 1000, 1)}), ambientOnly));
    EXPECT_TRUE(sameCells(cellsOf({white(1000, 1000, 0.5f)}), ambientOnly));
    EXPECT_TRUE(sameCells(cellsOf({white(1000, 1000, std::numeric_limits<float>::quiet_NaN())}), ambientOnly));
    EXPECT_TRUE(sameCells(cellsOf({white(1000 + 321 + 101, 1000, 63)}), ambientOnly));
    EXPECT_TRUE(sameCells(cellsOf({white(std::numeric_limits<float>::quiet_NaN(), 1000, 63)}), ambientOnly));

    LightGrid g;
    g.build(kView, 0x102030, nullptr, 0, 0);
    EXPECT_EQ(g.lightAt(1000, 1000), 0x102030u);
    EXPECT_EQ(g.lightAt(1003.5f, 990.25f), 0x102030u);
    // Off the grid, where a neighbouring cell is missing: the ambient colour.
    LightSource bright = white(1000, 1000, 63);
    g.build(kView, 0x102030, &bright, 1, 0);
    EXPECT_NE(g.lightAt(1000, 1000), 0x102030u);
    EXPECT_EQ(g.lightAt(-5000, 1000), 0x102030u);
    EXPECT_EQ(g.lightAt(std::numeric_limits<float>::quiet_NaN(), 1000), 0x102030u);
}

TEST(LightGrid, IntensitiesAboveTheTopAreCapped) {
    const auto at63 = cellsOf({white(1000, 1000, 63)});
    EXPECT_TRUE(sameCells(cellsOf({white(1000, 1000, 64)}), at63));
    EXPECT_TRUE(sameCells(cellsOf({white(1000, 1000, std::numeric_limits<float>::infinity())}), at63));
    LightGrid g;
    LightSource s = white(1000, 1000, 1e30f);
    g.build(kView, 0, &s, 1, 0);
    ASSERT_EQ(g.lights.size(), 1u);
    EXPECT_EQ(g.lights[0].radius, 63);
    EXPECT_EQ(g.lights[0].peak, 35);
    EXPECT_NEAR(g.lights[0].reach, 181.77069f, 1e-3f);
}

TEST(LightGrid, AntiLightSubtractsFromTheSaturatedColour) {
    const float x = samplePoint(1000), y = samplePoint(1000);
    LightSource anti = white(x, y, 63);
    anti.negative = 1;
    LightGrid g;
    std::vector<LightSource> sources{white(x, y, 63), white(x, y, 63)};
    g.build(kView, 0, sources.data(), sources.size(), 0);
    EXPECT_EQ(g.lightAt(x, y), 0xFFFFFFu); // two strong lights saturate
    sources.push_back(anti);
    g.build(kView, 0, sources.data(), sources.size(), 0);
    // At the light, k = (35 - 4) / 32: 255 - 247.03 = 7.97, not 247.
    EXPECT_EQ(g.lightAt(x, y), 0x070707u);
}

TEST(LightGrid, ConesLightTheirWedgeAndNeverDarken) {
    LightSource cone = white(1000, 1000, 40);
    cone.directional = 1;
    cone.negative = 1;
    cone.direction = 0;     // along +x
    cone.penumbra = 0x1000; // 22.5 degrees either side
    LightGrid g;
    g.build(kView, 0x404040, &cone, 1, 0);
    ASSERT_EQ(g.lights.size(), 1u);
    EXPECT_TRUE(g.lights[0].isCone);
    EXPECT_EQ(g.lights[0].negative, 0);
    EXPECT_FALSE(g.scratch.empty());
    for (const auto& c : g.cells) {
        EXPECT_GE(c.r, 64.0f);
        EXPECT_GE(c.b, 64.0f);
    }
    // Ahead of the light it is brighter; behind it stays ambient.
    EXPECT_GT(g.lightAt(1080, 1000) & 0xFF, 0x40u);
    EXPECT_EQ(g.lightAt(900, 1000), 0x404040u);
}

TEST(LightGrid, FlickerDependsOnlyOnLightAndFrame) {
    LightSource s = white(1000, 1000, 20);
    s.flicker = 1;
    s.id = 77;
    const auto a = cellsOf({s}, 0, 5);
    EXPECT_TRUE(sameCells(cellsOf({s}, 0, 5), a));
    bool differs = false;
    for (std::uint32_t seed = 6; seed < 16 && !differs; ++seed)
        differs = !sameCells(cellsOf({s}, 0, seed), a);
    EXPECT_TRUE(differs);
    // A flickering light beyond the top draws 63 to 78.
    s.intensity = 100;
    LightGrid g;
    for (std::uint32_t seed = 0; seed < 32; ++seed) {
        g.build(kView, 0, &s, 1, seed);
        ASSERT_EQ(g.lights.size(), 1u);
        EXPECT_GE(g.lights[0].radius, 63);
        EXPECT_LE(g.lights[0].radius, 78);
    }
}

TEST(LightGrid, DegenerateViewsHaveNoGrid) {
    LightGrid g;
    const LightSource s = white(0, 0, 63);
    for (const LightView v :
         {LightView{0, 0, 0, 640, 480}, LightView{0, 0, 1, 0, 480}, LightView{0, 0, 1e-9f, 640, 480},
          LightView{std::numeric_limits<float>::infinity(), 0, 1, 640, 480}}) {
        g.build(v, 0x0A0B0C, &s, 1, 0);
        EXPECT_TRUE(g.cells.empty());
        EXPECT_EQ(g.lightAt(0, 0), 0x0A0B0Cu);
    }
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// On the software renderer the grid is spread over the view's pixels before
// it multiplies the target: each pixel ends as the light at its world point,
// as lightAt reads it, at scale 1 and 2, on the screen and in a target
// texture (whose pixels take the light directly); a grid at full light
// leaves the target as it was.
TEST(LightGridDraw, TheSpreadGridMultipliesEachPixelByItsLight) {
    for (const bool intoTexture : {false, true})
        for (const float scale : {1.0f, 2.0f}) {
            const LightView view{1000, 1000, scale, 320, 240};
            test::SoftwareTarget t(320, 240);
            ASSERT_NE(t.renderer, nullptr);
            SDL_Texture* target = nullptr;
            if (intoTexture) {
                target = SDL_CreateTexture(t.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 320, 240);
                ASSERT_NE(target, nullptr);
                SDL_SetRenderTarget(t.renderer, target);
            }
            SDL_SetRenderDrawColor(t.renderer, 255, 255, 255, 255);
            SDL_RenderClear(t.renderer);
            LightGrid g;
            LightSource red = white(1010, 990, 60);
            red.green = 40;
            red.blue = 0;
            const std::vector<LightSource> sources{red};
            g.build(view, 0x304050, sources.data(), sources.size(), 0);
            g.drawGrid(t.renderer, view);
            if (intoTexture) {
                EXPECT_EQ(SDL_GetRenderTarget(t.renderer), target);
                SDL_SetRenderTarget(t.renderer, nullptr);
                SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
                SDL_RenderTexture(t.renderer, target, nullptr, nullptr);
            }
            const float left = view.centerX - 160 / scale, top = view.centerY - 120 / scale;
            for (const auto& [x, y] : {std::pair{160, 120}, std::pair{10, 10}, std::pair{300, 200}, std::pair{170, 100},
                                       std::pair{81, 37}, std::pair{319, 239}}) {
                const std::uint32_t want = g.lightAt(left + (static_cast<float>(x) + 0.5f) / scale,
                                                     top + (static_cast<float>(y) + 0.5f) / scale);
                const auto p = t.pixel(x, y);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(p[c], (want >> (8 * c)) & 0xFF, 3)
                        << intoTexture << " " << scale << ": " << x << "," << y << " channel " << c;
            }
            if (target)
                SDL_DestroyTexture(target);
        }
    test::SoftwareTarget t(64, 48);
    SDL_SetRenderDrawColor(t.renderer, 90, 120, 150, 255);
    SDL_RenderClear(t.renderer);
    const std::vector<uint8_t> before = t.pixels(0, 0, 64, 48);
    LightGrid g;
    const LightView view{1000, 1000, 1, 64, 48};
    g.build(view, 0xFFFFFF, nullptr, 0, 0);
    g.drawGrid(t.renderer, view);
    EXPECT_EQ(t.pixels(0, 0, 64, 48), before);
}

// Black pixels take no light and keep their alpha, while a pixel beside them
// with only one channel lit still takes it: runs of each kind, in a target.
TEST(LightGridDraw, BlackPixelsStayAsTheyWereAndTheirNeighboursAreLit) {
    test::SoftwareTarget t(64, 8);
    ASSERT_NE(t.renderer, nullptr);
    SDL_Texture* target = SDL_CreateTexture(t.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 64, 8);
    ASSERT_NE(target, nullptr);
    SDL_SetRenderTarget(t.renderer, target);
    SDL_SetRenderDrawColor(t.renderer, 0, 0, 0, 255);
    SDL_RenderClear(t.renderer);
    // Lone pixels of one channel among black ones, then a run of white.
    const std::array<std::array<std::uint8_t, 3>, 4> lone{{{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {0, 0, 1}}};
    for (std::size_t i = 0; i < lone.size(); ++i) {
        SDL_SetRenderDrawColor(t.renderer, lone[i][0], lone[i][1], lone[i][2], 255);
        SDL_RenderPoint(t.renderer, static_cast<float>(5 + 9 * i), 3);
    }
    SDL_SetRenderDrawColor(t.renderer, 200, 200, 200, 255);
    const SDL_FRect run{45, 0, 19, 8};
    SDL_RenderFillRect(t.renderer, &run);
    LightGrid g;
    const LightView view{1000, 1000, 1, 64, 8};
    g.build(view, 0x808080, nullptr, 0, 0);
    g.drawGrid(t.renderer, view);
    SDL_SetRenderTarget(t.renderer, nullptr);
    SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
    SDL_RenderTexture(t.renderer, target, nullptr, nullptr);
    for (std::size_t i = 0; i < lone.size(); ++i) {
        const auto p = t.pixel(static_cast<int>(5 + 9 * i), 3);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(p[c], (lone[i][c] * 128 + 127) / 255) << i << " channel " << c;
        EXPECT_EQ(t.pixel(static_cast<int>(6 + 9 * i), 3), (std::array<std::uint8_t, 4>{0, 0, 0, 255})) << i;
    }
    EXPECT_EQ(t.pixel(50, 5), (std::array<std::uint8_t, 4>{100, 100, 100, 255}));
    SDL_DestroyTexture(target);
}

// A target texture whose format the renderer lacks (ABGR on a renderer over
// an XRGB surface, as a window's is) reads back in the format standing in for
// it: the lit target keeps its red and blue in their places.
TEST(LightGridDraw, ATargetOfAFormatTheRendererLacksKeepsItsColours) {
    SDL_Surface* surface = SDL_CreateSurface(64, 48, SDL_PIXELFORMAT_XRGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 64, 48);
    ASSERT_NE(target, nullptr);
    SDL_SetRenderTarget(renderer, target);
    SDL_SetRenderDrawColor(renderer, 200, 100, 40, 255);
    SDL_RenderClear(renderer);
    LightGrid g;
    const LightView view{1000, 1000, 1, 64, 48};
    g.build(view, 0x808080, nullptr, 0, 0);
    g.drawGrid(renderer, view);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
    SDL_RenderTexture(renderer, target, nullptr, nullptr);
    SDL_FlushRenderer(renderer);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{32, 24}, std::pair{63, 47}}) {
        std::uint8_t r = 0, gr = 0, b = 0;
        ASSERT_TRUE(SDL_ReadSurfacePixel(surface, x, y, &r, &gr, &b, nullptr));
        EXPECT_NEAR(r, 100, 2) << x << "," << y;
        EXPECT_NEAR(gr, 50, 2) << x << "," << y;
        EXPECT_NEAR(b, 20, 2) << x << "," << y;
    }
    SDL_DestroyTexture(target);
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

} // namespace
} // namespace qorsdl
