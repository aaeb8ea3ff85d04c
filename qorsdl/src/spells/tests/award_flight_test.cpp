#include "qorsdl/src/spells/award_flight.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

TEST(AwardFlightPath, RunsFromTheBookToTheSlot) {
    const auto path = awardFlightPath(100, 200, 300, 550);
    EXPECT_EQ(path[0][0], 100);
    EXPECT_EQ(path[0][1], 200);
    for (std::size_t i = 1; i < path.size(); ++i) {
        EXPECT_EQ(path[i][0], path[i - 1][2]);
        EXPECT_EQ(path[i][1], path[i - 1][3]);
    }
    EXPECT_EQ(path.back()[2], 300);
    EXPECT_EQ(path.back()[3], 550);
    // t = 1/19: x = 100 + 400/19 + (600-1150)/361 + (-400+750)/6859, rounded.
    EXPECT_EQ(path[0][2], 120);
}

TEST(AwardFlight, RestsThenFliesAndArrives) {
    GlowOverlay glows;
    std::vector<std::string> sounds;
    const auto sound = [&](std::string_view s) { sounds.emplace_back(s); };
    AwardFlight f = makeAwardFlight(27, false, 3, 0, 1, 100, 200, 300, 550);
    for (int i = 0; i < 59; ++i)
        EXPECT_FALSE(stepAwardFlight(f, glows, 800, sound));
    EXPECT_TRUE(glows.glows().empty());
    EXPECT_FALSE(stepAwardFlight(f, glows, 800, sound));
    EXPECT_EQ(sounds, std::vector<std::string>{"SpellPopOffBook"});
    EXPECT_EQ(glows.glows().size(), 52u); // the burst and the trail's two
    EXPECT_NEAR(std::hypot(f.vx, f.vy), 8.0f, 1e-4f);
    int steps = 60;
    while (!stepAwardFlight(f, glows, 800, sound) && steps < 1000)
        ++steps;
    EXPECT_LT(steps, 1000);
    EXPECT_EQ(sounds.size(), 1u);
}

TEST(AwardFlight, StepsDueSkipALongLag) {
    std::uint32_t last = 100;
    EXPECT_EQ(awardStepsDue(last, 105), 5u);
    EXPECT_EQ(awardStepsDue(last, 130), 30u);
    EXPECT_EQ(awardStepsDue(last, 131), 0u); // more than a second behind
    EXPECT_EQ(last, 131u);
    EXPECT_EQ(awardStepsDue(last, 50), 0u); // a clock behind resets
    EXPECT_EQ(last, 50u);
}

TEST(AwardFlight, PlacedBurstIsFiftyGlows) {
    GlowOverlay glows;
    awardPlacedBurst(glows, 3, 0, 0, 100, 100);
    ASSERT_EQ(glows.glows().size(), 50u);
    EXPECT_EQ(glows.glows().front().kind, 3u);
}

} // namespace
} // namespace qorsdl
