// The built-in module util: cell keys, steps, distances and whole-number
// arithmetic, run as a generator script runs them.
#include "modes/mapgen/cells.h"
#include "modes/mapgen/tests/gen_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using qor::mapgen::testing::runOne;

std::string util(const std::string& expression) {
    return runOne("local util = require('util')\nreturn {f = function() return " + expression + " end}");
}

TEST(GenUtil, EdgeCases) {
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"util.cell(0, -2048)", "0"},
        {"util.cell(0, 2047)", "4095"},
        {"select(1, util.xy(0)) .. ',' .. select(2, util.xy(0))", "0,-2048"},
        {"util.x(-1)", "-1"},
        {"util.y(-1)", "2047"},
        {"util.idiv(-7, 2)", "-3"},
        {"util.irem(-7, 2)", "-1"},
        {"util.idiv(7, -2)", "-3"},
        {"util.irem(7, -2)", "1"},
        {"util.idiv(0, -5) == 0 and 1 / util.idiv(0, -5)", "-inf"},
        {"util.u32(-1)", "4294967295"},
        {"util.u32(4294967296)", "0"},
        {"util.hash(4294967295, 4294967295, 4294967295)", "0"},
        {"util.manhattan(util.cell(4, 10), util.cell(4, -3))", "13"},
        {"util.manhattan(util.cell(4, 10), util.cell(4, 10) + util.SIDES[1])", "2"},
        {"util.chebyshev(util.cell(4, 10), util.cell(4, 10) + util.SIDES[3])", "1"},
        {"util.step(-1, -1) == util.SIDES[4] and util.step(2, 0) == util.CORNERS[2]", "true"},
        {"util.SIDE_DX[4095] .. ',' .. util.SIDE_DY[4095] .. ',' .. util.SIDE_DX[-4097] .. ',' .. util.SIDE_DY[-4097]",
         "1,-1,-1,-1"},
        {"util.worldX(util.cell(3, 7)) .. ',' .. util.worldY(util.cell(3, 7))", "80.5,172.5"},
        {"util.centre({x = 2, y = -1})", "10239"},
        {"util.find({5, 6, 7}, 6)", "2"},
        {"util.find({5, 6, 7}, 8) == nil", "true"},
        {"(function() local s = {} util.insertSquare(s, util.cell(5, 5), 1) local n = 0 for _ in pairs(s) do n += 1 "
         "end "
         "return n end)()",
         "9"},
        {"util.allIn({1, 2}, {[1] = true, [2] = 1}) and not util.allIn({1, 3}, {[1] = true, [3] = false})", "true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(util(c.expression), c.expected) << c.expression;
}

// The script's keys and the native conversion agree.
TEST(GenUtil, NativeKeysMatchTheScripts) {
    using qor::mapgen::Cell;
    using qor::mapgen::cellOf;
    using qor::mapgen::keyOf;
    EXPECT_EQ(keyOf(-1, 5), -2043);
    EXPECT_EQ(cellOf(-2043), (Cell{-1, 5}));
    EXPECT_EQ(cellOf(0), (Cell{0, -2048}));
    EXPECT_EQ(cellOf(1000.7), cellOf(1000));
    EXPECT_EQ(cellOf(-1), (Cell{-1, 2047}));
    for (int x = -130; x <= 390; x += 7)
        for (int y = -2048; y <= 2047; y += 97)
            ASSERT_EQ(cellOf(keyOf(x, y)), (Cell{x, y}));
    // Keys past 64 bits name a cell past the grid.
    for (double key : {std::nan(""), HUGE_VAL, -HUGE_VAL, 9.3e18, -9.3e18, 1e300})
        EXPECT_FALSE(qor::mapgen::inGrid(cellOf(key))) << key;
    EXPECT_TRUE(qor::mapgen::inGrid(-128, -128));
    EXPECT_TRUE(qor::mapgen::inGrid(383, 383));
    EXPECT_FALSE(qor::mapgen::inGrid(384, 0));
    EXPECT_FALSE(qor::mapgen::inGrid(0, -129));
}

} // namespace
