// The queue and the game clock replayed from a fixed event list: which
// events apply in which frame, how the clock catches up or resynchronises,
// the shake, the booms' lifetimes and the random sequence across clear.
#include "qorsdl/src/fx/tests/fx_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorsdl {
namespace {

using namespace qor::net;
using fxtest::event;
using fxtest::FxWorld;

FxExplosion explosionAt(std::uint16_t x) {
    FxExplosion m;
    m.x = x;
    m.y = 100;
    return m;
}

FxJiggle jiggle(std::uint8_t strength) {
    FxJiggle m;
    m.strength = strength;
    return m;
}

// Start frame of each boom by its x, in order.
std::vector<std::pair<int, std::uint32_t>> boomStarts(const Effects& fx) {
    std::vector<std::pair<int, std::uint32_t>> out;
    for (const auto& b : fx.booms())
        out.emplace_back(static_cast<int>(b.x), b.startFrame);
    return out;
}

TEST(EffectQueue, EventsApplyInArrivalOrderWhenDueOrFarAhead) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 10.0);
    w.fx.push(event(102, explosionAt(1))); // 91 ahead of frame 11: at once
    w.fx.push(event(101, explosionAt(2))); // 90 ahead: waits for its frame
    w.fx.push(event(12, explosionAt(3)));  // due at 12, but behind the one above
    w.fx.advance(nullptr, nullptr, 11.0);
    EXPECT_EQ(boomStarts(w.fx), (std::vector<std::pair<int, std::uint32_t>>{{1, 11}}));
    EXPECT_EQ(w.fx.queue().size(), 2u);
    w.fx.advance(nullptr, nullptr, 60.0);
    EXPECT_EQ(w.fx.queue().size(), 2u);
    EXPECT_TRUE(w.fx.booms().empty()) << "the first boom's 15 frames are over";
    w.fx.advance(nullptr, nullptr, 101.0);
    EXPECT_EQ(boomStarts(w.fx), (std::vector<std::pair<int, std::uint32_t>>{{2, 101}, {3, 101}}));
    EXPECT_TRUE(w.fx.queue().empty());
}

TEST(EffectQueue, AnEventFarAheadOfAnEarlyFrameAppliesThere) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 9.0);
    w.fx.push(event(120, explosionAt(1)));
    w.fx.push(event(100, explosionAt(2)));
    w.fx.advance(nullptr, nullptr, 10.0);
    EXPECT_EQ(boomStarts(w.fx), (std::vector<std::pair<int, std::uint32_t>>{{1, 10}}));
    for (double t = 20; t <= 100; t += 20)
        w.fx.advance(nullptr, nullptr, t);
    EXPECT_EQ(w.fx.booms().back().startFrame, 100u);
}

TEST(GameClock, CatchesUpFrameByFrameAndResynchronisesOnJumps) {
    // Shake 7 flips and loses a pixel each game frame: 7, -6, 5, -4, 3, -2.
    struct Case {
        double from, to;
        std::uint32_t frameAfter;
        std::int32_t shakeAfter;
    };
    const Case cases[] = {
        {40, 45.7, 45, -2},  // frames 41 to 45
        {100, 200, 200, -6}, // 100 ahead: only 200
        {50, 30, 30, -6},    // back in time: only 30
        {50, 50.9, 50, 7},   // the same frame: nothing
        {10, 100, 100, 0},   // 90 ahead: all of them
    };
    for (const auto& c : cases) {
        FxWorld w;
        w.fx.advance(nullptr, nullptr, c.from - 1);
        w.fx.push(event(static_cast<std::uint32_t>(c.from), jiggle(21)));
        w.fx.advance(nullptr, nullptr, c.from);
        ASSERT_EQ(w.fx.shake(), 7);
        w.fx.advance(nullptr, nullptr, c.to);
        EXPECT_EQ(w.fx.frame(), c.frameAfter) << c.from << " -> " << c.to;
        EXPECT_EQ(w.fx.shake(), c.shakeAfter) << c.from << " -> " << c.to;
    }
}

TEST(GameClock, ShakeRunsDownToNothingAndSmallJigglesDoNotShake) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, 1);
    w.fx.push(event(2, jiggle(15)));
    std::vector<std::int32_t> seen;
    for (int t = 2; t <= 7; ++t) {
        w.fx.advance(nullptr, nullptr, t);
        seen.push_back(w.fx.shake());
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{5, -4, 3, -2, 1, 0}));
    w.fx.push(event(8, jiggle(2)));
    w.fx.advance(nullptr, nullptr, 8);
    EXPECT_EQ(w.fx.shake(), 0);
}

TEST(GameClock, ZeroOrNegativeTimeHoldsTheClockAtZero) {
    FxWorld w;
    w.fx.advance(nullptr, nullptr, -3);
    EXPECT_TRUE(w.fx.started());
    EXPECT_EQ(w.fx.frame(), 0u);
    w.fx.push(event(3, explosionAt(1)));
    w.fx.advance(nullptr, nullptr, 5);
    EXPECT_EQ(w.fx.booms().front().startFrame, 3u) << "frames 1 to 5 ran from 0";
}

TEST(EffectRandom, AFixedListGivesTheSameSparksAndClearContinuesTheSequence) {
    FxBlueSparks sparks;
    sparks.x = 200;
    sparks.y = 300;
    auto burst = [&](Effects& fx, std::uint32_t frame) {
        fx.push(event(frame, sparks));
        fx.advance(nullptr, nullptr, frame);
        std::vector<int> v;
        for (const auto& p : fx.spriteParticles())
            if (p.made == frame)
                v.insert(v.end(), {p.direction, p.speed, static_cast<int>(p.end - p.made), p.lift, p.spin});
        return v;
    };
    FxWorld a, b;
    const auto first = burst(a.fx, 5);
    ASSERT_EQ(first.size(), 50u * 5);
    // The generator seeded 12345: the first particle of the first burst after
    // its first step (direction, speed, life; spin 9 lifted it 9 and lost one
    // on the odd frame).
    EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 5), (std::vector<int>{142, 827, 56, 9, 8}));
    EXPECT_EQ(burst(b.fx, 5), first);
    a.fx.clear();
    EXPECT_TRUE(a.fx.spriteParticles().empty());
    EXPECT_FALSE(a.fx.started());
    const auto afterClear = burst(a.fx, 9);
    const auto noClear = burst(b.fx, 9);
    FxWorld fresh;
    EXPECT_EQ(afterClear, noClear);
    EXPECT_NE(afterClear, burst(fresh.fx, 9)) << "clear does not reseed";
}

TEST(EffectQueue, AFloodingHostLosesOnlyTheExcess) {
    FxWorld w;
    for (std::size_t i = 0; i < Effects::kMaxQueued + 3; ++i)
        w.fx.push(event(1000, jiggle(3)));
    EXPECT_EQ(w.fx.queue().size(), Effects::kMaxQueued);
    EXPECT_EQ(w.fx.droppedEvents(), 3u);
    w.fx.clear();
    w.fx.push(event(1000, jiggle(3)));
    EXPECT_EQ(w.fx.queue().size(), 1u);
}

TEST(EffectQueue, PendingHeightsKeepTheLaterByteUntilApplied) {
    FxWorld w;
    FxDeltazSpellStart m;
    m.object = 77;
    m.value3 = 10;
    w.fx.push(event(50, m));
    m.value3 = 25;
    w.fx.push(event(50, m));
    ASSERT_EQ(w.fx.pendingHeights().count(77), 1u);
    EXPECT_EQ(w.fx.pendingHeights().at(77), 25.0f);
    w.fx.advance(nullptr, nullptr, 49);
    w.fx.advance(nullptr, nullptr, 50);
    EXPECT_TRUE(w.fx.pendingHeights().empty());
}

TEST(Booms, LifetimeFromTheAnimationOrTheLifetimeText) {
    struct Case {
        const char* type;
        std::uint32_t lifetime;
    } cases[] = {{"FireBoom", 15}, {"LongBoom", 45}, {"ThirtyBoom", 12}, {"LoopBoom", 30},
                 {"FadeBoom", 16}, {"ZeroBoom", 1},  {"WordBoom", 1}};
    for (const auto& c : cases) {
        FxWorld w;
        ASSERT_TRUE(w.fx.addBoom(c.type, 10, 20, 0, 100)) << c.type;
        EXPECT_EQ(w.fx.booms().back().endFrame - w.fx.booms().back().startFrame, c.lifetime) << c.type;
    }
    FxWorld w;
    EXPECT_FALSE(w.fx.addBoom("NoSuchBoom", 1, 1, 0, 1));
    EXPECT_TRUE(w.fx.booms().empty());
}

TEST(Booms, LiveUntilTheirEndFrameAndFollowTheirDrawable) {
    FxWorld w;
    AnchorTable drawables;
    drawables[9].x = 50;
    drawables[9].y = 60;
    w.fx.advance(&drawables, nullptr, 1);
    w.fx.addBoom("FireBoom", 0, 0, 0, 1);
    w.fx.addBoom("FireBoom", 0, 0, 0, 1);
    w.fx.booms()[1].followId = 9;
    w.fx.advance(&drawables, nullptr, 2);
    EXPECT_EQ(w.fx.booms()[1].x, 50);
    EXPECT_EQ(w.fx.booms()[1].y, 63);
    drawables.erase(9);
    w.fx.advance(&drawables, nullptr, 15);
    ASSERT_EQ(w.fx.booms().size(), 1u) << "the follower went with its drawable";
    w.fx.advance(&drawables, nullptr, 16);
    EXPECT_TRUE(w.fx.booms().empty());
}

TEST(Booms, PruningDropsUnseenMarkedBoomsOnlyWhenTheClockIsAhead) {
    FxWorld w;
    SpriteCache* noSprites = nullptr;
    (void)noSprites;
    w.fx.advance(nullptr, nullptr, 3);
    w.fx.addBoom("UnseenBoom", 0, 0, 0, 3);
    w.fx.addBoom("LoopBoom", 0, 0, 0, 3);
    w.fx.advance(nullptr, nullptr, 5);
    w.fx.beginFrame(nullptr, true, true);
    w.fx.prune();
    EXPECT_EQ(w.fx.booms().size(), 2u) << "at the recorded frame the threshold is the previous one (0)";
    w.fx.advance(nullptr, nullptr, 4);
    w.fx.prune();
    EXPECT_EQ(w.fx.booms().size(), 2u) << "behind the recorded frame";
    w.fx.advance(nullptr, nullptr, 6);
    w.fx.prune();
    ASSERT_EQ(w.fx.booms().size(), 1u);
    EXPECT_EQ(w.fx.booms()[0].art->name, "LoopBoom");
}

} // namespace
} // namespace qorsdl
