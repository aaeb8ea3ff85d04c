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
