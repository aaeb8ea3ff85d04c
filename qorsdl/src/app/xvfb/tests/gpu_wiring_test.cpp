// The application's hold on the shader set on the "gpu" renderer: what the
// sprite cache, the light grid and the effects are handed, as the settings
// say, and what goes before the renderer.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/fx/spell_looks.h"
#include "qorsdl/src/gpu/tests/xvfb/gpu_window.h"
#include "qorsdl/src/lighting/light_grid.h"

#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

struct GpuApp {
    testing::GpuWindow window{64, 64};
    qor::testdata::TempFolder folder{"qor-gpu-app"};
    App app;

    GpuApp() {
        const auto files = qor::testdata::imageBagOf({qor::testdata::drawSolidImage(8, 8, 0x7FFF, -4, -4)});
        app.process.imageBag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                                      folder.write("video.idx", files.index));
        app.process.renderer = window.renderer;
        app.process.sprites = std::make_unique<SpriteCache>(app.process.renderer, *app.process.imageBag);
        app.makeShaderSet();
    }
    ~GpuApp() {
        app.process.sprites.reset();
        app.releaseShaderSet();
        app.process.renderer = nullptr;
    }
};

TEST(AppShaderSet, HandedToTheCacheAndAsTheSettingsSay) {
    GpuApp g;
    App& app = g.app;
    ASSERT_NE(app.process.shaders, nullptr);
    ASSERT_NE(app.process.whiteTexture, nullptr);
    EXPECT_EQ(app.process.sprites->materialState, app.process.shaders->material);
    EXPECT_EQ(app.process.sprites->materialShader, app.process.shaders->materialSplit);
    EXPECT_EQ(app.process.sprites->tintState, app.process.shaders->pending);

    struct Case {
        bool bloom, perPixelLight, smoothEffects, hdSpellFx;
    };
    for (const Case c : {Case{true, true, true, true}, Case{false, false, false, false}, Case{true, false, true, false},
                         Case{false, true, false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.bloom << c.perPixelLight << c.smoothEffects << c.hdSpellFx);
        ProgramSettings s;
        s.bloom = c.bloom;
        s.perPixelLight = c.perPixelLight;
        s.smoothEffects = c.smoothEffects;
        s.hdSpellFx = c.hdSpellFx;
        applyProgramSettings(app.game, s);
        EXPECT_EQ(app.process.frameTargets != nullptr, c.bloom);
        LightGrid grid;
        app.process.handLightResources(grid);
        EXPECT_EQ(grid.perPixel(), c.perPixelLight);
        if (c.perPixelLight) {
            EXPECT_EQ(grid.lightState, app.process.shaders->fxLight);
            EXPECT_EQ(grid.whiteTexture, app.process.whiteTexture);
        }
        grid.lightState = nullptr;
        grid.whiteTexture = nullptr;
        EXPECT_EQ(smoothGlowAvailable(), c.smoothEffects);
        if (c.smoothEffects) {
            EXPECT_EQ(effectGpu().disc, app.process.shaders->fxDisc);
            EXPECT_EQ(effectGpu().glowLine, app.process.shaders->fxGlowline);
            EXPECT_EQ(effectGpu().texture, app.process.whiteTexture);
        }
        // The HD spell looks follow their own switch, whatever the smooth look.
        EXPECT_EQ(spellBarrierAvailable(), c.hdSpellFx);
        EXPECT_EQ(spellPuffAvailable(), c.hdSpellFx);
        if (c.hdSpellFx) {
            EXPECT_EQ(spellFxGpu().barrier, app.process.shaders->fxBarrier);
            EXPECT_EQ(spellFxGpu().ripple, app.process.shaders->fxRipple);
            EXPECT_EQ(spellFxGpu().texture, app.process.whiteTexture);
        }
        const ProgramSettings now = currentProgramSettings(app.process);
        EXPECT_TRUE(now.effectsAvailable);
        EXPECT_EQ(now.bloom, c.bloom);
        EXPECT_EQ(now.perPixelLight, c.perPixelLight);
        EXPECT_EQ(now.smoothEffects, c.smoothEffects);
        EXPECT_EQ(now.hdSpellFx, c.hdSpellFx);
    }

    // Gamma: a pass from 2 on, none at 1.
    app.process.gamma = 1;
    EXPECT_FALSE(app.process.gammaPassOn());
    app.process.gamma = 2;
    EXPECT_TRUE(app.process.gammaPassOn());

    app.releaseShaderSet();
    EXPECT_EQ(app.process.shaders, nullptr);
    EXPECT_EQ(app.process.frameTargets, nullptr);
    EXPECT_EQ(app.process.whiteTexture, nullptr);
    EXPECT_EQ(app.process.sprites->materialState, nullptr);
    EXPECT_FALSE(smoothShapesAvailable());
    EXPECT_FALSE(spellBarrierAvailable());
    EXPECT_FALSE(app.process.gammaPassOn());
}

TEST(AppShaderSet, BloomLayerAtAQuarterOfTheOutput) {
    GpuApp g;
    ASSERT_NE(g.app.process.shaders, nullptr);
    Bloom bloom(g.app.process.shaders->bloomBlur, g.app.process.shaders->bloomBright, 0.2f);
    struct Case {
        int w, h, qw, qh;
    };
    for (const Case c : {Case{64, 64, 16, 16}, Case{7, 64, 1, 16}, Case{63, 5, 15, 1}}) {
        ASSERT_TRUE(bloom.begin(g.app.process.renderer, c.w, c.h));
        EXPECT_EQ(bloom.quarterWidth(), c.qw);
        EXPECT_EQ(bloom.quarterHeight(), c.qh);
        EXPECT_NE(SDL_GetRenderTarget(g.app.process.renderer), nullptr);
        bloom.finish(g.app.process.renderer);
        EXPECT_EQ(SDL_GetRenderTarget(g.app.process.renderer), nullptr) << "the window again";
    }
    EXPECT_FALSE(bloom.begin(g.app.process.renderer, 0, 10));
    Bloom noBlur(nullptr, g.app.process.shaders->bloomBright, 0.2f);
    EXPECT_FALSE(noBlur.begin(g.app.process.renderer, 64, 64));
}

// A bright sprite through the bloom layer lights the pixels around it; a
// dark one does not (the bright pass keeps only colours above 0.78).
TEST(AppShaderSet, BloomSpreadsOnlyBrightGlow) {
    GpuApp g;
    ASSERT_NE(g.app.process.shaders, nullptr);
    SDL_Renderer* r = g.app.process.renderer;
    auto glowAround = [&](std::uint8_t level) {
        Bloom bloom(g.app.process.shaders->bloomBlur, g.app.process.shaders->bloomBright, 1.0f);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        const SDL_FRect spot{28, 28, 8, 8};
        EXPECT_TRUE(bloom.begin(r, 64, 64));
        bloom.drawGlowing(r, g.app.process.whiteTexture, nullptr, &spot, SDL_Color{level, level, level, 255}, 255);
        bloom.finish(r);
        return g.window.read({20, 31, 1, 1})[0];
    };
    EXPECT_GT(glowAround(255), 10);
    EXPECT_LE(glowAround(150), 1);
}

} // namespace
} // namespace qorsdl
