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

} // namespace
} // namespace qorsdl
