// The tooltip's rest clock and the box's place and size.
#include "qorsdl/src/overlays/tooltip_box.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(RestClock, TenStillStepsShowAndAMoveHides) {
    RestClock c;
    stepRestClock(c, 1000, 100, 100, 1); // the first call only starts the clock
    EXPECT_EQ(c.stepAt, 1000u);
    EXPECT_EQ(c.still, 0);
    // The first step sees the pointer away from where no step was; ten
    // still steps after it show the tooltip.
    std::uint64_t now = 1000;
    for (int i = 0; i < 11; ++i) {
        now += 33;
        stepRestClock(c, now, 100, 100, 1);
        EXPECT_EQ(rested(c), i == 10) << i;
    }
    now += 33;
    stepRestClock(c, now, 101.9f, 100, 1); // less than 2 units: still
    EXPECT_EQ(c.still, 11);
    now += 33;
    stepRestClock(c, now, 103.9f, 100, 1); // 2 units: a move
    EXPECT_EQ(c.still, 0);
    EXPECT_FALSE(rested(c));
    // Units are pixels over the scale: 3 pixels at scale 2 are 1.5 units.
    c.still = 5;
    now += 33;
    stepRestClock(c, now, 106.9f, 100, 2);
    EXPECT_EQ(c.still, 6);
    // Several steps in one call: the first compares, the rest stand still.
    now += 99 + 5;
    stepRestClock(c, now, 106.9f, 100, 1);
    EXPECT_EQ(c.still, 9);
    EXPECT_EQ(c.stepAt, now - 5);
}

TEST(RestClock, AGapOfMoreThanASecondRestartsWithoutClearing) {
    RestClock c;
    c.stepAt = 1000;
    c.still = 12;
    stepRestClock(c, 2001, 500, 500, 1); // far away, but no step is taken
    EXPECT_EQ(c.stepAt, 2001u);
    EXPECT_EQ(c.still, 12);
    EXPECT_TRUE(rested(c));
    // Exactly 1000 ms later 30 steps are taken: the first sees the pointer
    // away from the last step's place, the other 29 see it still.
    stepRestClock(c, 3001, 500, 500, 1);
    EXPECT_EQ(c.still, 29);
    EXPECT_EQ(c.stepAt, 2991u);
}

TEST(TooltipBox, LinesAndSize) {
    EXPECT_EQ(tooltipLines("a\nbb\nccc").size(), 3u);
    EXPECT_EQ(tooltipLines("a\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(tooltipLines(""), (std::vector<std::string>{""}));
    const auto box = placeTooltip(tooltipLines("a\nbb\nccc"), 30, 100, 100, 800, 600, TooltipStyle::Game, 1, 0);
    EXPECT_EQ(box.height, 34);
    EXPECT_EQ(box.width, 34);
}

TEST(TooltipBox, PlacedByCursorKindAndKeptOnTheScreen) {
    const struct {
        int kind;
        float zoom;
        float y;
    } cases[] = {{2, 1, 120}, {13, 1, 120}, {15, 2, 140}, {8, 1, 76}, {16, 1, 110}, {0, 1, 86}, {8, 0.5f, 76}};
    for (const auto& c : cases)
        EXPECT_EQ(placeTooltip({"x"}, 20, 200, 100, 800, 600, TooltipStyle::Game, c.zoom, c.kind).y, c.y) << c.kind;
    // Near the right edge the box flips to the left of the pointer.
    auto box = placeTooltip({"x"}, 50, 760, 300, 800, 600, TooltipStyle::Game, 1, 0);
    EXPECT_EQ(box.x, 710);
    box = placeTooltip({"x"}, 50, 745, 300, 800, 600, TooltipStyle::Game, 1, 0); // 745 + 4 + 50 < 800
    EXPECT_EQ(box.x, 745);
    box = placeTooltip({"x"}, 900, 10, 300, 800, 600, TooltipStyle::Game, 1, 0); // wider than the screen
    EXPECT_EQ(box.x, 0);
    // Near the bottom it moves up; near the top it stays on the screen.
    box = placeTooltip({"x", "y"}, 50, 100, 600, 800, 600, TooltipStyle::Menus, 1, 0);
    EXPECT_EQ(box.y, 600 - 24);
    box = placeTooltip({"x"}, 50, 100, 5, 800, 600, TooltipStyle::Game, 3, 0);
    EXPECT_EQ(box.y, 0);
    // The menus' box sits below and right of the pointer.
    box = placeTooltip({"x"}, 50, 100, 100, 800, 600, TooltipStyle::Menus, 1, 8);
    EXPECT_EQ(box.x, 112);
    EXPECT_EQ(box.y, 120);
}

TEST(TooltipBox, Scales) {
    EXPECT_FLOAT_EQ(tooltipScale(TooltipStyle::Game, 1600, 1200), 2);
    EXPECT_FLOAT_EQ(tooltipScale(TooltipStyle::Menus, 1280, 1440), 2);
    EXPECT_FLOAT_EQ(tooltipScale(TooltipStyle::Menus, 1280, 720), 1.5f);
}

} // namespace
} // namespace qorsdl
