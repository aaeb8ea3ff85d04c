// The per-pixel light map drawn by the light shader against lightAt.
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gpu/tests/xvfb/gpu_window.h"
#include "qorsdl/src/lighting/light_grid.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qorsdl {
namespace {

using testing::GpuWindow;

TEST(GpuLightMap, MatchesLightAtPerPixel) {
    GpuWindow w(160, 120);
    auto shaders = GpuShaders::create(w.renderer);
    ASSERT_NE(shaders, nullptr);
    SDL_Renderer* r = w.renderer;
    SDL_Texture* white = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    const std::uint8_t px[4] = {255, 255, 255, 255};
    SDL_UpdateTexture(white, nullptr, px, 4);
    LightGrid grid;
    grid.lightState = shaders->fxLight;
    grid.whiteTexture = white;
    const LightView view{500, 400, 1.0f, 120, 90};
    std::vector<LightSource> sources(4);
    sources[0] = {470, 380, 40, 255, 200, 90};     // strong, all round
    sources[1] = {530, 420, 20, 90, 140, 255};     // weaker
    sources[2] = {500, 400, 12, 255, 255, 255, 1}; // an anti-light
    sources[3] = {455, 430, 25, 200, 255, 120};    // a cone towards +x
    sources[3].directional = 1;
    sources[3].direction = 0;
    sources[3].penumbra = 4096;
    grid.build(view, 30 | (30 << 8) | (40 << 16), sources.data(), sources.size(), 0);
    ASSERT_EQ(grid.lights.size(), 4u);

    // Over a white target the multiplied map reads back as the map itself.
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 120, 90);
    ASSERT_NE(target, nullptr);
    SDL_SetRenderTarget(r, target);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderClear(r);
    grid.drawLightMap(r, view);
    const auto got = w.read({0, 0, 120, 90});
    SDL_SetRenderTarget(r, nullptr);
    ASSERT_EQ(got.size(), 120u * 90u * 4u);
    int far = 0, edge = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const std::uint32_t want = grid.lightAt(440 + x + 0.5f, 355 + y + 0.5f);
            int worst = 0;
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(
                    worst, std::abs(int(got[std::size_t((y * 120 + x) * 4 + ch)]) - int((want >> (8 * ch)) & 0xFF)));
            // Each light is added in 8 bits: one step per light at most.
            if (worst > 4 && far++ < 5)
                ADD_FAILURE() << x << "," << y << " got " << int(got[std::size_t((y * 120 + x) * 4)]) << " "
                              << int(got[std::size_t((y * 120 + x) * 4 + 1)]) << " "
                              << int(got[std::size_t((y * 120 + x) * 4 + 2)]) << " want " << std::hex << want;
            else if (worst > 2)
                ++edge;
        }
    // Only pixels the cone's edge cuts may differ more.
    EXPECT_LT(far, 60);
    EXPECT_LT(edge, 120 * 90 / 10);
    // The ambient colour where no light reaches; no cells were lit.
    const std::uint32_t corner = grid.lightAt(2000, 2000);
    EXPECT_EQ(corner, 30u | (30u << 8) | (40u << 16));
    for (const LightGrid::Colour& c : grid.cells)
        ASSERT_EQ(c.r, 30.0f);
    SDL_DestroyTexture(target);
    SDL_DestroyTexture(white);
}

// lightAt in per-pixel mode: the exact sum of the lights, clamped after
// each, with cones lighting only inside their triangles.
TEST(GpuLightMap, PerPixelLightAtSumsTheLights) {
    GpuWindow w(64, 64);
    auto shaders = GpuShaders::create(w.renderer);
    ASSERT_NE(shaders, nullptr);
    SDL_Texture* white = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    LightGrid grid;
    grid.lightState = shaders->fxLight;
    grid.whiteTexture = white;
    const LightView view{0, 0, 1.0f, 400, 300};
    const std::uint32_t ambient = 10 | (20 << 8) | (30 << 16);
    grid.build(view, ambient, nullptr, 0, 0);
    EXPECT_EQ(grid.lightAt(0, 0), ambient);
    EXPECT_EQ(grid.lightAt(-150, 120), ambient);

    // Two strong lights saturate; an anti-light then takes from 255.
    LightSource strong{0, 0, 63, 255, 255, 255};
    LightSource anti{0, 0, 20, 255, 255, 255, 1};
    const LightSource three[] = {strong, strong, anti};
    grid.build(view, ambient, three, 3, 0);
    LightGrid::Colour c{10, 20, 30};
    addLight(c, grid.lights[0], 0);
    addLight(c, grid.lights[1], 0);
    EXPECT_EQ(c.r, 255.0f);
    addLight(c, grid.lights[2], 0);
    EXPECT_EQ(grid.lightAt(0, 0) & 0xFF, static_cast<std::uint32_t>(c.r));
    EXPECT_LT(grid.lightAt(0, 0) & 0xFF, 255u);
    // The cells hold only the ambient colour in this mode.
    for (const LightGrid::Colour& cell : grid.cells)
        EXPECT_EQ(cell.r, 10.0f);

    // A cone marked negative still lights, and only inside the cone.
    LightSource cone{0, 0, 30, 200, 100, 50, 1};
    cone.directional = 1;
    cone.direction = 0;   // along +x
    cone.penumbra = 2048; // about 11 degrees either side
    grid.build(view, ambient, &cone, 1, 0);
    ASSERT_EQ(grid.lights.size(), 1u);
    EXPECT_EQ(grid.lights[0].negative, 0);
    EXPECT_GT(grid.lightAt(30, 0) & 0xFF, 10u);
    EXPECT_EQ(grid.lightAt(-30, 0), ambient);
    EXPECT_EQ(grid.lightAt(30, 30), ambient);

    // No view, no light map.
    grid.drawLightMap(w.renderer, LightView{0, 0, 1, 0, 0});
    EXPECT_EQ(grid.lightMap, nullptr);
    SDL_DestroyTexture(white);
}

} // namespace
} // namespace qorsdl
