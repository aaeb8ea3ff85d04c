// Plots and corridors, rooms and carving: the gen.plot natives and gen.room.
#include "modes/mapgen/plot.h"
#include "modes/mapgen/random.h"
#include "modes/mapgen/room.h"
#include "modes/mapgen/tests/gen_test_util.h"
#include "modes/mapgen/tests/plot_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>

namespace {

using qor::mapgen::Blob;
using qor::mapgen::NearFilter;
using qor::mapgen::Plot;
using qor::mapgen::testing::runCases;
using qor::modes::script::GenVm;

TEST(GenPlot, LayingAndRuns) {
    runCases({
        {"local p = gen.plot() return p:count() .. tostring(p:clear(0, 0, 1000, 1000, 100))", "0true"},
        {"local p = gen.plot() return p:point(50, 50) .. p:point(50, 50) .. p:count()", "122"},
        {"return typeof(gen.plot())", "gen.plot"},
        {"return tostring(gen.plot():run(100, 100, 1, 1, 0, 0, 2, 6, 0, 1))", "nil"},
        // The last cell at 245 is past the wall grid: nothing laid.
        {"local p = gen.plot() return tostring(p:run(100, 100, 1, 1, 145, 0, 2, 6, 0, 1)) .. p:count()", "nil0"},
        {"local p = gen.plot() return #p:run(100, 100, 1, 1, 144, 0, 2, 6, 0, 1) .. ',' .. p:count()", "144,144"},
        {"local p = gen.plot() return tostring(p:run(100, 100, 1, 1, 10, 2, 2, 6, 0, 1)[1] == c(101, 101))", "true"},
        // Blocked by an earlier blob only when asked to look at it.
        {"local p = gen.plot() p:point(105, 105) "
         "return tostring(p:run(100, 100, 1, 1, 3, 0, 2, 6, 1, 1)) .. #p:run(100, 100, 1, 1, 3, 0, 2, 6, 0, 1)",
         "nil3"},
        {"local p = gen.plot() p:point(150, 150) return #p:run(100, 100, 1, 1, 3, 0, 2, 6, 1, 1)", "3"},
        {"local p = gen.plot() p:point(103, 103) return tostring(p:clear(100, 100, 2, 6, 1)) .. "
         "tostring(p:clear(100, 100, 2, 6, 0)) .. tostring(p:clear(200, 200, 2, 6, 1))",
         "falsetruetrue"},
        // A huge length wraps nothing and allocates nothing.
        {"local p = gen.plot() return tostring(p:run(100, 100, 1, 1, 2147483647, 0, 2, 6, 0, 1)) .. p:count()", "nil0"},
        {"local p = gen.plot() return tostring(p:run(100, 100, 0, 0, 2147483647, 0, 2, 6, 0, 1))",
         "~its memory guard was reached"},
    });
}

TEST(GenPlot, SpursLRunsAndEnds) {
    runCases({
        // A failed spur leaves its room table as it was.
        {"local p = gen.plot() p:point(108, 108, 0) local r = {x = 1, y = 2, radius = 3} "
         "local got = p:spur(100, 100, 1, 1, 6, 0, 2, 6, r, 0, 0, 0, 0, 1) return tostring(got) .. r.x .. r.y",
         "nil12"},
        {"local p = gen.plot() local r = {x = 1, y = 2, radius = 3} local got = p:spur(100, 100, 1, 1, 6, 0, 2, 6, "
         "r, 0, 0, 0, 0, 1) return #got .. ',' .. r.x .. ',' .. r.y .. ',' .. p:count()",
         "6,106,106,7"},
        // The filter excuses route blobs round the root.
        {"local p = gen.plot() p:point(100, 100, 1) local r = {radius = 2} "
         "return tostring(p:spur(100, 100, 1, 1, 8, 0, 2, 6, r, 0, 100, 100, 12, 1) ~= nil)",
         "true"},
        {"local p = gen.plot() local cs = p:lRun(100, 100, 104, 102, true, 2, 0, 6, 14, gen.plot(), 4, 6) "
         "return #cs .. tostring(cs[1] == c(101, 101) and cs[2] == c(102, 102) and cs[3] == c(103, 103) "
         "and cs[4] == c(104, 102)) .. p:count()",
         "4true4"},
        {"local p = gen.plot() return #p:lRun(100, 100, 100, 100, true, 2, 0, 6, 14, p, 4, 6)", "0"},
        {"local p = gen.plot() return tostring(p:lRun(100, 100, 101, 100, true, 2, 0, 6, 14, p, 4, 6))", "nil"},
        {"local p = gen.plot() return tostring(p:lRun(0, 0, 2147483647, 2147483647, true, 2, 0, 6, 14, p, 4, 6))",
         "nil"},
        {"local p = gen.plot() p:point(1, 1) return tostring(p:lEnds(0, 1, 0, 0, 100, 0))", "~lEnds: no such point"},
        {"local p = gen.plot() p:point(1, 1) return tostring(p:lEnds(2, 1, 0, 0, 100, 0))", "~lEnds: no such point"},
        {"local p = gen.plot() for i = 0, 40 do p:point(100 + i, 100 + i) end "
         "local e = p:lEnds(1, 30, 8, 12, 44, 0) return #e .. ',' .. e[1] .. ',' .. e[#e]",
         "3,31,33"},
        // Diagonal ends have one leg of 0, below minLeg 3.
        {"local p = gen.plot() for i = 0, 40 do p:point(100 + i, 100 + i) end return #p:lEnds(1, 30, 8, 12, 44, 3)",
         "0"},
    });
}

TEST(GenRoom, ShapesAndDraws) {
    runCases({
        {"local r = gen.mt19937(5) local s = r:next() local r2 = gen.mt19937(5) local t = gen.room(r2, 50, 60, 4, 0) "
         "return t.x .. t.y .. t.radius .. t.shape .. t.a .. t.b .. t.seed .. tostring(r2:next() == s)",
         "506040000true"},
        {"local r = gen.mt19937(5) local t = gen.room(r, 0, 0, 5, 1) local q = gen.mt19937(5) q:next() q:next() "
         "return t.a .. t.b .. t.radius .. tostring(r:next() == q:next())",
         "224true"},
        {"local r = gen.mt19937(9) local t = gen.room(r, 0, 0, 8, 3) return math.max(t.a, t.b) .. t.radius", "510"},
        {"local r = gen.mt19937(9) local ok = true for i = 1, 20 do local t = gen.room(r, 0, 0, 12, 2) "
         "ok = ok and t.radius == 12 and (t.b == 1 or t.b == 2) and t.a == 6 end return tostring(ok)",
         "true"},
        {"gen.room(gen.mt19937(1), 0, 0, 4, 6)", "~room: no such shape"},
        {"gen.room(gen.mt19937(1), 0, 0, 4, -1)", "~room: no such shape"},
        {"local t = gen.room(gen.mt19937(3), 0, 0, 2147483647, 5) return t.radius", "2147483647"},
    });
}

TEST(GenRoom, Carving) {
    runCases({
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 0}) return p:carve({}, 0, 0, 0):count()", "1"},
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 1}) return p:carve({}, 0, 0, 0):count()", "1"},
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 2}) return p:carve({}, 0, 0, 0):count()", "9"},
        {"local p = gen.plot() p:add({x = 100, y = 100, shape = 1, a = 1, b = 1}) return p:carve({}, 0, 0, 0, "
         "false):count()",
         "9"},
        // Four cells round a closed one: filled, or kept closed with false.
        {"local p = gen.plot() for _, d in {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}} do p:point(100 + d[1], 100 + d[2]) "
         "end local a, b = p:carve({}, 0, 0, 0), p:carve({}, 0, 0, 0, false) "
         "return a:count() .. tostring(a:has(c(100, 100))) .. b:count() .. tostring(b:has(c(100, 100)))",
         "5true4false"},
        // A ring's block closes unless a way comes within reach of it.
        {"local p = gen.plot() p:add({x = 100, y = 100, shape = 3, a = 5, b = 5}) "
         "local shut = p:carve({}, 2, c(0, 0), 0, false) local kept = p:carve({c(100, 100)}, 2, c(0, 0), 0, false) "
         "return shut:count() .. ',' .. tostring(shut:has(c(100, 100))) .. ',' .. kept:count()",
         "96,false,121"},
        {"local p = gen.plot() p:add({x = 100, y = 100, shape = 3, a = 5, b = 5}) "
         "return p:carve({c(106, 100)}, 2, c(0, 0), 0, false):count()",
         "121"},
        {"local p = gen.plot() p:add({x = 100, y = 100, shape = 3, a = 5, b = 5}) "
         "return p:carve({}, 2, c(100, 100), 0, false):count()",
         "121"},
        // With a negative reach the ways spare nothing: the block still closes
        // unless it lies in the kept area.
        {"local p = gen.plot() p:add({x = 100, y = 100, shape = 3, a = 5, b = 5}) "
         "return p:carve({c(100, 100)}, -1, c(0, 0), 0, false):count() .. ',' .. "
         "p:carve({c(100, 100)}, -1, c(100, 100), 0, false):count()",
         "96,121"},
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 2147483647, shape = 5, seed = 7}) "
         "p:carve({}, 0, 0, 0)",
         "~mapgen: a cell past the grid ("},
        {"local p = gen.plot() p:add({x = 100, y = 100, shape = 1, a = 2147483647, b = 3}) p:carve({}, 0, 0, 0)",
         "~mapgen: a cell past the grid ("},
        {"local p = gen.plot() p:add(gen.room(gen.mt19937(4), 100, 100, 12, 5)) local s = p:carve({}, 0, 0, 0) "
         "return tostring(s:count() > 20 and s:has(c(100, 100)))",
         "true"},
    });
}

TEST(GenPlot, NearEqualsAScan) {
    std::mt19937 rng(7);
    for (const int size : {0, 1, 2, 10, 100, 1000, 5000}) {
        Plot plot;
        for (int i = 0; i < size; ++i) {
            Blob b;
            // Mostly in the wall grid, a few past the grid.
            b.x = static_cast<std::int32_t>(rng() % 600) - 200;
            b.y = static_cast<std::int32_t>(rng() % 600) - 200;
            b.radius = static_cast<std::int32_t>(rng() % 20) - 4; // a script may lay negative radii
            plot.lay(b, static_cast<std::int32_t>(rng() % 3));
        }
        for (int q = 0; q < 2000; ++q) {
            const std::int64_t x = static_cast<std::int64_t>(rng() % 700) - 250;
            const std::int64_t y = static_cast<std::int64_t>(rng() % 700) - 250;
            const std::int64_t width = rng() % 5, gap = static_cast<std::int64_t>(rng() % 8) - 1;
            const std::int64_t upTo = static_cast<std::int64_t>(rng() % (size + 2));
            const NearFilter f{x + 3, y, static_cast<std::int64_t>(rng() % 20),
                               static_cast<std::int32_t>(rng() % 4) - 1};
            const std::span<const NearFilter> filters(&f, q % 2);
            ASSERT_EQ(plot.near(x, y, width, gap, upTo, filters),
                      qor::mapgen::testing::nearByScan(plot, x, y, width, gap, upTo, filters))
                << size << " blobs, query " << q;
        }
    }
}

TEST(GenPlot, EveryBlobCountsItsBytes) {
    // A loop of corridors grows no further than the memory guard.
    GenVm::Limits limits;
    limits.memory = 16777216;
    runCases({{"local p = gen.plot() for i = 1, 1000000 do p:run(100, 100, 1, 1, 100, 0, 2, 6, 0, 1) end",
               "~its memory guard was reached"}},
             limits);
}

} // namespace
