// Walls, back walls and the placement natives.
#include "modes/mapgen/tests/gen_test_util.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using qor::mapgen::testing::runCases;

TEST(GenWalls, WallsAndBackWalls) {
    runCases({
        // One open cell: eight walls, the NE one of shape 1, the N one 9.
        {"local w = gen.wallsAround(gen.cells({c(100, 100)})) "
         "return w:count() .. ',' .. w:get(c(101, 99)) .. ',' .. w:get(c(100, 98))",
         "8,1,9"},
        {"local w = gen.wallsAround(gen.cells()) return w:count() .. gen.backWalls(w, gen.cells()):count()", "00"},
        {"gen.wallsAround(gen.cells({c(-127, 0)}))", "~mapgen: a cell past the grid (-129, 0)"},
        // A diamond room: its back walls' mounts are open, each wall SW-facing
        // (shape 1) or SE-facing (shape 0).
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 4}) local open = p:carve({}, 0, 0, 0) "
         "local w = gen.wallsAround(open) local b = gen.backWalls(w, open) local ok = b:count() > 0 "
         "for i = 1, b:count() do local wall, mount = b:at(i) ok = ok and open:has(mount) and not open:has(wall) "
         "and (w:get(wall) == 0 or w:get(wall) == 1) end return tostring(ok)",
         "true"},
        {"local open = gen.cells({c(100, 100)}) local w = gen.wallsAround(open) "
         "local b = gen.backWalls(w, open) local wall, mount = b:at(1) return b:count() .. tostring(wall == c(99, 99) "
         "and mount == c(100, 100))",
         "2true"},
        {"local open = gen.cells({c(100, 100)}) local w = gen.wallsAround(open) local b = gen.backWalls(w, open) "
         "b:at(b:count() + 1)",
         "~backs: no such back wall"},
        {"local open = gen.cells({c(100, 100)}) local w = gen.wallsAround(open) "
         "local b = gen.backWalls(w, open, gen.cells(w:cells())) return b:count()",
         "0"},
    });
}

// A hall with long straight walls for the searches over back walls.
constexpr const char* kHall =
    "local p = gen.plot() p:add({x = 100, y = 100, shape = 1, a = 6, b = 6}) local open = p:carve({}, 0, 0, 0) "
    "local w = gen.wallsAround(open) local b = gen.backWalls(w, open) ";

TEST(GenWalls, BackWallSearches) {
    const std::string hall = kHall;
    const std::string cases[][2] = {
        {"local path = open:list() return #b:mounts(w, 1, open, gen.cells(), path, 3, 3, 100, 0, 10)", "0"},
        {"local path = open:list() return #b:mounts(w, 1, open, gen.cells(), path, 1, 100, 100, 0, 0)", "0"},
        {"local path = open:list() local m = b:mounts(w, 1, open, gen.cells(), path, 1, 100, 100, 0, 3) "
         "return #m",
         "3"},
        {"local path = open:list() local m = b:mounts(w, 1, open, gen.cells(), path, 1, 100, 100, 3, 50) "
         "local ok = #m > 1 for i = 2, #m do local a = b:at(m[i]) for j = 1, i - 1 do local o = b:at(m[j]) "
         "ok = ok and util.chebyshev(a, o) >= 3 end end return tostring(ok)",
         "true"},
        {"local wall = b:straightBack(w, 1, c(100, 100), {}) return tostring(wall ~= nil and w:get(wall) == 1)",
         "true"},
        {"return tostring(b:straightBack(w, 1, c(100, 100), w:cells()))", "nil"},
        {"local _, mount = b:at(1) local n = b:near(mount, 0) local ok = #n > 0 for _, i in ipairs(n) do "
         "local _, m = b:at(i) ok = ok and m == mount end return tostring(ok)",
         "true"},
    };
    std::vector<qor::mapgen::testing::Case> list;
    std::vector<std::string> bodies;
    for (const auto& c : cases)
        bodies.push_back(hall + c[0]);
    for (std::size_t i = 0; i < bodies.size(); ++i)
        list.push_back({bodies[i].c_str(), cases[i][1].c_str()});
    runCases(list);
}

TEST(GenPlacement, ListsAndDraws) {
    runCases({
        {"local l = gen.roomy(gen.cells({c(100, 100), c(102, 100), c(104, 100)})) return l:count()", "0"},
        {"local l = gen.roomy(gen.cells({c(100, 100)})) l:at(1)", "~list: no such cell"},
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 2}) local open = p:carve({}, 0, 0, 0) "
         "local l = gen.roomy(open) return l:count() .. tostring(l:at(1) == c(100, 100))",
         "1true"},
        // tries 0: nil, no draw.
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 2}) local l = gen.roomy(p:carve({}, 0, 0, 0)) "
         "local r, q = gen.minstd(3), gen.minstd(3) local got = gen.freeCell(r, l, gen.cells(), c(0, 0), 0, nil, 0, 0) "
         "return tostring(got) .. tostring(r:next() == q:next())",
         "niltrue"},
        // Every cell used: tries draws, then nil.
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 2}) local l = gen.roomy(p:carve({}, 0, 0, 0)) "
         "local r, q = gen.minstd(3), gen.minstd(3) for _ = 1, 5 do q:next() end "
         "local got = gen.freeCell(r, l, gen.cells({l:at(1)}), c(0, 0), 0, nil, 0, 5) "
         "return tostring(got) .. tostring(r:next() == q:next())",
         "niltrue"},
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 2}) local l = gen.roomy(p:carve({}, 0, 0, 0)) "
         "local used = gen.cells() local got = gen.freeCell(gen.minstd(3), l, used, c(0, 0), 0, nil, 0, 5) "
         "return tostring(got == c(100, 100) and used:has(got))",
         "true"},
        {"local l = gen.roomy(gen.cells()) gen.freeCell(gen.minstd(1), l, gen.cells(), 0, 0, nil, 0, 1)",
         "~freeCell: no cells"},
        {"local l = gen.roomy(gen.cells()) return #gen.scatter(gen.minstd(1), l, 0, 3, 10, gen.cells(), gen.cells(), "
         "nil, nil, 0, 0)",
         "0"},
        {"local l = gen.roomy(gen.cells()) gen.scatter(gen.minstd(1), l, 1, 3, 10, gen.cells(), gen.cells(), nil, "
         "nil, 0, 0)",
         "~scatter: no cells"},
        // kinds 1: kind 1 every time, two draws a placement.
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 8}) local l = gen.roomy(p:carve({}, 0, 0, 0)) "
         "local r, q = gen.minstd(7), gen.minstd(7) local got = gen.scatter(r, l, 1, 1, 1, gen.cells(), gen.cells(), "
         "nil, nil, 0, 0) q:next() q:next() return #got .. got[1][2] .. tostring(r:next() == q:next())",
         "11true"},
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 8}) local l = gen.roomy(p:carve({}, 0, 0, 0)) "
         "local used, mark = gen.cells(), gen.cells() local got = gen.scatter(gen.minstd(7), l, 5, 2, 30, used, "
         "gen.cells(), nil, nil, 0, 0, {mark, 1}) return #got .. ',' .. used:count() .. ',' .. "
         "tostring(mark:count() >= 9)",
         "5,5,true"},
        {"local l = gen.roomy(gen.cells({c(100, 100), c(101, 99), c(101, 101), c(99, 101), c(99, 99)})) "
         "gen.scatter(gen.minstd(7), l, 1, 1, 1, gen.cells(), gen.cells(), nil, nil, 0, 0, {5, 1})",
         "~gen.cells expected"},
        {"local l = gen.roomy(gen.cells({c(100, 100), c(101, 99), c(101, 101), c(99, 101), c(99, 99)})) "
         "gen.scatter(gen.minstd(7), l, 1, 1, 1, gen.cells(), gen.cells(), nil, nil, 0, 0, {gen.cells(), 1000})",
         "~mapgen: a cell past the grid ("},
    });
}

TEST(GenPlacement, AroundACell) {
    runCases({
        {"local open = gen.cells({c(100, 100), c(101, 100)}) return tostring(gen.firstAround(c(100, 100), 0, 0, open, "
         "gen.cells(), false) == c(100, 100)) .. tostring(gen.firstAround(c(101, 100), 0, 0, open, gen.cells()))",
         "truenil"},
        {"local open = gen.cells({c(150, 150)}) return tostring(gen.firstAround(c(100, 100), 0, 2147483647, open, "
         "gen.cells()) == c(150, 150))",
         "true"},
        {"return tostring(gen.firstAround(c(100, 100), 0, 2147483647, gen.cells(), gen.cells()))", "nil"},
        {"return tostring(gen.firstAround(c(100, 100), 3, 2, gen.cells({c(100, 100)}), gen.cells()))", "nil"},
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 4}) local open = p:carve({}, 0, 0, 0) "
         "return tostring(gen.firstAround(c(90, 100), 0, 20, open, gen.cells(), true) == c(98, 100))",
         "true"},
        {"local p = gen.plot() p:add({x = 100, y = 100, radius = 4}) local open = p:carve({}, 0, 0, 0) "
         "return tostring(gen.unusedAround(open, gen.cells(), c(100, 100))) .. "
         "tostring(gen.unusedAround(open, gen.cells({c(101, 99)}), c(100, 100))) .. "
         "#gen.spotsNear({c(100, 100), c(100, 104), c(90, 90)}, c(100, 100), 0, 3, open, gen.cells(), c(0, 0), 0)",
         "truefalse1"},
    });
}

// A centre far off the grid, or no cell at all (a key that is no number),
// is answered at once: the squares short of the grid are not counted through.
TEST(GenPlacement, AroundACentreOffTheGrid) {
    const auto t0 = std::chrono::steady_clock::now();
    runCases({
        {"local open = gen.cells({c(150, 150)}) return tostring(gen.firstAround(c(2000000, 100), 0, 2147483647, "
         "open, gen.cells()) == c(150, 150)) .. tostring(gen.firstAround(c(100, -2000000), 5, 2147483647, open, "
         "gen.cells()) == c(150, 150))",
         "truetrue"},
        {"return tostring(gen.firstAround(0 / 0, 0, 2147483647, gen.cells({c(150, 150)}), gen.cells()))", "nil"},
    });
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

} // namespace

namespace {

// Loops a script asks for pass safepoints, so that the guards end them.
TEST(GenPlacement, LongLoopsMeetTheGuards) {
    qor::modes::script::GenVm::Limits limits;
    limits.milliseconds = 300;
    const char* setup =
        "local p = gen.plot() p:add({x = 100, y = 100, radius = 2}) local l = gen.roomy(p:carve({}, 0, "
        "0, 0)) local used = gen.cells({l:at(1)}) ";
    const std::string free = std::string(setup) + "gen.freeCell(gen.minstd(1), l, used, 0, 0, nil, 0, 2147483647)";
    const std::string scatter = std::string(setup) +
                                "gen.scatter(gen.minstd(1), l, 2147483647, 2, 2147483647, used, gen.cells(), nil, nil, "
                                "0, 0)";
    runCases({{free.c_str(), "~guard was reached"}, {scatter.c_str(), "~guard was reached"}}, limits);
}

// Mod modules may call the natives with anything: errors, never a crash, and
// the memory guard holding.
TEST(GenPlacement, HostileArguments) {
    qor::modes::script::GenVm::Limits limits;
    limits.memory = 16777216;
    runCases({{"local big = {0, 1, -1, 5, 100, 2147483647, -2147483648, 1e300, -1e300, 0/0} "
               "local r = gen.mt19937(1) local n = 0 "
               "for s = 0, 5 do for i = 1, #big do local ok, room = pcall(gen.room, r, 100, 100, big[i], s) "
               "if ok then local p = gen.plot() p:add(room) if pcall(p.carve, p, {c(100, 100)}, big[i], 0, big[i]) "
               "then n += 1 end end end end "
               "for i = 1, #big do for j = 1, #big do local p = gen.plot() "
               "pcall(p.run, p, 100, 100, big[i], big[j], big[i], 0, 2, 6, big[j], 1) "
               "pcall(p.spur, p, 100, 100, big[i], big[j], big[j], 0, 2, 6, {}, big[i], 0, 0, big[i], 1) "
               "pcall(p.lRun, p, 100, 100, big[i], big[j], true, big[i], big[j], 6, 14, p, 2, big[i]) "
               "pcall(gen.firstAround, c(100, 100), big[i], big[j], gen.cells(), gen.cells(), true) end end "
               "local p = gen.plot() for i = 1, 5000 do p:point(10 + i % 235, 10 + (i * 7) % 235) end "
               "local open = p:carve({}, 0, 0, 0) local w = gen.wallsAround(open) local b = gen.backWalls(w, open) "
               "b:mounts(w, 1, open, gen.cells(), {}, 0, 2147483647, 5, 2, 2147483647) "
               "b:straightBack(w, 0, c(100, 100), {}) b:near(c(100, 100), 2147483647) "
               "return tostring(n > 0)",
               "true"}},
             limits);
}

} // namespace
