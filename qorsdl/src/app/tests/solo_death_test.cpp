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

TEST(SoloDeathWatch, TheChoiceIsOfferedInTimeAndItsOfferIsToldOnce) {
    const std::uint64_t due = 1000 + SoloDeathWatch::kChoiceDueMs;
    auto loss = [](std::uint64_t ms) {
        Frame f = dead(ms);
        f.briefingUp = f.lossUp = true;
        return f;
    };
    auto choice = [](std::uint64_t ms) {
        Frame f = dead(ms);
        f.briefingUp = f.menuUp = f.choiceOpen = true;
        return f;
    };
    const Step screen = Step::ShowDeathScreen;
    const struct {
        const char* what;
        std::vector<Frame> frames;
        std::vector<Step> steps;
    } cases[] = {
        {"the loss screen waits: at the due time the choice is asked for until it opens, then told",
         {dead(1000), dead(4000), loss(due - 1), loss(due), loss(due + 16), choice(due + 32), choice(due + 48)},
         {Step::Died, screen, Step::None, Step::OfferChoice, Step::OfferChoice, Step::ChoiceOffered, Step::None}},
        {"a key on the loss screen opened it sooner: told, never asked for",
         {dead(1000), dead(4000), loss(4500), choice(4600), loss(due + 1)},
         {Step::Died, screen, Step::None, Step::ChoiceOffered, Step::None}},
        {"the map script's loss screen is held to the same time",
         {dead(1000), loss(2000), loss(due)},
         {Step::Died, Step::None, Step::OfferChoice}},
        {"no loss screen (a map that fades back): nothing to offer",
         {dead(1000), dead(4000), dead(due + 1)},
         {Step::Died, screen, Step::None}},
        {"alive again: the next death's choice is told again",
         {dead(1000), choice(1500), alive(2000), dead(3000), choice(3500)},
         {Step::Died, Step::ChoiceOffered, Step::None, Step::Died, Step::ChoiceOffered}},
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
