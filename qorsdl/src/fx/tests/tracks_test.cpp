// Object tracks, trail segments and track marks, enchantment bubbles, orb
// rains and vortex orbs, and puffs.
#include "qorsdl/src/fx/circle_table.h"
#include "qorsdl/src/fx/tests/fx_fixture.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

using namespace qor::net;
using fxtest::event;
using fxtest::FxWorld;

std::uint16_t typeOf(const char* name) {
    static const auto types = fxtest::effectTypes();
    return static_cast<std::uint16_t>(types.find(name) - types.types.data() + 1);
}

const AnchorTable kNothing;

Anchor object(const char* type, float x, float y) {
    Anchor a;
    a.x = x;
    a.y = y;
    a.type = typeOf(type);
    a.visibleWhenInvisible = 1;
    return a;
}

TEST(PolarOffset, AnglesAndRadii) {
    struct Case {
        int angle, radius, dx, dy;
    } cases[] = {{64, 10, 0, 10}, {0, -3, -3, 0}, {128, 7, -7, 0}, {256 + 64, 10, 0, 10}, {192, 16, 0, -16}};
    for (const auto& c : cases) {
        const auto d = polarOffset(c.angle, c.radius);
        EXPECT_EQ(d[0], c.dx) << c.angle << " " << c.radius;
        EXPECT_EQ(d[1], c.dy) << c.angle << " " << c.radius;
    }
}

TEST(Tracks, FistsFallAndBounceMeteorsOnTheGroundStay) {
    AnchorTable drawables;
    drawables[5] = object("Fist", 100, 100);
    drawables[6] = object("Meteor", 200, 100);
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 9);
    FxDeltazSpellStart m;
    m.object = 5;
    m.value3 = 50;
    m.value4 = 0;
    m.value5 = 5;
    w.fx.push(event(10, m));
    EXPECT_EQ(w.fx.heightOverride(5, typeOf("Fist")), 50.0f) << "the pending height while queued";
    w.fx.advance(&drawables, nullptr, 10);
    const auto& fist = w.fx.tracks().at(5);
    std::vector<float> heights{fist.height};
    for (int t = 11; t <= 25; ++t) {
        w.fx.advance(&drawables, nullptr, t);
        heights.push_back(w.fx.tracks().at(5).height);
    }
    // Falling 0, 0.5, 1, ... a frame: 50 at the first upkeep already stepped by 0.
    EXPECT_FLOAT_EQ(heights[0], 50);
    EXPECT_FLOAT_EQ(heights[1], 49.5f);
    EXPECT_FLOAT_EQ(heights[2], 48.5f);
    EXPECT_FLOAT_EQ(heights[3], 47);
    const auto& t = w.fx.tracks().at(5);
    EXPECT_GE(t.height, 0);
    EXPECT_EQ(w.fx.tracks().at(6).height, 0) << "a meteor on the ground never moves";
    EXPECT_FALSE(w.fx.heightOverride(5, typeOf("Bear"))) << "only falling types";
    EXPECT_FALSE(w.fx.heightOverride(5, 0));
    EXPECT_EQ(w.fx.heightOverride(77, typeOf("Fist")), 0.0f) << "no track";
}

TEST(Tracks, FireballsShedSparksByDistanceAndRestartAfterAGap) {
    struct Case {
        float dx, dy;
        std::size_t sparks;
    } cases[] = {{20, 15, 5}, {6, 0, 0}, {7, 0, 1}, {1e6f, 0, 64}};
    for (const auto& c : cases) {
        AnchorTable drawables;
        drawables[5] = object("SmallFireball", 100, 100);
        FxWorld w;
        w.fx.advance(&drawables, nullptr, 10);
        drawables[5].x += c.dx;
        drawables[5].y += c.dy;
        w.fx.advance(&drawables, nullptr, 11);
        EXPECT_EQ(w.fx.spriteParticles().size(), c.sparks) << c.dx;
    }
    AnchorTable drawables;
    drawables[5] = object("SmallFireball", 100, 100);
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 10);
    w.fx.advance(nullptr, nullptr, 11); // missed a game frame
    drawables[5].x += 200;
    w.fx.advance(&drawables, nullptr, 12);
    EXPECT_TRUE(w.fx.spriteParticles().empty()) << "no sparks for the jump";
    drawables[5].state = 1;
    drawables[5].x += 70;
    w.fx.advance(&drawables, nullptr, 13);
    EXPECT_TRUE(w.fx.spriteParticles().empty()) << "sparks suppressed";
    w.fx.advance(&kNothing, nullptr, 14);
    EXPECT_TRUE(w.fx.tracks().empty()) << "gone with its object";
}

TEST(Tracks, ArrowsLayASegmentOnceFarEnoughAndSegmentsFade) {
    AnchorTable drawables;
    drawables[5] = object("Arrow", 100, 100);
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 10);
    std::vector<std::size_t> counts;
    for (int t = 11; t <= 14; ++t) {
        drawables[5].x += 10;
        w.fx.advance(&drawables, nullptr, t);
        counts.push_back(w.fx.trailSegments().size());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 1, 1, 2}));
    const auto& s = w.fx.trailSegments()[0];
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.x0, 100);
    EXPECT_EQ(s.x1, 120);
    EXPECT_EQ(s.endFrame, s.startFrame + 10);

    // At its start an arrow segment is white at alpha 128; hidden ones are not drawn.
    fxtest::Canvas canvas(256, 256);
    w.fx.trailSegments().resize(1);
    w.fx.advance(&drawables, nullptr, 12.0);
    w.fx.trailSegments()[0].startFrame = 12;
    w.fx.trailSegments()[0].endFrame = 22;
    w.fx.drawTrailSegments(canvas.renderer, fxtest::cornerCamera(256, 256));
    EXPECT_EQ(canvas.at(110, 68) & 0xFFFFFF, 0x808080u) << "255 at alpha 128 over black, 32 up";
    canvas.clear();
    w.fx.trailSegments()[0].shown = 0;
    w.fx.drawTrailSegments(canvas.renderer, fxtest::cornerCamera(256, 256));
    EXPECT_EQ(canvas.litCount(), 0);
}

TEST(Tracks, RectanglesAndSparksFromPositionsOffAnyMap) {
    fxtest::Canvas canvas(64, 64);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SDL_SetRenderDrawColor(canvas.renderer, 255, 255, 255, 255);
    const Camera camera = fxtest::cornerCamera(64, 64);
    fillRect(canvas.renderer, camera, nan, 10, 4, 4);
    fillRect(canvas.renderer, camera, 10, 10, 1e30f, 4);
    fillRect(canvas.renderer, camera, 10, std::numeric_limits<float>::infinity(), 4, 4);
    EXPECT_EQ(canvas.litCount(), 0);
    fillRect(canvas.renderer, camera, 10, 10, 4, 4);
    EXPECT_EQ(canvas.litCount(), 16);

    // A missile far off any map still sheds its sparks at a position that fits.
    AnchorTable drawables;
    drawables[5] = object("Missile", 3e9f, nan);
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 10);
    drawables[5].x = -3e9f;
    w.fx.advance(&drawables, nullptr, 11);
    ASSERT_FALSE(w.fx.spriteParticles().empty());
    for (const auto& p : w.fx.spriteParticles()) {
        EXPECT_LE(std::abs(p.x >> 12), 500000);
        EXPECT_EQ(p.y, 0);
    }
    for (const auto& t : w.fx.trailSegments())
        EXPECT_TRUE(std::isfinite(t.x0) && std::isfinite(t.y1));
}

TEST(Tracks, MagicOrbsGetALightAndASize) {
    AnchorTable drawables;
    drawables[5] = object("Missile", 100, 100);
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 10);
    const auto light = w.fx.objectLight(5);
    ASSERT_TRUE(light);
    EXPECT_EQ(light->x, 100);
    EXPECT_EQ(light->red, 255);
    EXPECT_EQ(light->blue, 50);
    EXPECT_FALSE(w.fx.objectLight(6));
    const int size = w.fx.tracks().at(5).size;
    EXPECT_GE(size, 1);
    EXPECT_LE(size, 4);
    // Drawn only when the map view used the track this frame; without glows a square.
    fxtest::Canvas canvas(256, 256);
    w.fx.beginFrame(nullptr, false, true);
    w.fx.drawTrackMarks(canvas.renderer, fxtest::cornerCamera(256, 256), nullptr);
    EXPECT_EQ(canvas.litCount(), 0);
    w.fx.markSeen(5);
    w.fx.drawTrackMarks(canvas.renderer, fxtest::cornerCamera(256, 256), nullptr);
    EXPECT_EQ(canvas.litCount(), size * size);
}

TEST(Tracks, ManaBombChargeRingsOnOddEarlyFrames) {
    AnchorTable drawables;
    drawables[5] = object("ManaBombCharge", 1000, 1000);
    FxWorld w;
    const qor::things::GameData data("ManaBombOutRadius = 160\n");
    w.fx.refreshManaBombRadius(&data, 0);
    w.fx.advance(&drawables, nullptr, 1);
    for (auto& t : w.fx.tracks())
        t.second.startFrame = 0;
    std::vector<std::size_t> orbs;
    for (int t = 2; t <= 12; ++t) {
        w.fx.orbs().clear();
        w.fx.advance(&drawables, nullptr, t);
        orbs.push_back(w.fx.orbs().size());
    }
    // Frame 7: angles 7, 58, 109, 160, 211, both ways: ten orbs; none on even frames or from frame 10.
    EXPECT_EQ(orbs, (std::vector<std::size_t>{0, 10, 0, 10, 0, 10, 0, 10, 0, 0, 0}));
}

TEST(Bubbles, HasteAndRunByMovement) {
    struct Case {
        std::uint32_t enchantments;
        bool moves;
        std::size_t bubbles;
    } cases[] = {{1u << 9, false, 0}, {1u << 9, true, 4},   {1u << 8, false, 2}, {1u << 8, true, 4},
                 {1u << 4, false, 2}, {1u << 21, false, 1}, {0, true, 0}};
    for (const auto& c : cases) {
        AnchorTable drawables;
        drawables[5] = object("Bear", 100, 100);
        drawables[5].enchantments = c.enchantments;
        FxWorld w;
        w.fx.advance(&drawables, nullptr, 11);
        if (c.moves)
            drawables[5].x += 3;
        w.fx.advance(&drawables, nullptr, 12); // heights hold on frames divisible by 4
        std::size_t made = 0;
        for (const auto& b : w.fx.bubbles())
            made += b.visibility.lastSeen == 12 ? 1 : 0;
        EXPECT_EQ(made, c.bubbles) << c.enchantments << " " << c.moves;
    }
    // Unseen creatures leave nothing.
    AnchorTable drawables;
    drawables[5] = object("Bear", 100, 100);
    drawables[5].enchantments = 1u << 8;
    drawables[5].visibleWhenInvisible = 0;
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 10);
    EXPECT_TRUE(w.fx.bubbles().empty());
}

TEST(Bubbles, PulseShrinkAndDie) {
    FxWorld w;
    // Frame 4, period 3: frame 5 after three game frames, then shrinking.
    w.fx.addBubble(2, 0, 0, 1, 4, 3, 0, 50, 1);
    for (std::uint32_t d = 1; d <= 3; ++d)
        w.fx.updateBubbles(d);
    EXPECT_EQ(w.fx.bubbles()[0].frame, 5);
    EXPECT_EQ(w.fx.bubbles()[0].state, 2);
    // A sinking bubble at height 2 is gone on its first moving frame.
    FxWorld sink;
    sink.fx.addBubble(7, 0, 0, 2, 1, 3, -5, 50, 1);
    sink.fx.updateBubbles(4); // a holding frame
    EXPECT_EQ(sink.fx.bubbles().size(), 1u);
    sink.fx.updateBubbles(5);
    EXPECT_TRUE(sink.fx.bubbles().empty());
    // One that reaches its end frame at frame 0 goes at once.
    FxWorld end;
    end.fx.addBubble(0, 0, 0, 5, 0, 3, 0, 2, 1);
    end.fx.updateBubbles(3);
    EXPECT_TRUE(end.fx.bubbles().empty());
}

TEST(Rains, VortexOrbsSpiralInAndRainOrbsLand) {
    AnchorTable drawables;
    drawables[5] = object("VortexSource", 1000, 1000);
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 10);
    ASSERT_EQ(w.fx.vortexOrbs().size(), 1u);
    EXPECT_EQ(w.fx.vortexOrbs()[0].radius, 50);
    EXPECT_EQ(w.fx.vortexOrbs()[0].count, 1) << "made and stepped in the same game frame";
    // Without a view (width 0) orbs are kept wherever they are; radius 50 up to
    // count 3, 49 from count 4 (round(0.5) is 1).
    std::vector<int> radii;
    for (int t = 11; t <= 13; ++t) {
        w.fx.advance(&kNothing, nullptr, t);
        radii.push_back(w.fx.vortexOrbs()[0].radius);
    }
    EXPECT_EQ(radii, (std::vector<int>{50, 50, 49}));
    for (int t = 14; t <= 9 + 395; ++t)
        w.fx.advance(&kNothing, nullptr, t);
    EXPECT_EQ(w.fx.vortexOrbs().size(), 1u);
    w.fx.advance(&kNothing, nullptr, 9 + 396);
    EXPECT_TRUE(w.fx.vortexOrbs().empty()) << "gone at count 396";

    // A view rectangle drops the orbs outside it.
    FxWorld viewed;
    viewed.fx.setViewRect(0, 0, 500, 500);
    viewed.fx.advance(&drawables, nullptr, 10);
    viewed.fx.advance(&kNothing, nullptr, 11);
    EXPECT_TRUE(viewed.fx.vortexOrbs().empty());

    // A rain orb 100 below the top with fall -10 lands on the eleventh step.
    AnchorTable rain;
    rain[6] = object("LevelUp", 1000, 1000);
    FxWorld r;
    r.fx.setViewRect(0, 900, 2000, 2000);
    r.fx.advance(&rain, nullptr, 10);
    ASSERT_EQ(r.fx.rainOrbs().size(), 2u);
    r.fx.advance(&kNothing, nullptr, 11);
    // Pin the first orb's numbers and follow it.
    auto& orb = const_cast<Effects::RainOrb&>(r.fx.rainOrbs()[0]);
    orb.height = orb.previousHeight = 100;
    orb.fall = -10;
    const_cast<std::vector<Effects::RainOrb>&>(r.fx.rainOrbs()).resize(1);
    r.fx.orbs().clear();
    int steps = 0;
    while (!r.fx.rainOrbs().empty() && steps < 20) {
        ++steps;
        r.fx.updateOrbRains(100);
    }
    EXPECT_EQ(steps, 11);
    ASSERT_EQ(r.fx.orbs().size(), 1u) << "it bursts outward as a move orb";
    EXPECT_EQ(r.fx.orbs()[0].shrinkPeriod, 1);
}

TEST(Rains, CloudsPuffGreenBoomsOnOddFramesWithoutThePuffShader) {
    AnchorTable drawables;
    drawables[5] = object("ToxicCloud", 1000, 1000);
    FxWorld w;
    w.fx.advance(&drawables, nullptr, 10);
    EXPECT_EQ(w.fx.booms().size(), 0u);
    w.fx.advance(&drawables, nullptr, 11);
    ASSERT_EQ(w.fx.booms().size(), 1u);
    EXPECT_TRUE(w.fx.booms()[0].prunable);
    EXPECT_GE(w.fx.booms()[0].rise, 1);
    w.fx.advance(&drawables, nullptr, 12);
    EXPECT_EQ(w.fx.booms().size(), 1u);
}

TEST(Rains, CloudsAreShaderPuffsWithTheHdSpellLooks) {
    fxtest::Canvas canvas(128, 128);
    AnchorTable drawables;
    drawables[5] = object("ToxicCloud", 1000, 1000);
    FxWorld w;
    fxtest::SpellGpuRecorder spell(canvas.renderer);
    w.fx.advance(&drawables, nullptr, 10);
    EXPECT_EQ(w.fx.puffs().size(), 2u) << "two a frame, odd or even";
    w.fx.advance(&drawables, nullptr, 11);
    EXPECT_EQ(w.fx.puffs().size(), 4u);
    EXPECT_TRUE(w.fx.booms().empty());
    for (const auto& p : w.fx.puffs())
        EXPECT_LE(std::hypot(p.x - 1000, p.y - 1000), 75 * 0.85 + 1);
    // Drawn through the spell looks' puff state.
    fxtest::GpuRecorder::binds.clear();
    w.fx.drawPuffs(canvas.renderer, Camera{1000, 1000, 1, 128, 128}, 0);
    ASSERT_FALSE(fxtest::GpuRecorder::binds.empty());
    EXPECT_EQ(fxtest::GpuRecorder::binds[0], fxtest::GpuRecorder::state(5));
}

TEST(Puffs, SmokeSlowsAndGrowsAndDrawsOnlyThroughThePuffShader) {
    fxtest::Canvas canvas(128, 128);
    FxWorld w;
    w.fx.addSmokeBurst(64, 64, 10);
    ASSERT_EQ(w.fx.puffs().size(), 16u);
    const float vx = w.fx.puffs()[0].vx, size = w.fx.puffs()[0].size;
    w.fx.updatePuffs(11);
    w.fx.updatePuffs(12);
    EXPECT_NEAR(w.fx.puffs()[0].vx, vx * 0.93f * 0.93f, 1e-5);
    EXPECT_NEAR(w.fx.puffs()[0].size, size + 0.5f + 0.485f, 1e-4);
    w.fx.advance(nullptr, nullptr, 15);
    w.fx.drawPuffs(canvas.renderer, fxtest::cornerCamera(128, 128), 0);
    EXPECT_EQ(canvas.litCount(), 0) << "no puff shader: nothing";
    {
        fxtest::GpuRecorder gpu(canvas.renderer);
        w.fx.drawPuffs(canvas.renderer, fxtest::cornerCamera(128, 128), 0);
        EXPECT_EQ(fxtest::GpuRecorder::binds.size(), 32u) << "bound and reset for each puff";
    }
    w.fx.addCloudPuff(10, 10, 35, 10);
    EXPECT_GE(w.fx.puffs().back().size, 8);
    EXPECT_LE(w.fx.puffs().back().size, 13);
    EXPECT_EQ(w.fx.puffs().back().seed, 16u);
    w.fx.updatePuffs(45);
    EXPECT_TRUE(w.fx.puffs().empty());
}

} // namespace
} // namespace qorsdl
