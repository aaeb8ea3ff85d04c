// Cells, cell sets and cell maps: the native stores and their gen methods.
#include "modes/mapgen/cell_map.h"
#include "modes/mapgen/cell_set.h"
#include "modes/mapgen/tests/gen_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::mapgen::Cell;
using qor::mapgen::CellMap;
using qor::mapgen::CellSet;
using qor::mapgen::testing::runCases;
using qor::mapgen::testing::runOne;
using qor::modes::script::GenVm;

TEST(GenCells, TheGridAndItsEdges) {
    runCases({
        {"gen.cells():add(0)", "~mapgen: a cell past the grid (0, -2048)"},
        {"local s = gen.cells() return tostring(s:add(c(-128, -128))) .. tostring(s:add(c(383, 383)))", "truetrue"},
        {"gen.cells():add(c(384, 0))", "~mapgen: a cell past the grid (384, 0)"},
        {"gen.cells():add(c(0, -129))", "~mapgen: a cell past the grid (0, -129)"},
        {"local s = gen.cells({c(3, 4)}) return s:has(c(3, 4) + 0.7)", "true"},
        {"local s = gen.cells() return tostring(s:has(0/0)) .. tostring(s:remove(1/0)) .. tostring(s:has(1e300))",
         "falsefalsefalse"},
        {"gen.cells():add(0/0)", "~mapgen: a cell past the grid ("},
        {"gen.cells():add(2^70)", "~mapgen: a cell past the grid ("},
    });
}

TEST(GenCells, SetMethods) {
    runCases({
        {"local s = gen.cells() return s:count() .. #s:list() .. tostring(s:has(c(1, 1))) .. tostring(s:remove(c(1, "
         "1)))",
         "00falsefalse"},
        {"local s = gen.cells() return tostring(s:add(c(1, 1))) .. tostring(s:add(c(1, 1))) .. s:count()",
         "truefalse1"},
        {"local s = gen.cells({c(1, 1), c(2, 2)}) s:remove(c(1, 1)) s:removeAll({c(2, 2), 0, 'x'}) return s:count() "
         ".. #s:list()",
         "00"},
        {"local s = gen.cells({c(5, 2), c(3, 9), c(3, -1)}) local l = s:list() return l[1] == c(3, -1) and l[2] == "
         "c(3, 9) and l[3] == c(5, 2)",
         "true"},
        {"local s = gen.cells() s:addSquare(c(10, 10), 1) s:addSquare(c(40, 40), -1) return s:count()", "9"},
        {"local s = gen.cells() s:addSquare(c(10, 10), 2^40) return 1", "~mapgen: a cell past the grid"},
        // Cells added before a failing one stay.
        {"local s = gen.cells() pcall(s.addAll, s, {c(1, 1), 0, c(2, 2)}) return s:count()", "1"},
        {"local s = gen.cells(table.freeze({c(1, 1), c(2, 2)})) return s:count()", "2"},
        {"local s = gen.cells(5) return s:count()", "0"},
        {"local s = gen.cells({c(1, 1)}) local t = s:clone() t:add(c(2, 2)) return s:count() .. t:count()", "12"},
        {"local m = gen.cellmap() m:set(c(10, 10), 3) m:set(c(50, 50), 4) local s = gen.cells() "
         "s:addAroundFloors(m, {3}, 1) return s:count() .. tostring(s:has(c(11, 9))) .. tostring(s:has(c(50, 50)))",
         "9truefalse"},
        {"gen.cells():addAroundFloors(gen.cellmap(), 3, 1)", "~table expected"},
    });
}

TEST(GenCells, ReachAndLineAcross) {
    runCases({
        {"local s = gen.cells({c(5, 5)}) local r = s:reach(c(5, 5)) return r:count() .. tostring(r:has(c(5, 5)))",
         "1true"},
        {"local s = gen.cells({c(5, 5), c(6, 4)}) return s:reach(c(5, 5), {c(5, 5)}):count()", "0"},
        {"local s = gen.cells({c(5, 5)}) return s:reach(c(9, 9)):count() .. s:reach(0):count()", "00"},
        // Sides join (6, 4) and (7, 5); (5, 6) touches (5, 5) by no side.
        {"local s = gen.cells({c(5, 5), c(6, 4), c(7, 5), c(5, 6)}) local r = s:reach(c(5, 5)) return r:count() .. "
         "tostring(r:has(c(5, 6)))",
         "3false"},
        {"local s = gen.cells({c(5, 5), c(6, 4), c(7, 5)}) return s:reach(c(5, 5), {c(6, 4), 0}):count()", "1"},
        // A corridor running NE, five cells across: the cell, those SE of it, then those NW.
        {R"(local s = gen.cells()
            for k = -5, 5 do for j = -2, 2 do s:add(c(50 + k + j, 50 - k + j)) end end
            local l = s:lineAcross(c(50, 50), util.SIDES[1], 5)
            local want = {c(50, 50), c(51, 51), c(52, 52), c(49, 49), c(48, 48)}
            if #l ~= #want then return #l end
            for i = 1, #want do if l[i] ~= want[i] then return i end end
            return 'ok')",
         "ok"},
        {"local s = gen.cells() s:addSquare(c(50, 50), 3) return #s:lineAcross(c(50, 50), util.SIDES[1], 1) .. "
         "#s:lineAcross(c(50, 50), util.SIDES[1], 0) .. #s:lineAcross(c(90, 90), util.SIDES[1], 4)",
         "310"},
        {"local s = gen.cells() s:addSquare(c(50, 50), 3) return #s:lineAcross(c(50, 50), util.SIDES[1], 9, "
         "gen.cells({c(51, 51)}))",
         "4"},
    });
}

TEST(GenCells, MapMethods) {
    runCases({
        {"local m = gen.cellmap() return tostring(m:get(c(1, 1))) .. m:count() .. #m:cells()", "nil00"},
        {"local m = gen.cellmap() m:set(c(1, 1), 0) local a = m:get(c(1, 1)) m:set(c(1, 1)) return a .. "
         "tostring(m:get(c(1, 1))) .. m:count()",
         "0nil0"},
        {"local m = gen.cellmap() m:set(c(1, 1), 32768)",
         "~invalid argument #3 to 'set' (cellmap: a value from 0 to "
         "32767)"},
        {"local m = gen.cellmap() m:set(c(1, 1), -1)", "~cellmap: a value from 0 to 32767"},
        {"local m = gen.cellmap() m:set(c(1, 1), 32767) return m:get(c(1, 1))", "32767"},
        {"local m = gen.cellmap() m:set(0, 1)", "~mapgen: a cell past the grid (0, -2048)"},
        {"local m = gen.cellmap() m:set(0) return tostring(m:get(0)) .. m:count()", "nil0"},
        {"local s = gen.cells() s:addSquare(c(20, 20), 4) local m = gen.cellmap() m:fill(s, 5) return m:count() == "
         "s:count() and m:get(c(24, 16)) == 5",
         "true"},
        {"local a = gen.cellmap() a:set(c(1, 1), 2) local b = gen.cellmap() b:fill(a, 9) return b:get(c(1, 1)) .. "
         "b:count()",
         "91"},
        {"gen.cellmap():fill(gen.cells(), 40000)",
         "~invalid argument #3 to 'fill' (cellmap: a value from 0 to "
         "32767)"},
        {"gen.cellmap():fill({}, 1)", "~invalid argument #2 to 'fill' (gen.cellmap expected, got table)"},
        {"local m = gen.cellmap() m:set(c(3, 9), 1) m:set(c(3, -1), 1) local l = m:cells() return l[1] == c(3, -1)",
         "true"},
    });
}

TEST(GenCells, AbsorbAndPainting) {
    runCases({
        // Four sides of floor 7: the base cell takes 7 and the largest layer.
        {R"(local m, layer = gen.cellmap(), gen.cellmap()
            local p = c(20, 20)
            m:set(p, 1)
            for i, s in util.SIDES do m:set(p + s, 7) layer:set(p + s, i) end
            m:absorb(layer, 1, {}, 1)
            return m:get(p) .. ',' .. layer:get(p))",
         "7,4"},
        // Two of 7 and two of 9: it stays.
        {R"(local m, layer = gen.cellmap(), gen.cellmap()
            local p = c(20, 20)
            m:set(p, 1)
            m:set(p + util.SIDES[1], 7) m:set(p + util.SIDES[2], 7)
            m:set(p + util.SIDES[3], 9) m:set(p + util.SIDES[4], 9)
            m:absorb(layer, 1, {}, 3)
            return m:get(p) .. tostring(layer:get(p)))",
         "1nil"},
        // Ringed by a harming floor: it stays.
        {R"(local m, layer = gen.cellmap(), gen.cellmap()
            local p = c(20, 20)
            m:set(p, 1)
            for _, s in util.SIDES do m:set(p + s, 7) end
            m:absorb(layer, 1, {7}, 1)
            return m:get(p))",
         "1"},
        // Three sides are enough, and no layer counts as 0.
        {R"(local m, layer = gen.cellmap(), gen.cellmap()
            local p = c(20, 20)
            m:set(p, 1)
            for i = 1, 3 do m:set(p + util.SIDES[i], 7) end
            m:absorb(layer, 1, {}, 0)
            local before = m:get(p)
            m:absorb(layer, 1, {}, 1)
            return before .. m:get(p) .. layer:get(p))",
         "170"},
        {R"(local m, layer = gen.cellmap(), gen.cellmap()
            local within = gen.cells() within:addSquare(c(100, 100), 10)
            m:paintWithin(layer, c(100, 100), 2, within, 4, 6)
            return m:count() .. tostring(m:get(c(102, 100))) .. tostring(m:get(c(101, 101))) ..
                   tostring(m:get(c(102, 101))) .. layer:get(c(100, 98)))",
         "1344nil6"},
        // However large the radius, only the grid's cells are visited.
        {R"(local m, layer = gen.cellmap(), gen.cellmap()
            local within = gen.cells() within:addSquare(c(100, 100), 3)
            m:paintWithin(layer, c(100, 100), 2^31, within, 4, 6)
            m:paintWithin(layer, c(100, 100), -5, within, 5, 6)
            return m:count())",
         "49"},
        {R"(local m, layer = gen.cellmap(), gen.cellmap()
            local open = gen.cells() open:addSquare(c(100, 100), 3)
            m:paintAround(layer, {c(100, 100), c(103, 103), 'x'}, open, 2, 1)
            return m:count() .. tostring(m:get(c(101, 99))) .. tostring(m:get(c(103, 103))))",
         "52nil"},
    });
}

TEST(GenCells, RoughBlobs) {
    runCases({
        {R"(local m, layer, r, s = gen.cellmap(), gen.cellmap(), gen.minstd(5), gen.minstd(5)
            local open = gen.cells() open:addSquare(c(100, 100), 20)
            m:roughBlobs(layer, r, {c(100, 100)}, 0, {1}, {false}, open, gen.cells(), 2)
            m:roughBlobs(layer, r, {}, 5, {1}, {false}, open, gen.cells(), 2)
            return r:next() == s:next() and m:count() == 0)",
         "true"},
        {"local m = gen.cellmap() m:roughBlobs(gen.cellmap(), gen.minstd(1), {}, 1, {1, 2}, {false}, gen.cells(), "
         "gen.cells(), 0)",
         "~invalid argument #7 to 'roughBlobs' (roughBlobs: a harm for each floor)"},
        {"local m = gen.cellmap() m:roughBlobs(gen.cellmap(), gen.mt19937(1), {}, 1, {}, {}, gen.cells(), "
         "gen.cells(), 0)",
         "~gen.minstd expected"},
        // Patches lie on deep open cells only; a harming floor keeps off the cool cells.
        {R"(local m, layer = gen.cellmap(), gen.cellmap()
            local open = gen.cells() open:addSquare(c(100, 100), 12)
            local cool = gen.cells() cool:addSquare(c(100, 100), 12)
            m:roughBlobs(layer, gen.minstd(3), {c(100, 100), c(105, 95)}, 20, {4}, {true}, open, cool, 1)
            local harmless = gen.cellmap()
            harmless:roughBlobs(layer, gen.minstd(3), {c(100, 100), c(105, 95)}, 20, {4}, {false}, open, cool, 1)
            for _, k in harmless:cells() do
              if not open:has(k) or not open:has(k + util.CORNERS[1]) then return 'not deep' end
            end
            return m:count() .. ' ' .. tostring(harmless:count() > 20) .. ' ' .. tostring(harmless:count() == layer:count()))",
         "0 true true"},
    });
}

// A count the script gives can't run on past the guards.
TEST(GenCells, HugeCountsAreStoppedByTheTimeGuard) {
    GenVm::Limits limits;
    limits.milliseconds = 200;
    runCases({{R"(local m, layer = gen.cellmap(), gen.cellmap()
                  local open = gen.cells() open:addSquare(c(100, 100), 30)
                  m:roughBlobs(layer, gen.minstd(1), {c(100, 100)}, 1e15, {1}, {false}, open, gen.cells(), 0))",
               "throws GenerationFailed: mapgen: the generator failed (its time guard was reached)"},
              {R"(local m, layer = gen.cellmap(), gen.cellmap()
                  local s = gen.cells() s:addSquare(c(100, 100), 100)
                  m:fill(s, 1)
                  m:absorb(layer, 1, {}, 2^31))",
               "throws GenerationFailed: mapgen: the generator failed (its time guard was reached)"}},
             limits);
}

TEST(CellStores, IterationOrderAndCopies) {
    CellSet set;
    EXPECT_FALSE(set.has(0, 0));
    EXPECT_TRUE(set.add(383, -128));
    EXPECT_TRUE(set.add(-128, 383));
    EXPECT_TRUE(set.add(-128, -128));
    EXPECT_EQ(set.cells(), (std::vector<Cell>{{-128, -128}, {-128, 383}, {383, -128}}));
    CellSet copy = set;
    EXPECT_TRUE(copy.remove(-128, 383));
    EXPECT_EQ(set.count(), 3);
    EXPECT_EQ(copy.count(), 2);
    copy = CellSet();
    EXPECT_EQ(copy.count(), 0);
    EXPECT_TRUE(copy.cells().empty());
    EXPECT_THROW(set.add(384, 0), std::out_of_range);

    CellMap map;
    EXPECT_EQ(map.value(0, 0), -1);
    map.set(5, 5, 12);
    map.unset(6, 6);
    map.unset(1000, 0);
    EXPECT_EQ(map.value(5, 5), 12);
    EXPECT_EQ(map.valued().count(), 1);
    CellMap other = map;
    other.unset(5, 5);
    EXPECT_EQ(map.value(5, 5), 12);
    EXPECT_EQ(other.value(5, 5), -1);
    EXPECT_EQ(other.valued().count(), 0);
}

} // namespace
