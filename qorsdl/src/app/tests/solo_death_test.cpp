// When the front end sees a solo player's death and when it shows his death
// screen.
#include "qorsdl/src/app/solo_death.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorsdl {
namespace {

using Step = SoloDeathWatch::Step;
using Frame = SoloDeathWatch::Frame;

Frame alive(std::uint64_t ms) {
    Frame f;
    f.solo = true;
    f.map = 1;
    f.nowMs = ms;
    return f;
}

Frame dead(std::uint64_t ms) {
    Frame f = alive(ms);
    f.dead = true;
    return f;
}

// The steps a run of frames gives, one per frame.
std::vector<Step> run(const std::vector<Frame>& frames) {
    SoloDeathWatch watch;
    std::vector<Step> steps;
    for (const Frame& f : frames)
        steps.push_back(watch.step(f));
    return steps;
}

TEST(SoloDeathWatch, TheDeathIsToldOnceAndItsScreenComesOnceTheFallWasShown) {
    const std::uint64_t shown = SoloDeathWatch::kFallShownMs;
    Frame script = dead(1000 + shown);
    script.briefingUp = true;
    Frame menu = dead(1000 + shown);
    menu.menuUp = true;
    Frame otherMap = dead(1000 + shown + 10);
    otherMap.map = 2;
    Frame onOtherMap = otherMap;
    onOtherMap.nowMs += 20;
    Frame network = dead(1000);
    network.solo = false;
    const struct {
        const char* what;
        std::vector<Frame> frames;
        std::vector<Step> steps;
    } cases[] = {
        {"alive: nothing", {alive(0), alive(5000)}, {Step::None, Step::None}},
        {"a death, the fall, then its screen once",
         {alive(0), dead(1000), dead(1000 + shown - 1), dead(1000 + shown), dead(1000 + shown + 5000)},
         {Step::None, Step::Died, Step::None, Step::ShowDeathScreen, Step::None}},
        {"the map script's own death screen shows it",
         {dead(1000), script, dead(1000 + shown + 1)},
         {Step::Died, Step::None, Step::None}},
        {"a menu the player opened holds it back",
         {dead(1000), menu, dead(1000 + shown + 1)},
         {Step::Died, Step::None, Step::ShowDeathScreen}},
        {"alive again: the next death is a new one",
         {dead(1000), alive(2000), dead(3000), dead(3000 + shown)},
         {Step::Died, Step::None, Step::Died, Step::ShowDeathScreen}},
        {"a loaded map starts over with the dead record it brings",
         {dead(1000), otherMap, onOtherMap},
         {Step::Died, Step::Died, Step::None}},
        {"no solo game: nothing", {network, network}, {Step::None, Step::None}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.frames), c.steps) << c.what;
}

TEST(SoloDeathWatch, TheChoiceAfterADeathIsTheDeathsUntilHeLivesAgain) {
    SoloDeathWatch watch;
    EXPECT_FALSE(watch.deathPending());
    watch.step(dead(1000));
    EXPECT_TRUE(watch.deathPending());
    EXPECT_FALSE(watch.screenShown());
    watch.step(dead(1000 + SoloDeathWatch::kFallShownMs));
    EXPECT_TRUE(watch.screenShown());
    watch.step(alive(9000));
    EXPECT_FALSE(watch.deathPending());
    EXPECT_FALSE(watch.screenShown());
}

} // namespace
} // namespace qorsdl
