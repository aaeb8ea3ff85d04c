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

#include <cmath>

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

// The picture the editor's Map panel shows: the game's target as drawn at
// gamma 1, a copy through the gamma pass above it; the key's screenshot
// takes the copy.
TEST(AppShaderSet, TheMapPanelShowsTheGameThroughTheGammaPass) {
    GpuApp g;
    ASSERT_NE(g.app.process.shaders, nullptr);
    Process& p = g.app.process;
    SDL_Renderer* r = p.renderer;
    p.gameDir = g.folder.path();
    p.letterboxed = true;
    p.letterbox = {8, 8, 32, 24};
    const auto red = [r](SDL_Texture* texture) {
        SDL_SetRenderTarget(r, texture);
        SDL_Surface* s = SDL_RenderReadPixels(r, nullptr);
        SDL_SetRenderTarget(r, nullptr);
        Uint8 v = 0, g = 0, b = 0, a = 0;
        if (s)
            SDL_ReadSurfacePixel(s, 3, 3, &v, &g, &b, &a);
        SDL_DestroySurface(s);
        return static_cast<int>(v);
    };
    const auto drawGrey = [&] {
        p.beginGameTarget();
        ASSERT_NE(p.gameTarget, nullptr);
        ASSERT_EQ(SDL_GetRenderTarget(r), p.gameTarget);
        SDL_SetRenderDrawColor(r, 64, 64, 64, 255);
        SDL_RenderClear(r);
    };

    p.gamma = 1;
    drawGrey();
    p.presentGame(true);
    EXPECT_EQ(SDL_GetRenderTarget(r), nullptr) << "the window again, for the editor's frame";
    EXPECT_EQ(p.currentTarget, p.gameTarget);
    EXPECT_NEAR(red(p.currentTarget), 64, 1);

    p.gamma = 4;
    drawGrey();
    p.screenshotRequested = true;
    p.presentGame(true);
    ASSERT_NE(p.gammaTarget, nullptr);
    EXPECT_EQ(p.currentTarget, p.gammaTarget);
    const int raised = static_cast<int>(std::lround(std::pow(64 / 255.0, 1 / 1.5) * 255));
    EXPECT_NEAR(red(p.currentTarget), raised, 2);
    EXPECT_NEAR(red(p.gameTarget), 64, 1) << "the game's own target stays as drawn";
    SDL_Surface* shot = SDL_LoadBMP((g.folder.path() / "qor1.bmp").string().c_str());
    ASSERT_NE(shot, nullptr);
    Uint8 v = 0, gg = 0, b = 0, a = 0;
    SDL_ReadSurfacePixel(shot, 3, 3, &v, &gg, &b, &a);
    SDL_DestroySurface(shot);
    EXPECT_NEAR(v, raised, 2);
}

} // namespace
} // namespace qorsdl
