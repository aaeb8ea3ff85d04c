// What the host's effect messages make, with the bounds on what one message
// can make, and the particles' cap and motion.
#include "qorsdl/src/fx/tests/fx_fixture.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

using namespace qor::net;
using fxtest::event;
using fxtest::FxWorld;

// Applies one message at frame 10.
template <typename M>
void apply(Effects& fx, const M& m, const AnchorTable* drawables = nullptr) {
    fx.advance(drawables, nullptr, 9);
    fx.push(event(10, m));
    fx.advance(drawables, nullptr, 10);
}

FxShield shieldOn(std::uint16_t id, std::uint8_t side) {
    FxShield m;
    m.object = id;
    m.shield = side;
    return m;
}

TEST(Dispatch, ShieldsFollowTheirObjectOncePerObject) {
    AnchorTable drawables;
    drawables[5].x = 100.7f;
    drawables[5].y = 200.2f;
    struct Case {
        std::uint8_t side;
        std::size_t booms;
    } cases[] = {{7, 1}, {1, 1}, {4, 0}, {9, 0}, {0, 0} /* no art for that side */};
    for (const auto& c : cases) {
        FxWorld w;
        apply(w.fx, shieldOn(5, c.side), &drawables);
        EXPECT_EQ(w.fx.booms().size(), c.booms) << int(c.side);
        if (c.booms) {
            EXPECT_EQ(w.fx.booms()[0].followId, 5);
            EXPECT_FLOAT_EQ(w.fx.booms()[0].x, 100.7f);
            EXPECT_FLOAT_EQ(w.fx.booms()[0].y, 203.2f) << "then following, 3 below";
        }
    }
    FxWorld w;
    apply(w.fx, shieldOn(5, 7), &drawables);
    w.fx.push(event(11, shieldOn(5, 1)));
    w.fx.push(event(11, shieldOn(6, 7))); // unknown object
    w.fx.advance(&drawables, nullptr, 11);
    EXPECT_EQ(w.fx.booms().size(), 1u);
    FxWorld none;
    apply(none.fx, shieldOn(5, 7));
    EXPECT_TRUE(none.fx.booms().empty()) << "without a drawables table";
}

TEST(Dispatch, SparkExplosionScaleIsBoundedAndSane) {
    FxSparkExplosion m;
    m.x = 300;
    m.y = 300;
    m.size = 200;
    struct Case {
        std::optional<float> scale;
        std::size_t sparks;
        float boomScale;
    } cases[] = {
        {std::nullopt, 200 * 180 / 255 + 10, 1},
        {1.0f, 200 * 180 / 255 + 10, 1},
        {0.5f, 100 * 180 / 255 + 10, 0.5f},
        {std::numeric_limits<float>::quiet_NaN(), 10, 0},
        {-3.0f, 10, 0},
        {1e30f, 4096 * 180 / 255 + 10, 1e30f},
    };
    for (const auto& c : cases) {
        FxWorld w;
        w.fx.setExplosionScale([&](float x, float y, std::optional<int> strength) -> std::optional<float> {
            EXPECT_EQ(x, 300);
            EXPECT_EQ(y, 300);
            EXPECT_EQ(strength, 200);
            return c.scale;
        });
        apply(w.fx, m);
        EXPECT_EQ(w.fx.spriteParticles().size(), c.sparks);
        ASSERT_EQ(w.fx.booms().size(), 1u);
        EXPECT_EQ(w.fx.booms()[0].art->name, "FireBoom");
        EXPECT_EQ(w.fx.booms()[0].scale, c.boomScale);
    }
}

TEST(Dispatch, DeathRayMarksEveryTwoPixelsUpToItsCap) {
    struct Case {
        std::uint16_t x1, y1, x2, y2;
        std::size_t count;
    } cases[] = {{50, 50, 50, 50, 1}, {0, 0, 10, 0, 6}, {0, 0, 65535, 65535, Effects::kMaxDeathRaySparks}};
    for (const auto& c : cases) {
        FxWorld w;
        FxDeathRay m;
        m.x1 = c.x1, m.y1 = c.y1, m.x2 = c.x2, m.y2 = c.y2;
        w.fx.advance(nullptr, nullptr, 9);
        w.fx.dispatch(event(10, m), 10);
        ASSERT_EQ(w.fx.spriteParticles().size(), c.count);
        EXPECT_EQ(w.fx.spriteParticles()[0].x, c.x1 * 4096);
    }
    FxWorld w;
    FxDeathRay m;
    m.x1 = 0, m.y1 = 0, m.x2 = 10, m.y2 = 0;
    w.fx.dispatch(event(10, m), 10);
    std::vector<int> xs;
    for (const auto& p : w.fx.spriteParticles())
        xs.push_back(p.x / 4096);
    EXPECT_EQ(xs, (std::vector<int>{0, 1, 3, 5, 7, 9}));
}

TEST(Dispatch, ManaBombCancelWithNoRadiusPutsAllOnTheCentre) {
    FxWorld w;
    FxManaBombCancel m;
    m.x = 77;
    m.y = 88;
    w.fx.dispatch(event(10, m), 10);
    ASSERT_EQ(w.fx.spriteParticles().size(), 150u);
    for (const auto& p : w.fx.spriteParticles()) {
        EXPECT_EQ(p.x, 77 * 4096);
        EXPECT_EQ(p.y, 88 * 4096);
        EXPECT_GE(p.end, 40u);
        EXPECT_LE(p.end, 50u);
    }
}

TEST(Dispatch, ManaBombCancelSpreadsWithinTheGameDataRadius) {
    FxWorld w;
    const qor::things::GameData data("ManaBombOutRadius = 150.9\n");
    w.fx.refreshManaBombRadius(&data, 0);
    EXPECT_EQ(w.fx.manaBombRadius(), 150);
    const qor::things::GameData nonsense("ManaBombOutRadius = -7\n");
    w.fx.refreshManaBombRadius(&nonsense, 0);
    EXPECT_EQ(w.fx.manaBombRadius(), 0) << "no negative radius";
    w.fx.refreshManaBombRadius(&data, 0x800);
    EXPECT_EQ(w.fx.manaBombRadius(), 150);
    FxManaBombCancel m;
    m.x = 1000;
    m.y = 1000;
    w.fx.dispatch(event(10, m), 10);
    ASSERT_EQ(w.fx.spriteParticles().size(), 150u);
    int farthest = 0;
    for (const auto& p : w.fx.spriteParticles()) {
        const double dx = p.x / 4096 - 1000, dy = p.y / 4096 - 1000;
        farthest = std::max(farthest, static_cast<int>(std::sqrt(dx * dx + dy * dy)));
    }
    EXPECT_LE(farthest, 155) << "the rounded circle table reaches a little beyond 16";
    EXPECT_GE(farthest, 100);
}

TEST(Dispatch, BurstsAndBoomsByMessage) {
    struct Case {
        qor::net::FxMessage message;
        std::size_t sparks, booms;
    };
    FxBlueSparks blue;
    FxYellowSparks yellow;
    FxRicochet ricochet;
    FxSmokeBlast smoke; // no "Smoke" or "Puff" types here
    FxTeleport teleport;
    FxVampirism vampirism;
    vampirism.amount = 40;
    GauntletWarpExplosion warp;
    warp.value = 255;
    FxWhiteFlash flash;
    FxMagic magic;
    FxLightning lightning;
    const Case cases[] = {
        {blue, 50, 0},     {yellow, 25, 0}, {ricochet, 5, 0}, {smoke, 0, 0}, {teleport, 0, 0},
        {vampirism, 0, 0}, {warp, 190, 1},  {flash, 0, 0},    {magic, 0, 0}, {lightning, 0, 0},
    };
    for (const auto& c : cases) {
        FxWorld w;
        w.fx.advance(nullptr, nullptr, 9);
        w.fx.push({10, c.message});
        w.fx.advance(nullptr, nullptr, 10);
        EXPECT_EQ(w.fx.spriteParticles().size(), c.sparks) << c.message.index();
        EXPECT_EQ(w.fx.booms().size(), c.booms) << c.message.index();
        EXPECT_EQ(w.fx.flashOn(10), c.message.index() == 30);
    }
}

// A level-up pauses a solo game, and its clock stands on the flash's frame
// for seconds: the white picture still lasts one game frame of real time.
TEST(Dispatch, WhiteFlashLastsOneGameFrameOfRealTime) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    w.fx.push({10, FxWhiteFlash{}});
    w.fx.advance(nullptr, nullptr, 10);
    EXPECT_FALSE(w.fx.takeFlash(9, 5000)) << "not before its frame";
    EXPECT_TRUE(w.fx.takeFlash(10, 5000));
    EXPECT_TRUE(w.fx.takeFlash(10, 5020));
    EXPECT_FALSE(w.fx.takeFlash(10, 5040)) << "the clock stood still, the flash did not";
    EXPECT_FALSE(w.fx.takeFlash(10, 8000));
    // The next flash is white again, for its own moment.
    w.fx.push({11, FxWhiteFlash{}});
    w.fx.advance(nullptr, nullptr, 11);
    EXPECT_TRUE(w.fx.takeFlash(11, 9000));
    EXPECT_FALSE(w.fx.takeFlash(11, 9100));
}

TEST(Dispatch, SparkBurstDrawsAsWritten) {
    FxWorld w;
    w.fx.sparkBurst("BlueSpark", 3, 1, 64, 0, 0, 5);
    for (const auto& p : w.fx.spriteParticles()) {
        EXPECT_EQ(p.speed, 1);
        EXPECT_EQ(p.end, 69u);
    }
    w.fx.sparkSpray("GreenSpark", 0, 0, 0, 5);
    EXPECT_EQ(w.fx.spriteParticles().size(), 3u + 10);
    w.fx.sparkBurst("NotASpark", 3, 10, 10, 0, 0, 5);
    w.fx.sparkBurst("Nothing", 3, 10, 10, 0, 0, 5);
    EXPECT_EQ(w.fx.spriteParticles().size(), 13u);
    const std::size_t looked = w.fx.definitionLookups();
    EXPECT_EQ(w.fx.spriteDefinition("Nothing"), nullptr);
    EXPECT_EQ(w.fx.definitionLookups(), looked) << "a missing name is looked up once";
    const auto* violet = w.fx.spriteDefinition("VioletSpark");
    ASSERT_NE(violet, nullptr);
    EXPECT_EQ(violet->head, (Effects::Rgba{255, 200, 255, 255}));
    EXPECT_EQ(violet->tail, (Effects::Rgba{255, 0, 255, 255}));
}

TEST(Particles, TheCapDropsTheOldestInOrder) {
    FxWorld w;
    for (int i = 0; i < 20001; ++i)
        w.fx.addParticle(i % 30000, 0, 0, 5);
    const auto& list = w.fx.particles();
    ASSERT_EQ(list.size(), Effects::kMaxParticles);
    EXPECT_EQ(list[0].x, 1 * 65536);
    EXPECT_EQ(list[list.size() - 1].x, (20000 % 30000) * 65536);
    // A burst of the largest count the wire carries stays within the cap.
    AnchorTable drawables;
    drawables[3].x = 10;
    drawables[3].y = 10;
    FxParticleFx m;
    m.value1 = 1;
    m.value2 = 65535;
    m.object = 3;
    w.fx.advance(&drawables, nullptr, 1);
    w.fx.particleBurst(event(1, m));
    EXPECT_EQ(list.size(), Effects::kMaxParticles);
    EXPECT_EQ(list[0].kind, 1);
    EXPECT_EQ(list[0].dotSize, 2);
}

// A burst over an object's picture starts at the picture's own corner: the
// sprite's place moved by the image's offsets (the fixture's images stand
// 2 up and 2 left of their point), one dot for each of its 16 pixels.
TEST(Particles, ABurstOverAPictureStartsAtItsCorner) {
    fxtest::Canvas canvas(16, 16);
    fxtest::Sprites sprites(canvas.renderer);
    FxWorld w;
    AnchorTable drawables;
    Anchor& a = drawables[3];
    a.x = 102;
    a.y = 202;
    a.left = 100;
    a.top = 200;
    a.image = 0;
    a.hasImage = 1;
    FxParticleFx m;
    m.value1 = 4; // dots that rise from each pixel
    m.value2 = 16;
    m.object = 3;
    w.fx.advance(&drawables, &sprites.cache(), 9);
    w.fx.push(event(10, m));
    w.fx.advance(&drawables, &sprites.cache(), 10);
    const auto& list = w.fx.particles();
    ASSERT_EQ(list.size(), 16u);
    int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& p = list[i];
        left = std::min<int>(left, static_cast<int>(p.centreX));
        right = std::max<int>(right, static_cast<int>(p.centreX));
        top = std::min<int>(top, static_cast<int>(p.centreY));
        bottom = std::max<int>(bottom, static_cast<int>(p.centreY));
    }
    EXPECT_EQ(left, 98);
    EXPECT_EQ(right, 101);
    EXPECT_EQ(top, 198);
    EXPECT_EQ(bottom, 201);
}

// A rising dot (kind 1) that follows a drawable keeps the drawable's last
// place: a spark that follows it later moves only by the last frame's step.
TEST(Particles, ALaterFollowerMovesByTheLastStepOnly) {
    FxWorld w;
    AnchorTable drawables;
    drawables[3].x = 10;
    drawables[3].y = 10;
    Effects::Particle& dot = w.fx.addParticle(10, 10, 0, 100);
    dot.kind = 1;
    dot.followId = 3;
    w.fx.advance(&drawables, nullptr, 1);
    drawables[3].x = 20;
    w.fx.advance(&drawables, nullptr, 2);
    drawables[3].x = 25;
    Effects::Particle& spark = w.fx.addParticle(0, 0, 0, 100);
    spark.followId = 3;
    w.fx.advance(&drawables, nullptr, 3);
    ASSERT_EQ(w.fx.particles().size(), 2u);
    EXPECT_EQ(w.fx.particles()[1].x, 5 * 65536);
}

TEST(Particles, BouncingKeepsTheHeightAndLeavesWithSeventyPercent) {
    FxWorld w;
    Effects::Particle& bouncer = w.fx.addParticle(0, 0, 1, 10);
    bouncer.vx = 0x10000;
    bouncer.vz = -0x20000;
    bouncer.bounces = 1;
    bouncer.bounceFactor = 45875;
    Effects::Particle& stopper = w.fx.addParticle(0, 0, 1, 10);
    stopper.vz = -0x20000;
    stopper.vx = 0x10000;
    w.fx.updateParticles(1);
    const auto& b = w.fx.particles()[0];
    EXPECT_EQ(b.z, 0x10000);
    EXPECT_EQ(b.vz, (0x20000LL * 45875 + 0x8000) >> 16);
    EXPECT_EQ(b.vx, (0x10000LL * 45875 + 0x8000) >> 16);
    EXPECT_EQ(b.x, 0x10000);
    const auto& s = w.fx.particles()[1];
    EXPECT_EQ(s.z, 0);
    EXPECT_EQ(s.vz, 0);
}

TEST(Particles, LifeBelowZeroRemovesAndEmittersShedDots) {
    FxWorld w;
    w.fx.addParticle(0, 0, 0, 1);
    w.fx.updateParticles(1);
    EXPECT_EQ(w.fx.particles().size(), 1u) << "life 1 lasts one more frame";
    w.fx.updateParticles(2);
    EXPECT_TRUE(w.fx.particles().empty());

    AnchorTable drawables;
    drawables[4].x = 40;
    drawables[4].y = 50;
    FxParticleFx m;
    m.value1 = 5;
    m.value6 = 3;
    m.object = 4;
    apply(w.fx, m, &drawables);
    ASSERT_EQ(w.fx.emitters().size(), 1u);
    w.fx.advance(&drawables, nullptr, 14);
    EXPECT_TRUE(w.fx.emitters().empty());
    EXPECT_EQ(w.fx.particles().size(), 2u) << "frames run 2 and 3 of 3";
    for (std::size_t i = 0; i < w.fx.particles().size(); ++i) {
        const auto& p = w.fx.particles()[i];
        EXPECT_EQ(p.dotColour, (Effects::Rgba{255, 255, 0, 255}));
        EXPECT_EQ(p.glowRadius, 10);
    }
}

TEST(SpriteParticles, BounceSettleAndEnd) {
    FxWorld w;
    const auto* d = w.fx.spriteDefinition("BlueSpark");
    ASSERT_NE(d, nullptr);
    w.fx.advance(nullptr, nullptr, 1);
    auto& p = w.fx.addSpriteParticle(*d, 10, 10, 2);
    p.end = 6;
    p.lift = 2;
    p.spin = -5;
    p.direction = 0;
    p.speed = 256;
    w.fx.advance(nullptr, nullptr, 2);
    const auto& q = w.fx.spriteParticles()[0];
    EXPECT_EQ(q.lift, 3) << "bounced off the ground";
    EXPECT_EQ(q.spin, 4);
    EXPECT_EQ(q.x, 10 * 4096 + 256 * 16);
    EXPECT_EQ(q.lifetime, 4);
    EXPECT_EQ(q.framesLeft, 3);
    w.fx.advance(nullptr, nullptr, 6);
    EXPECT_TRUE(w.fx.spriteParticles().empty());
}

} // namespace
} // namespace qorsdl
