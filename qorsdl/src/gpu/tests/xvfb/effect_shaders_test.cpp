// The effect shaders' formulas, drawn on the "gpu" renderer and read back:
// float shaders agree with the formula within 2 of 255.
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gpu/tests/xvfb/gpu_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qorsdl {
namespace {

using testing::GpuWindow;

TEST(GpuEffectShaders, FormulasHoldAtTheQuadsCentre) {
    GpuWindow w(64, 64);
    auto shaders = GpuShaders::create(w.renderer);
    ASSERT_NE(shaders, nullptr);
    const std::uint8_t colour[4] = {230, 120, 60, 255};
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 16; ++i)
        pixels.insert(pixels.end(), colour, colour + 4);
    SDL_Texture* t = testing::textureOf(w.renderer, pixels, 4, 4);
    const double c[3] = {230 / 255.0, 120 / 255.0, 60 / 255.0};
    struct Case {
        const char* name;
        GpuRenderState* state;
        std::vector<float> uniforms;
        std::function<double(int)> want; // 0..1 per channel at the centre, over black
    };
    const double k = std::clamp((std::max({c[0], c[1], c[2]}) - 0.78) / 0.22, 0.0, 1.0);
    const Case cases[] = {
        {"gamma", shaders->gamma, {0.5f, 0, 0, 0}, [&](int ch) { return std::pow(c[ch], 0.5); }},
        {"bloom_bright", shaders->bloomBright, {}, [&](int ch) { return c[ch] * k; }},
        {"fx_disc", shaders->fxDisc, {}, [&](int ch) { return c[ch]; }},
        {"pending",
         shaders->pending,
         {1, 0, 0, 0},
         [&](int ch) {
             const double luma = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
             const double tint[3] = {0.8, 0.87, 1.0};
             return std::min(1.0, tint[ch] * luma * 1.12);
         }},
        {"bloom_blur", shaders->bloomBlur, {0.05f, 0, 0, 0}, [&](int ch) { return c[ch]; }},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        ASSERT_NE(cs.state, nullptr);
        if (!cs.uniforms.empty())
            setRenderStateUniforms(cs.state, 0, cs.uniforms.data(), std::uint32_t(cs.uniforms.size() * 4));
        SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
        SDL_RenderClear(w.renderer);
        const SDL_FRect dst{0, 0, 32, 32};
        bindRenderState(w.renderer, cs.state);
        renderTexture(w.renderer, t, nullptr, &dst);
        bindRenderState(w.renderer, nullptr);
        const auto px = w.read({16, 16, 1, 1});
        ASSERT_EQ(px.size(), 4u);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(px[std::size_t(ch)], cs.want(ch) * 255, 2.0) << ch;
    }
    // fx_disc leaves the quad's corners out.
    SDL_RenderClear(w.renderer);
    const SDL_FRect dst{0, 0, 32, 32};
    bindRenderState(w.renderer, shaders->fxDisc);
    renderTexture(w.renderer, t, nullptr, &dst);
    bindRenderState(w.renderer, nullptr);
    EXPECT_EQ(w.read({1, 1, 1, 1})[0], 0);
    SDL_DestroyTexture(t);
}

} // namespace
} // namespace qorsdl
