// The late box's helper and the fork SDL makes for the box: a fork waits
// while the helper is inside Xlib, and both processes go on with the helper's
// lock free.
#include "qorsdl/src/app/late_box_focus.h"
#include "qorsdl/src/app/tests/app_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace qorsdl {
namespace {

using namespace std::chrono_literals;

TEST(LateBoxFocus, AForkWaitsUntilTheHelperIsOutOfXlib) {
    std::atomic<bool> holding{false}, done{false};
    std::thread helper([&] {
        const XlibAgainstFork inXlib;
        holding = true;
        std::this_thread::sleep_for(200ms);
        done = true;
    });
    while (!holding)
        std::this_thread::sleep_for(1ms);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child's copy of the world is the one after the helper's call,
        // and a call of its own does not wait for a thread it hasn't got.
        const bool after = done.load();
        { const XlibAgainstFork own; }
        ::_exit(after ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    EXPECT_TRUE(done.load()) << "the fork came while the helper was inside Xlib";
    helper.join();
    { const XlibAgainstFork again; }
    const std::optional<int> status = test::waitProgram(child, 5000);
    if (!status)
        test::killProgram(child);
    EXPECT_EQ(status, std::optional<int>(0)) << "the child's lock was held";
}

} // namespace
} // namespace qorsdl
