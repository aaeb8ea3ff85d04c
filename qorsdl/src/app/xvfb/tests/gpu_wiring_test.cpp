// The application's hold on the shader set on the "gpu" renderer: what the
// sprite cache, the light grid and the effects are handed, as the settings
// say, and what goes before the renderer.
#include "qorsdl/src/app/app.h"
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
        app.imageBag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                              folder.write("video.idx", files.index));
        app.renderer = window.renderer;
        app.sprites = std::make_unique<SpriteCache>(app.renderer, *app.imageBag);
        app.makeShaderSet();
    }
    ~GpuApp() {
        app.sprites.reset();
        app.releaseShaderSet();
        app.renderer = nullptr;
    }
};

TEST(AppShaderSet, HandedToTheCacheAndAsTheSettingsSay) {
    GpuApp g;
    App& app = g.app;
    ASSERT_NE(app.shaders, nullptr);
    ASSERT_NE(app.whiteTexture, nullptr);
    EXPECT_EQ(app.sprites->materialState, app.shaders->material);
    EXPECT_EQ(app.sprites->materialShader, app.shaders->materialSplit);
    EXPECT_EQ(app.sprites->tintState, app.shaders->pending);

    struct Case {
        bool bloom, perPixelLight, smoothEffects;
    };
    for (const Case c :
         {Case{true, true, true}, Case{false, false, false}, Case{true, false, true}, Case{false, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.bloom << c.perPixelLight << c.smoothEffects);
        ProgramSettings s;
        s.bloom = c.bloom;
        s.perPixelLight = c.perPixelLight;
        s.smoothEffects = c.smoothEffects;
        applyProgramSettings(app, s);
        EXPECT_EQ(app.frameTargets != nullptr, c.bloom);
        LightGrid grid;
        app.handLightResources(grid);
        EXPECT_EQ(grid.perPixel(), c.perPixelLight);
        if (c.perPixelLight) {
            EXPECT_EQ(grid.lightState, app.shaders->fxLight);
            EXPECT_EQ(grid.whiteTexture, app.whiteTexture);
        }
        grid.lightState = nullptr;
        grid.whiteTexture = nullptr;
        EXPECT_EQ(smoothGlowAvailable(), c.smoothEffects);
        if (c.smoothEffects) {
            EXPECT_EQ(effectGpu().disc, app.shaders->fxDisc);
            EXPECT_EQ(effectGpu().glowLine, app.shaders->fxGlowline);
            EXPECT_EQ(effectGpu().texture, app.whiteTexture);
        }
        const ProgramSettings now = currentProgramSettings(app);
        EXPECT_TRUE(now.effectsAvailable);
        EXPECT_EQ(now.bloom, c.bloom);
        EXPECT_EQ(now.perPixelLight, c.perPixelLight);
        EXPECT_EQ(now.smoothEffects, c.smoothEffects);
    }

    // Gamma: a pass from 2 on, none at 1.
    app.gamma = 1;
    EXPECT_FALSE(app.gammaPassOn());
    app.gamma = 2;
    EXPECT_TRUE(app.gammaPassOn());

    app.releaseShaderSet();
    EXPECT_EQ(app.shaders, nullptr);
    EXPECT_EQ(app.frameTargets, nullptr);
    EXPECT_EQ(app.whiteTexture, nullptr);
    EXPECT_EQ(app.sprites->materialState, nullptr);
    EXPECT_FALSE(smoothShapesAvailable());
    EXPECT_FALSE(app.gammaPassOn());
}

TEST(AppShaderSet, BloomLayerAtAQuarterOfTheOutput) {
    GpuApp g;
    ASSERT_NE(g.app.shaders, nullptr);
    Bloom bloom(g.app.shaders->bloomBlur, g.app.shaders->bloomBright, 0.2f);
    struct Case {
        int w, h, qw, qh;
    };
    for (const Case c : {Case{64, 64, 16, 16}, Case{7, 64, 1, 16}, Case{63, 5, 15, 1}}) {
        ASSERT_TRUE(bloom.begin(g.app.renderer, c.w, c.h));
        EXPECT_EQ(bloom.quarterWidth(), c.qw);
        EXPECT_EQ(bloom.quarterHeight(), c.qh);
        EXPECT_NE(SDL_GetRenderTarget(g.app.renderer), nullptr);
        bloom.finish(g.app.renderer);
        EXPECT_EQ(SDL_GetRenderTarget(g.app.renderer), nullptr) << "the window again";
    }
    EXPECT_FALSE(bloom.begin(g.app.renderer, 0, 10));
    Bloom noBlur(nullptr, g.app.shaders->bloomBright, 0.2f);
    EXPECT_FALSE(noBlur.begin(g.app.renderer, 64, 64));
}

// A bright sprite through the bloom layer lights the pixels around it; a
// dark one does not (the bright pass keeps only colours above 0.78).
TEST(AppShaderSet, BloomSpreadsOnlyBrightGlow) {
    GpuApp g;
    ASSERT_NE(g.app.shaders, nullptr);
    SDL_Renderer* r = g.app.renderer;
    auto glowAround = [&](std::uint8_t level) {
        Bloom bloom(g.app.shaders->bloomBlur, g.app.shaders->bloomBright, 1.0f);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        const SDL_FRect spot{28, 28, 8, 8};
        EXPECT_TRUE(bloom.begin(r, 64, 64));
        bloom.drawGlowing(r, g.app.whiteTexture, nullptr, &spot, SDL_Color{level, level, level, 255}, 255);
        bloom.finish(r);
        return g.window.read({20, 31, 1, 1})[0];
    };
    EXPECT_GT(glowAround(255), 10);
    EXPECT_LE(glowAround(150), 1);
}

} // namespace
} // namespace qorsdl
