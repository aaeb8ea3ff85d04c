// "Lock to 30 FPS": a call draws for a new game frame of the client or once
// 50 ms passed since the last draw, and otherwise draws nothing.
#include "qorsdl/src/app/lock30.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(Lock30, DrawsEachGameFrameOnceAndAtLeastEvery50Ms) {
    struct Call {
        std::uint32_t frame;
        std::uint64_t ms;
        bool draws;
    };
    // The host's frames come every 33 ms while the program calls every 5:
    // one draw a frame; a host that stalls still gets a draw every 50 ms.
    const Call calls[] = {
        {1, 1000, true},  {1, 1005, false}, {1, 1030, false}, {2, 1033, true},  {2, 1038, false},
        {2, 1082, false}, {2, 1083, true},  {2, 1100, false}, {2, 1132, false}, {2, 1133, true},
        {3, 1134, true},  {4, 1134, true},  {4, 1000, true}, // a clock that went back draws
    };
    Lock30 lock;
    for (const Call& c : calls)
        EXPECT_EQ(lock.draws(c.frame, c.ms), c.draws) << c.frame << " at " << c.ms;
}

// Thirty game frames a second for a second, called a thousand times: thirty
// draws, never two for one frame.
TEST(Lock30, ASecondOfCallsEveryMillisecondDrawsThirtyFrames) {
    Lock30 lock;
    int drawn = 0;
    for (std::uint64_t ms = 10000; ms < 11000; ++ms)
        drawn += lock.draws(static_cast<std::uint32_t>((ms - 10000) * 30 / 1000), ms) ? 1 : 0;
    EXPECT_EQ(drawn, 30);
}

} // namespace
} // namespace qorsdl
