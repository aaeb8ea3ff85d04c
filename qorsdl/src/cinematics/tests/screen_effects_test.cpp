// The screen effects: the levels a fade draws tick by tick and when it
// completes, the black screen giving way, the bars' heights and their
// retraction, full slots, and what the passes draw over a white picture.

#include "qorsdl/src/cinematics/tests/cinematics_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorsdl {
namespace {

using test::CinematicsFixture;
using test::WhiteCanvas;
using Draw = Cinematics::EffectDraw;

TEST(ScreenEffects, AFadeToBlackOf25TicksDraws26LevelsAndCompletesInTheLastOnesTick) {
    CinematicsFixture c;
    int completed = 0;
    c->startFadeToBlack(25, true, [&] { ++completed; });
    std::vector<int> seen;
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(completed, 0) << "tick " << i;
        c.ticks(1);
        ASSERT_EQ(c->screenEffectList().size(), 1u);
        EXPECT_EQ(c->screenEffectList()[0].kind, Cinematics::kFadeToBlack);
        seen.push_back(c->screenEffectList()[0].value);
    }
    EXPECT_EQ(completed, 1);
    std::vector<int> expected;
    for (int i = 0; i <= 25; ++i)
        expected.push_back((i * (0xFF0000 / 25)) >> 16 & 0xFF);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 7), (std::vector<int>{0, 10, 20, 30, 40, 50, 61}));
    EXPECT_EQ(seen[24], 244);
    EXPECT_EQ(seen[25], 254);
    // The next frame no longer draws it, and the slot is free.
    c.ticks(1);
    EXPECT_TRUE(c->screenEffectList().empty());
    EXPECT_FALSE(c->findEffect(Cinematics::kFadeToBlack));
    EXPECT_EQ(completed, 1);
}

TEST(ScreenEffects, AFadeFromBlackEndsTheBlackScreenAndFallsFrom255To1) {
    CinematicsFixture c;
    c->startBlack(true);
    ASSERT_TRUE(c->findEffect(Cinematics::kBlack));
    int completed = 0;
    EXPECT_TRUE(c->startFadeFromBlack(25, true, [&] { ++completed; }));
    EXPECT_FALSE(c->findEffect(Cinematics::kBlack));
    std::vector<int> seen;
    for (int i = 0; i < 26; ++i) {
        c.ticks(1);
        seen.push_back(c->screenEffectList().at(0).value);
    }
    EXPECT_EQ(seen.front(), 255);
    EXPECT_EQ(seen[1], 245);
    EXPECT_EQ(seen[2], 235);
    EXPECT_EQ(seen[24], 11);
    EXPECT_EQ(seen.back(), 1);
    EXPECT_EQ(completed, 1);
    // Without a black screen to end the start answers false.
    EXPECT_FALSE(c->startFadeFromBlack(25, true, {}));
}

TEST(ScreenEffects, StartingAFadeToBlackEndsTheRunningOneAndRunsItsCompletion) {
    CinematicsFixture c;
    std::vector<int> order;
    c->startFadeToBlack(25, false, [&] { order.push_back(1); });
    c.ticks(3);
    c->startFadeToBlack(25, false, [&] { order.push_back(2); });
    EXPECT_EQ(order, std::vector<int>{1});
    c.ticks(26);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(ScreenEffects, BarsGrowTo121At768AndDrawScaledToTheOutput) {
    CinematicsFixture c;
    ASSERT_TRUE(c->startBars());
    EXPECT_EQ(c->effects()[0].step, 799539);
    c.ticks(10);
    EXPECT_EQ(c->effects()[0].value, 7995390);
    ASSERT_EQ(c->worldEffectList().size(), 1u);
    EXPECT_EQ(c->worldEffectList()[0], (Draw{Cinematics::kBars, 121}));
    // Held: more ticks change nothing, the slot stays.
    c.ticks(20);
    EXPECT_EQ(c->worldEffectList()[0].value, 121);
    for (const auto& [height, bar] : {std::pair{768, 121}, std::pair{480, 76}}) {
        WhiteCanvas canvas(64, height);
        c->drawWorldEffects(canvas.renderer, 64, height);
        EXPECT_EQ(canvas.red(10, bar - 1), 0) << height;
        EXPECT_EQ(canvas.red(10, bar), 255) << height;
        EXPECT_EQ(canvas.red(10, height - bar), 0) << height;
        EXPECT_EQ(canvas.red(10, height - bar - 1), 255) << height;
    }
}

TEST(ScreenEffects, RetractingBarsEndTheHeldOnesAndRunThirtyOneRecords) {
    for (bool barsUp : {true, false}) {
        CinematicsFixture c;
        if (barsUp) {
            ASSERT_TRUE(c->startBars());
            c.ticks(10);
        }
        ASSERT_TRUE(c->retractBars());
        std::vector<int> seen;
        for (int i = 0; i < 31; ++i) {
            c.ticks(1);
            // In the first tick the held bars, stepped before the retraction
            // in slot order, still add their record.
            ASSERT_EQ(c->worldEffectList().size(), barsUp && i == 0 ? 2u : 1u) << i;
            seen.push_back(c->worldEffectList().back().value);
        }
        EXPECT_FALSE(c->findEffect(Cinematics::kBars));
        EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 3), (std::vector<int>{117, 113, 109}));
        EXPECT_EQ(seen[28], 4);
        EXPECT_EQ(seen[29], 0);
        EXPECT_LT(seen[30], 0);
        c.ticks(1);
        EXPECT_TRUE(c->worldEffectList().empty());
        EXPECT_FALSE(c->barsShown());
    }
}

TEST(ScreenEffects, WithFourBusySlotsNothingStartsAndAFadeCompletesAtOnce) {
    CinematicsFixture c;
    for (int i = 0; i < 4; ++i)
        c->startBlack(false);
    EXPECT_FALSE(c->freeSlot());
    EXPECT_FALSE(c->startBars());
    EXPECT_FALSE(c->retractBars());
    int completed = 0;
    c->startFadeToBlack(25, true, [&] { ++completed; });
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(c->startFadeFromBlack(25, true, [&] { ++completed; }));
    EXPECT_EQ(completed, 2);
    // The black screens stay.
    EXPECT_TRUE(c->findEffect(Cinematics::kBlack));
    // The host's wide screen changes neither the bars nor the interface.
    c->link().wideScreen(true);
    EXPECT_FALSE(c->hudHidden());
    EXPECT_FALSE(c->findEffect(Cinematics::kBars));
}

TEST(ScreenEffects, AFadeUnderOneTickCompletesAtOnce) {
    CinematicsFixture c;
    int completed = 0;
    c->startFadeToBlack(0, false, [&] { ++completed; });
    c->startFadeFromBlack(-3, false, [&] { ++completed; });
    EXPECT_EQ(completed, 2);
    EXPECT_TRUE(c->freeSlot() == std::optional<std::size_t>(0));
}

TEST(ScreenEffects, TheWorldPassWaitsWhileTheWorldIsNotDrawn) {
    CinematicsFixture c;
    c->startBlack(false); // world pass
    c->startBlack(true);  // screen pass
    c.ticks(1);
    EXPECT_EQ(c->worldEffectList().size(), 1u);
    EXPECT_EQ(c->screenEffectList().size(), 1u);
    c->setMapDrawn(false);
    c.ticks(1);
    EXPECT_TRUE(c->worldEffectList().empty());
    EXPECT_EQ(c->screenEffectList().size(), 1u);
    // A fade in the world pass does not count down while the world is hidden.
    c->setMapDrawn(true);
    c->stopAllFades();
    c->startFadeToBlack(2, false, {});
    c.ticks(5, false);
    ASSERT_TRUE(c->findEffect(Cinematics::kFadeToBlack));
    EXPECT_EQ(c->effects()[*c->findEffect(Cinematics::kFadeToBlack)].remaining, 2);
}

TEST(ScreenEffects, StopAllFadesWithNothingRunningOnlyShowsTheMap) {
    CinematicsFixture c;
    c->setMapDrawn(false);
    c->stopAllFades();
    EXPECT_TRUE(c->mapDrawn());
    EXPECT_TRUE(c->freeSlot() == std::optional<std::size_t>(0));
}

TEST(ScreenEffects, TheSoftwareRendererDarkensAWhitePictureByTheLevel) {
    CinematicsFixture c;
    c->startFadeToBlack(25, true, {});
    WhiteCanvas canvas(32, 32);
    for (int i = 0; i < 26; ++i) {
        c.ticks(1);
        canvas.clear();
        c->drawScreenEffects(canvas.renderer, 32, 32);
        const int level = c->screenEffectList()[0].value;
        EXPECT_NEAR(canvas.red(5, 5), 255 - level, 1) << "level " << level;
    }
    // The black screen is black; the draw leaves ordinary blending set.
    c->startBlack(true);
    c.ticks(1);
    canvas.clear();
    c->drawScreenEffects(canvas.renderer, 32, 32);
    EXPECT_EQ(canvas.red(31, 31), 0);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(canvas.renderer, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
}

} // namespace
} // namespace qorsdl
