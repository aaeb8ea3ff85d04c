// The frame's passes: the visibility rule, which particles each pass draws,
// glows switched off, and the scene sprites handed to the map view.
#include "qorsdl/src/fx/tests/fx_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using fxtest::Canvas;
using fxtest::cornerCamera;
using fxtest::FxWorld;

class Sight : public MapSight {
public:
    bool sees = true;
    bool visibleAt(float, float) const override { return sees; }
    int drawableVisibility(const TypeArt*, std::uint32_t, int, DrawnSize, float, float, float) const override {
        return sees ? 1 : 0;
    }
    std::optional<std::array<std::uint8_t, 4>> cellAt(int, int) const override { return std::nullopt; }
    WallSpan wallSpan(int, int, std::uint8_t, bool) const override { return {}; }
    void drawShadow(SDL_Renderer*, const Camera&) const override {}
};

TEST(Visibility, WithFadeObjectsAnEffectLingersThirtyFramesOutOfSight) {
    for (const bool fade : {true, false}) {
        FxWorld w;
        Sight sight;
        Effects::Visibility state;
        w.fx.advance(nullptr, nullptr, 100);
        w.fx.beginFrame(&sight, true, fade);
        ASSERT_TRUE(w.fx.isShown(state, nullptr, 5, 5, 0));
        sight.sees = false;
        int shownFrames = 0;
        for (int t = 101; t <= 140; ++t) {
            w.fx.advance(nullptr, nullptr, t);
            shownFrames += w.fx.isShown(state, nullptr, 5, 5, 0);
        }
        EXPECT_EQ(shownFrames, fade ? 30 : 0) << fade;
    }
    FxWorld w;
    Sight sight;
    sight.sees = false;
    Effects::Visibility never;
    w.fx.beginFrame(&sight, true, true);
    EXPECT_FALSE(w.fx.isShown(never, nullptr, 0, 0, 0)) << "never seen, never shown";
}

struct Scene {
    FxWorld world;
    Canvas canvas{64, 64};
    Camera camera = cornerCamera(64, 64);
    Effects& fx = world.fx;
    Scene() { fx.advance(nullptr, nullptr, 10); }
    int drawn(bool glow, bool bloom, const MapSight* sight = nullptr) {
        canvas.clear();
        fx.draw(canvas.renderer, camera, sight, glow, !bloom, bloom);
        return canvas.litCount();
    }
};

TEST(DrawPass, OverlayParticlesDrawInBothPassesSortedOnesOnlyInBloomOnceDrawn) {
    Scene s;
    auto& loose = s.fx.addParticle(10, 10, 0, 50);
    loose.dotSize = 2;
    EXPECT_EQ(s.drawn(true, false), 4);
    EXPECT_EQ(s.drawn(true, true), 4);
    Sight blind;
    blind.sees = false;
    EXPECT_EQ(s.drawn(true, false, &blind), 0);

    Scene t;
    auto& sorted = t.fx.addParticle(30, 30, 0, 50);
    sorted.dotSize = 1;
    sorted.sceneSorted = 1;
    EXPECT_EQ(t.drawn(true, false), 0);
    EXPECT_EQ(t.drawn(true, true), 0) << "not drawn by the scene this frame";
    std::vector<MapView::SceneSprite> sprites;
    // The scene sprite's callback draws it and marks it for the bloom pass.
    fxtest::Sprites images(t.canvas.renderer);
    t.fx.sceneSprites(images.cache(), sprites);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].key, 30);
    EXPECT_EQ(sprites[0].fade, &t.fx.particles()[0].visibility);
    t.canvas.clear();
    sprites[0].draw(t.canvas.renderer, t.camera);
    EXPECT_EQ(t.canvas.litCount(), 1);
    EXPECT_EQ(t.drawn(true, true), 1);
}

TEST(DrawPass, GlowsOffLeaveTheDots) {
    Scene s;
    auto& p = s.fx.addParticle(20, 20, 0, 50);
    p.glowRadius = 6;
    p.glowAlpha = 255;
    p.glowColour = {255, 255, 255, 255};
    EXPECT_GT(s.drawn(true, false), 20);
    EXPECT_EQ(s.drawn(false, false), 0);
    p.dotSize = 1;
    EXPECT_EQ(s.drawn(false, false), 1);
}

TEST(DrawPass, SparksMadeAfterTheStepDrawWithoutALifetime) {
    Scene s;
    s.fx.sparkBurst("BlueSpark", 4, 1, 64, 20, 20, 10);
    ASSERT_EQ(s.fx.spriteParticles()[0].lifetime, 0);
    EXPECT_EQ(s.drawn(true, false), 1) << "four one-pixel dots on one point, no glow";
    // Stepped: a full life left gives size 3 and a glow.
    s.fx.advance(nullptr, nullptr, 11);
    s.fx.beginFrame(nullptr, true, true);
    EXPECT_GT(s.drawn(true, false), 5);
}

TEST(DrawPass, FixedSparksWithoutAFlickerFrameAreNotDrawn) {
    Scene s;
    const auto* d = s.fx.spriteDefinition("WhiteSpark");
    auto& p = s.fx.addSpriteParticle(*d, 30, 30, 10);
    p.fixed = 1;
    p.fixedDot = {Effects::Rgba{255, 0, 0, 255}, Effects::Rgba{0, 255, 0, 255}};
    EXPECT_EQ(s.drawn(false, false), 0);
    p.flickerFrame = 2;
    EXPECT_EQ(s.drawn(false, false), 4);
    EXPECT_EQ(s.canvas.at(30, 30) & 0xFFFFFF, 0x0000FFu);
}

TEST(DrawPass, BoomsBecomeImageSpritesAtTheirFrame) {
    Scene s;
    fxtest::Sprites images(s.canvas.renderer);
    AnchorTable drawables;
    drawables[8].x = 40;
    drawables[8].y = 44;
    s.fx.advance(&drawables, &images.cache(), 11);
    ASSERT_TRUE(s.fx.addBoom("FireBoom", 20, 30, 5, 11));
    ASSERT_TRUE(s.fx.addBoom("FireBoom", 0, 0, 0, 11));
    s.fx.booms()[1].followId = 8;
    s.fx.booms()[1].scale = 2;
    std::vector<MapView::SceneSprite> sprites;
    s.fx.sceneSprites(images.cache(), sprites);
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].key, 30);
    EXPECT_EQ(sprites[0].y, 25) << "lifted by its height";
    EXPECT_NE(sprites[0].image, nullptr);
    EXPECT_EQ(sprites[0].fade, &s.fx.booms()[0].visibility);
    EXPECT_EQ(sprites[1].worldX, 40);
    EXPECT_EQ(sprites[1].key, 47);
    EXPECT_EQ(sprites[1].scale, 2);
}

TEST(DrawPass, TheSmoothLookBatchesEveryMarkIntoThreeDraws) {
    Scene s;
    fxtest::GpuRecorder gpu(s.canvas.renderer);
    for (int i = 0; i < 50; ++i) {
        auto& p = s.fx.addParticle(i, i, 0, 50);
        p.dotSize = 1 + i % 3;
        p.glowRadius = 4;
        p.glowAlpha = 200;
    }
    s.fx.sparkBurst("YellowSpark", 30, 500, 25, 20, 20, 10);
    s.fx.draw(s.canvas.renderer, s.camera, nullptr, true, true, false);
    using G = fxtest::GpuRecorder;
    EXPECT_EQ(G::binds,
              (std::vector<GpuRenderState*>{G::state(2), nullptr, G::state(1), nullptr, G::state(0), nullptr}));
    G::binds.clear();
    s.fx.draw(s.canvas.renderer, s.camera, nullptr, false, true, false);
    EXPECT_EQ(G::binds, (std::vector<GpuRenderState*>{G::state(1), nullptr, G::state(0), nullptr})) << "no glows";
}

TEST(DrawPass, BeginFrameRecordsWholeFramesAndMarksTracksUnused) {
    Scene s;
    s.fx.beginFrame(nullptr, true, true);
    EXPECT_EQ(s.fx.useTrack(4), nullptr);
    s.fx.markSeen(4);
    EXPECT_EQ(s.fx.frame(), 10u);
}

} // namespace
} // namespace qorsdl
