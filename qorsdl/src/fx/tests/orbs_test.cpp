// Moving orbs, summoning circles and turn-undead rings.
#include "qorsdl/src/fx/tests/fx_fixture.h"

#include "qorsdl/src/draw/sprite_cache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qorsdl {
namespace {

using namespace qor::net;
using fxtest::event;
using fxtest::FxWorld;

TEST(Orbs, HomingStepsAndArrival) {
    struct Case {
        int startX;
        int speed;
        bool kept;
        int movedTo;
    } cases[] = {
        {100, 12, true, 89},  // 100 x 12 / 101 = 11
        {10, 12, true, 0},    // exactly 10 away still moves, onto the target
        {9, 12, false, 9},    // less than 10 away: done without moving
        {50, 200, false, 50}, // a step past the target ends it
    };
    for (const auto& c : cases) {
        FxWorld w;
        w.fx.addOrb("HealOrb", c.startX, 0, 0, 0, c.speed);
        w.fx.moveOrbs(1);
        ASSERT_EQ(w.fx.orbs().size(), c.kept ? 1u : 0u) << c.startX;
        if (c.kept) {
            EXPECT_EQ(w.fx.orbs()[0].x, c.movedTo);
            EXPECT_EQ(w.fx.orbs()[0].prevX, c.startX);
        }
    }
}

TEST(Orbs, NamesGiveColoursAndADrawnSpeed) {
    FxWorld w;
    w.fx.addOrb("CharmOrb", 0, 0, 100, 0);
    w.fx.addOrb("WhiteOrb", 0, 0, 100, 0, 7);
    w.fx.addOrb("Anything", 0, 0, 100, 0, 7);
    const auto& o = w.fx.orbs();
    EXPECT_GE(o[0].speed, 6);
    EXPECT_LE(o[0].speed, 12);
    EXPECT_EQ(o[0].glowColour, packColour(0, 220, 0));
    EXPECT_EQ(o[1].coreColour, packColour(255, 255, 255));
    EXPECT_EQ(o[2].glowColour, packColour(255, 100, 0));
    for (const auto& orb : o) {
        EXPECT_GE(orb.size, 3);
        EXPECT_LE(orb.size, 10);
    }
}

TEST(Orbs, SwirlsCloseInAndShrinkingOrbsVanish) {
    FxWorld w;
    w.fx.addOrb("ManaBombOrb", 0, 0, 1000, 1000, 0);
    auto& s = w.fx.orbs()[0];
    s.swirl = 1;
    s.swirlForward = 1;
    s.swirlAngle = 0;
    s.swirlRadius = 60;
    s.swirlStart = 100;
    w.fx.moveOrbs(110);
    ASSERT_EQ(w.fx.orbs().size(), 1u);
    // Radius 50 at 21/256 of a turn.
    const double theta = 2 * 3.141592653589793 * 21 / 256;
    EXPECT_EQ(w.fx.orbs()[0].x, 1000 + 50 * std::lround(16 * std::cos(theta)) / 16);
    EXPECT_EQ(w.fx.orbs()[0].y, 1000 + 50 * std::lround(16 * std::sin(theta)) / 16);
    w.fx.moveOrbs(160);
    EXPECT_EQ(w.fx.orbs().size(), 0u) << "60 frames of swirl at most";

    w.fx.addOrb("HealOrb", 1000, 0, 0, 0, 6);
    w.fx.orbs()[0].size = 3;
    w.fx.orbs()[0].shrinkPeriod = 1;
    w.fx.orbs()[0].shrinkCountdown = 1;
    for (std::uint32_t d = 1; d <= 2; ++d)
        w.fx.moveOrbs(d);
    EXPECT_EQ(w.fx.orbs().size(), 1u);
    w.fx.moveOrbs(3);
    EXPECT_TRUE(w.fx.orbs().empty());
}

TEST(Orbs, ABoundOnOrbsInFlight) {
    FxWorld w;
    for (std::size_t i = 0; i < Effects::kMaxOrbs + 5; ++i)
        w.fx.addOrb("HealOrb", static_cast<int>(i), 0, 60000, 60000, 6);
    ASSERT_EQ(w.fx.orbs().size(), Effects::kMaxOrbs);
    EXPECT_EQ(w.fx.orbs().front().x, 5);
}

TEST(Orbs, DrawnAtThePreviousPointWithTZeroRaisedTwentyTwo) {
    fxtest::Canvas canvas(128, 128);
    FxWorld w;
    w.fx.addOrb("WhiteOrb", 80, 100, 0, 100, 12);
    w.fx.moveOrbs(1); // now at 69, previously at 80
    w.fx.orbs()[0].size = 2;
    w.fx.drawOrbs(canvas.renderer, fxtest::cornerCamera(128, 128), nullptr, 0);
    EXPECT_TRUE(canvas.lit(80, 78));
    EXPECT_FALSE(canvas.lit(72, 78));
    canvas.clear();
    w.fx.drawOrbs(canvas.renderer, fxtest::cornerCamera(128, 128), nullptr, 1);
    EXPECT_TRUE(canvas.lit(69, 78));
    EXPECT_TRUE(canvas.lit(75, 78)) << "a trail one game frame long";
}

FxSummon summonAt(std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint16_t duration, std::uint16_t type = 0) {
    FxSummon m;
    m.x = x;
    m.y = y;
    m.summoning = id;
    m.type = type;
    m.direction = 64;
    m.duration = duration;
    return m;
}

TEST(Summons, CancelsTakeTheOlderOfAnIdAndUnknownIdsDoNothing) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    w.fx.push(event(10, summonAt(3, 100, 100, 90)));
    w.fx.push(event(10, summonAt(3, 200, 200, 90)));
    w.fx.push(event(10, summonAt(4, 300, 300, 90)));
    w.fx.advance(nullptr, nullptr, 10);
    ASSERT_EQ(w.fx.summons().size(), 3u);
    EXPECT_EQ(w.fx.summons()[0].directionCode, 7) << "direction 64 faces south";
    FxSummonCancel cancel;
    cancel.summoning = 3;
    FxSummonCancel unknown;
    unknown.summoning = 77;
    w.fx.push(event(11, cancel));
    w.fx.push(event(11, unknown));
    w.fx.advance(nullptr, nullptr, 11);
    ASSERT_EQ(w.fx.summons().size(), 2u);
    EXPECT_EQ(w.fx.summons()[0].x, 200);
    EXPECT_EQ(w.fx.spriteParticles().size(), 50u) << "one burst, at the cancelled summon";
    for (const auto& p : w.fx.spriteParticles())
        EXPECT_EQ(p.made, 11u);
}

TEST(Summons, EndWithABurstOnTheirLastFrameAndAreBounded) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    w.fx.push(event(10, summonAt(1, 100, 100, 5)));
    w.fx.push(event(10, summonAt(2, 100, 100, 0)));
    w.fx.advance(nullptr, nullptr, 10);
    ASSERT_EQ(w.fx.summons().size(), 1u) << "a summoning of no duration is over at once";
    w.fx.advance(nullptr, nullptr, 13);
    EXPECT_TRUE(w.fx.spriteParticles().empty());
    w.fx.advance(nullptr, nullptr, 14);
    EXPECT_EQ(w.fx.summons().size(), 1u);
    EXPECT_EQ(w.fx.spriteParticles().size(), 50u);
    w.fx.advance(nullptr, nullptr, 15);
    EXPECT_TRUE(w.fx.summons().empty());

    FxWorld many;
    many.fx.advance(nullptr, nullptr, 9);
    for (int i = 0; i < 300; ++i)
        many.fx.push(event(10, summonAt(static_cast<std::uint16_t>(i), 10, 10, 1000)));
    many.fx.advance(nullptr, nullptr, 10);
    ASSERT_EQ(many.fx.summons().size(), Effects::kMaxSummons);
    EXPECT_EQ(many.fx.summons().front().summonId, 300 - static_cast<int>(Effects::kMaxSummons));
}

TEST(Summons, SceneSpritesRingTheCircleAndFadeTheCreatureIn) {
    fxtest::Canvas canvas(64, 64);
    fxtest::Sprites sprites(canvas.renderer);
    const auto types = fxtest::effectTypes();
    const auto bear = static_cast<std::uint16_t>(types.find("Bear") - types.types.data() + 1);
    struct Case {
        std::uint16_t x, y, duration;
        double at;
        std::size_t sprites;
        std::uint8_t creatureAlpha;
    } cases[] = {
        {1000, 1000, 2, 10.5, 1 + 26 + 1, 63},
        {1000, 1000, 40, 30, 1 + 26 + 1, 127},
        {0, 1000, 40, 10, 1 + 13 + 1, 0}, // the ring's west half falls off the map
    };
    for (const auto& c : cases) {
        FxWorld w;
        w.fx.advance(nullptr, nullptr, 9);
        w.fx.push(event(10, summonAt(1, c.x, c.y, c.duration, bear)));
        w.fx.advance(nullptr, nullptr, c.at);
        std::vector<MapView::SceneSprite> out;
        w.fx.sceneSprites(sprites.cache(), out);
        ASSERT_EQ(out.size(), c.sprites) << c.x;
        EXPECT_EQ(out.back().alpha, c.creatureAlpha);
        for (const auto& s : out) {
            EXPECT_EQ(s.key, c.y);
            EXPECT_EQ(s.worldX, c.x);
        }
    }
}

TEST(UndeadOrbs, ARingOfFortyThreeFliesOutAndEnds) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    FxTurnUndead m;
    m.x = 3000;
    m.y = 3000;
    w.fx.push(event(10, m));
    w.fx.advance(nullptr, nullptr, 10);
    ASSERT_EQ(w.fx.undeadOrbs().size(), 43u);
    const auto& o = w.fx.undeadOrbs()[0];
    EXPECT_EQ(Effects::undeadOrbPosition(o, 10).x, 3004);
    EXPECT_EQ(Effects::undeadOrbPosition(o, 11).x, 3008);
    EXPECT_NEAR(Effects::undeadOrbPosition(w.fx.undeadOrbs()[16], 10).y, 3000 + 4 * std::sin(2 * 3.14159265 * 96 / 256),
                1e-3)
        << "angle 96";
    w.fx.advance(nullptr, nullptr, 80);
    EXPECT_EQ(w.fx.undeadOrbs().size(), 43u);
    w.fx.advance(nullptr, nullptr, 81);
    EXPECT_TRUE(w.fx.undeadOrbs().empty()) << "gone at F + 71";
    EXPECT_FALSE(w.fx.orbs().empty()) << "white orbs shed back to the centre";
    for (const auto& white : w.fx.orbs()) {
        EXPECT_EQ(white.targetX, 3000);
        EXPECT_EQ(white.coreColour, packColour(255, 255, 255));
    }
}

TEST(UndeadOrbs, TheMapEdgeAndSightEndThem) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    FxTurnUndead m;
    m.x = 100;
    m.y = 3000;
    w.fx.push(event(10, m));
    w.fx.advance(nullptr, nullptr, 30); // radius 84
    EXPECT_EQ(w.fx.undeadOrbs().size(), 43u);
    w.fx.advance(nullptr, nullptr, 40); // radius 124: the westward ones crossed x = 1
    EXPECT_LT(w.fx.undeadOrbs().size(), 43u);
    for (const auto& o : w.fx.undeadOrbs())
        EXPECT_GE(Effects::undeadOrbPosition(o, 40).x, 0.5f);

    fxtest::PointSight sight([](float, float y) { return y >= 3000; });
    FxWorld seen;
    seen.fx.advance(nullptr, nullptr, 9);
    m.x = 3000;
    seen.fx.push(event(10, m));
    seen.fx.advance(nullptr, nullptr, 10);
    seen.fx.beginFrame(&sight, true, true);
    seen.fx.advance(nullptr, nullptr, 11);
    // Those flying north (angles 129 to 255) left the sight.
    EXPECT_EQ(seen.fx.undeadOrbs().size(), 22u);
}

TEST(UndeadOrbs, WithoutGlowsNothingIsDrawn) {
    fxtest::Canvas canvas(128, 128);
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9);
    FxTurnUndead m;
    m.x = 64;
    m.y = 64;
    w.fx.push(event(10, m));
    w.fx.advance(nullptr, nullptr, 12);
    w.fx.orbs().clear();
    w.fx.beginFrame(nullptr, false, true);
    w.fx.draw(canvas.renderer, fxtest::cornerCamera(128, 128), nullptr, false, false, false);
    EXPECT_EQ(canvas.litCount(), 0);
    w.fx.draw(canvas.renderer, fxtest::cornerCamera(128, 128), nullptr, true, false, false);
    EXPECT_GT(canvas.litCount(), 43);
}

} // namespace
} // namespace qorsdl
