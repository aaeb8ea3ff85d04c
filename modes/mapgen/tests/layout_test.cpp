// The layout module: the diamond room and the winding level.
#include "modes/mapgen/tests/gen_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cfenv>
#include <string>
#include <thread>

namespace {

using qor::mapgen::testing::runCases;
using qor::mapgen::testing::runOne;

TEST(Layout, Diamond) {
    runCases({
        {"local l = require('layout').diamond(118, 118, 12) "
         "return l.open:count() .. ',' .. #l.chambers .. ',' .. #l.path .. ',' .. l.start.radius .. ',' .. "
         "tostring(l.start == l.finish and l.chambers[1] == l.start and l.path[1] == c(118, 118)) .. ',' .. "
         "#l.branches + #l.loops + #l.sideRooms",
         "121,1,1,10,true,0"},
    });
}

// The winding layout of those parameters, its open cells' keys joined.
std::string winding(const std::string& params) {
    return runOne("local M = {} function M.f() local l = require('layout').winding(" + params +
                  ") local keys = l.open:list() local parts = {} for i = 1, #keys do parts[i] = "
                  "string.format('%d', keys[i]) end return #l.path .. ':' .. table.concat(parts, ',') end return M");
}

TEST(Layout, Winding) {
    runCases({
        // One segment: north-going, no chamber after it, the end chamber next.
        {"local l = require('layout').winding({segments = 1, corridor = 2, endRadius = 4, style = 'Built', seed = 3}) "
         "local _, y1 = util.xy(l.path[1]) local _, y2 = util.xy(l.path[2]) "
         "return #l.chambers .. tostring(y2 < y1) .. #l.branches .. #l.loops",
         "2true00"},
        {"local l = require('layout').winding({segments = 12, corridor = 3, endRadius = 6, style = 'Natural', "
         "seed = 11}) local ok = l.open:has(l.path[1]) and l.open:has(l.path[#l.path]) "
         "for i = 1, #l.path do ok = ok and l.open:has(l.path[i]) end "
         "return tostring(ok) .. tostring(#l.path > 60) .. tostring(l.chambers[#l.chambers] == l.finish)",
         "truetruetrue"},
    });
    // The rules of branches and loops over many seeds and sizes.
    runCases({
        {"local ok = true for seed = 1, 12 do for _, st in {'Built', 'Natural', 'Open'} do "
         "local segs = seed % 10 + 1 "
         "local l = require('layout').winding({segments = segs, corridor = 3, endRadius = 5, style = st, seed = seed}) "
         "if #l.path <= 20 and #l.branches > 0 then ok = false end "
         "if (#l.path <= 60 or segs < 8) and #l.loops > 0 then ok = false end "
         "if #l.branches ~= #l.sideRooms then ok = false end end end return tostring(ok)",
         "true"},
    });
    // Corridor 1 is width 2; an end radius of 1 still tries 3.
    EXPECT_EQ(winding("{segments = 6, corridor = 1, endRadius = 2, style = 'Open', seed = 5}"),
              winding("{segments = 6, corridor = 2, endRadius = 2, style = 'Open', seed = 5}"));
    EXPECT_EQ(winding("{segments = 6, corridor = 3, endRadius = 1, style = 'Natural', seed = 5}"),
              winding("{segments = 6, corridor = 3, endRadius = 3, style = 'Natural', seed = 5}"));
    EXPECT_NE(winding("{segments = 6, corridor = 3, endRadius = 3, style = 'Natural', seed = 5}"),
              winding("{segments = 6, corridor = 3, endRadius = 3, style = 'Natural', seed = 6}"));
}

// Same seed, same map: on other threads, under another rounding mode, in
// another process.
TEST(Layout, SameSeedSameKeys) {
    const std::string params = "{segments = 16, corridor = 3, endRadius = 6, style = 'Built', seed = 77}";
    const std::string here = winding(params);
    ASSERT_GT(here.size(), 1000u);
    std::string onThreads[2];
    std::thread a([&] { onThreads[0] = winding(params); });
    std::thread b([&] {
        std::fesetround(FE_UPWARD);
        onThreads[1] = winding(params);
        std::fesetround(FE_TONEAREST);
    });
    a.join();
    b.join();
    EXPECT_EQ(onThreads[0], here);
    EXPECT_EQ(onThreads[1], here);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        std::fesetround(FE_DOWNWARD);
        const std::string there = winding(params);
        const bool same = there == here;
        const char answer = same ? 'y' : 'n';
        [[maybe_unused]] const auto written = write(pipeEnds[1], &answer, 1);
        _exit(0);
    }
    close(pipeEnds[1]);
    char answer = 0;
    ASSERT_EQ(read(pipeEnds[0], &answer, 1), 1);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(answer, 'y');
}

} // namespace
