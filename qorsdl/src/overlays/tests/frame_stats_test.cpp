// The frame-rate line: its one-second window and its texts.
#include "qorsdl/src/overlays/frame_stats.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(FrameStats, TheWindowClosesAfterMoreThan999Ms) {
    FrameStats s;
    countFrame(s, 5000); // the first frame opens the window
    EXPECT_EQ(s.windowStart, 5000u);
    for (int i = 1; i < 60; ++i)
        countFrame(s, 5000 + static_cast<std::uint64_t>(i) * 16);
    countFrame(s, 5999); // 999 ms: still open
    EXPECT_EQ(s.fps, 0);
    EXPECT_EQ(frameStatsText(s, std::nullopt), "0 fps  0.0 ms");
    FrameStats t;
    countFrame(t, 1);
    for (int i = 1; i < 60; ++i)
        countFrame(t, 1 + static_cast<std::uint64_t>(i));
    countFrame(t, 1001); // 61 frames counted, the 61st closes it at 1000 ms
    EXPECT_FLOAT_EQ(t.fps, 61);
    EXPECT_EQ(t.frames, 0);
    EXPECT_EQ(t.windowStart, 1001u);
}

TEST(FrameStats, TextsOfTheMenusAndOfGames) {
    FrameStats s;
    s.fps = 60;
    s.frameMs = 1000.0f / 60;
    EXPECT_EQ(frameStatsText(s, std::nullopt), "60 fps  16.7 ms");
    SmoothingFacts g;
    EXPECT_EQ(frameStatsText(s, g), "60 fps  16.7 ms"); // no delay in play
    g.late = 3;
    EXPECT_EQ(frameStatsText(s, g), "60 fps  16.7 ms"); // nor late counts then
    g.networkSmoothing = true;
    g.delayMs = 50.4;
    g.ahead = 2;
    g.late = 0;
    EXPECT_EQ(frameStatsText(s, g), "60 fps  16.7 ms  delay 50 ms  ahead 2");
    g.late = 3;
    EXPECT_EQ(frameStatsText(s, g), "60 fps  16.7 ms  delay 50 ms  ahead 2  late 3");
    g.ahead = 0;
    g.othersMode = 2;
    g.othersLead = 0; // a lead of 0 adds nothing
    EXPECT_EQ(frameStatsText(s, g), "60 fps  16.7 ms  delay 50 ms  late 3");
    g.othersLead = 1.25;
    EXPECT_EQ(frameStatsText(s, g), "60 fps  16.7 ms  delay 50 ms  others +1.2  late 3");
    g.othersMode = 1;
    g.networkSmoothing = false;
    g.viewDelay = true;
    EXPECT_EQ(frameStatsText(s, g), "60 fps  16.7 ms  delay 50 ms  late 3");
    // Numbers no clock gives still make a bounded line.
    s.fps = 3e38f;
    g.delayMs = 1e300;
    g.networkSmoothing = true;
    g.othersMode = 2;
    EXPECT_LE(frameStatsText(s, g).size(), 111u);
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// The line keeps the top right corner unless a window stands there: then it
// ends at the window's left edge, or, when the window leaves too little room
// at its left, starts under it.
TEST(FrameStats, TheLineMakesWayForAWindowInTheCorner) {
    const struct {
        std::optional<SDL_FRect> window;
        SDL_FPoint corner;
    } cases[] = {
        {std::nullopt, {1280, 0}},
        {SDL_FRect{1000, 0, 280, 733}, {1000, 0}},   // the host's settings at 1280 x 800
        {SDL_FRect{1000, 0, 276, 733}, {1000, 0}},   // a few pixels short of the edge still counts
        {SDL_FRect{200, 200, 400, 300}, {1280, 0}},  // a window in the middle leaves it be
        {SDL_FRect{900, 300, 380, 300}, {1280, 0}},  // at the right but well below the line
        {SDL_FRect{100, 0, 1180, 200}, {1280, 200}}, // nearly the whole width: under it
        {SDL_FRect{1000, 0, 0, 733}, {1280, 0}},     // an empty rectangle is no window
    };
    for (const auto& c : cases) {
        const SDL_FPoint at = frameStatsCorner(1280, 800, c.window);
        EXPECT_FLOAT_EQ(at.x, c.corner.x) << (c.window ? c.window->x : -1);
        EXPECT_FLOAT_EQ(at.y, c.corner.y) << (c.window ? c.window->x : -1);
    }
}

} // namespace
} // namespace qorsdl
