// Reading Luau data modules into plain values, and the data's text lines.
#include "modes/script/luau_data.h"
#include "modes/script/data_text.h"
#include "modes/script/lobby_things.h"
#include "modes/script/luau_vm.h"

#include "qor/core/rounding.h"
#include "qor/core/tests/rounding_mode.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::modes::LuauData;
using qor::modes::readLuauData;

// The message a read or an accessor throws; empty when it passes.
template <class F>
std::string failure(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

std::string readFailure(const std::string& source) {
    return failure([&] { readLuauData("test", source); });
}

std::string nested(int tables, const std::string& inner) {
    std::string s = "return ";
    for (int i = 0; i < tables; ++i)
        s += "{";
    s += inner;
    for (int i = 0; i < tables; ++i)
        s += "}";
    return s;
}

TEST(LuauData, ReadsPlainValuesWithTheirPaths) {
    const LuauData d = readLuauData("test", R"(
        return {
            name = "Tide", on = true, rules = { {gold = 1}, {gold = 2}, {gold = 3.5} },
            table.freeze({ 7, 8, inner = table.freeze({ x = 1 }) }),
        })");
    ASSERT_EQ(d.kind, LuauData::Table);
    EXPECT_EQ(d.path, "");
    EXPECT_EQ(d.field("name").asString(), "Tide");
    EXPECT_TRUE(d.field("on").asBool());
    const LuauData& rules = d.field("rules");
    EXPECT_EQ(rules.path, "rules");
    EXPECT_EQ(rules.item(2).field("gold").path, "rules[3].gold");
    EXPECT_EQ(rules.item(1).field("gold").asInt(), 2);
    // A frozen table reads as what it holds.
    const LuauData& frozen = d.item(0);
    EXPECT_EQ(frozen.path, "[1]");
    EXPECT_EQ(frozen.size(), 2u);
    EXPECT_EQ(frozen.item(1).asNumber(), 8);
    EXPECT_EQ(frozen.field("inner").field("x").path, "[1].inner.x");
    EXPECT_EQ(d.find("missing"), nullptr);
    EXPECT_EQ(failure([&] { d.field("missing"); }), "the data has no missing");
    EXPECT_EQ(failure([&] { rules.item(3); }), "rules has no [4] (its list has 3)");
    EXPECT_EQ(failure([&] { rules.expectSize(2); }), "rules has 3, not 2");
    EXPECT_EQ(failure([&] { rules.item(2).field("gold").asInt(); }),
              "rules[3].gold isn't a whole number in an int's range");
    EXPECT_EQ(failure([&] { d.field("name").asNumber(); }), "name is a string, not a number");
    EXPECT_EQ(failure([] { readLuauData("t", "return {{}}").expectSize(2); }), " has 1, not 2");
}

TEST(LuauData, AReturnedNumberIsTheData) {
    const LuauData d = readLuauData("test", "return 5");
    EXPECT_EQ(d.kind, LuauData::Number);
    EXPECT_EQ(d.asInt(), 5);
    EXPECT_EQ(failure([&] { d.expect(LuauData::Table); }), "the data is a number, not a table");
    EXPECT_EQ(failure([&] { d.size(); }), "the data is a number, not a table");
    EXPECT_EQ(readLuauData("test", "return nil").kind, LuauData::Nil);
    EXPECT_EQ(failure([] { readLuauData("test", "return").asBool(); }), "the data is nil, not a boolean");
}

TEST(LuauData, ListsAndKeysThatAreNoList) {
    struct Row {
        const char* source;
        const char* message;
    };
    const Row rows[] = {
        {"return {1, 2, nil, 4}", "the data's list has a hole at [3]"},
        {"return {[2] = true}", "the data's list has a hole at [1]"},
        {"return {a = {[0] = 1}}", "a has a number key that isn't a list's (0.000000)"},
        {"return {[-1] = 1}", "the data has a number key that isn't a list's (-1.000000)"},
        {"return {[1.5] = 1}", "the data has a number key that isn't a list's (1.500000)"},
        {"return {[65537] = 1}", "the data has a number key that isn't a list's (65537.000000)"},
        {"return {[true] = 1}", "the data has a key that's neither a string nor a number"},
        {"return {f = function() end}", "f is a function, not data"},
        {"return {{co = coroutine.create(function() end)}}", "[1].co is a thread, not data"},
        {"return buffer.create(4)", "the data is a buffer, not data"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(readFailure(r.source), r.message) << r.source;
    EXPECT_EQ(readFailure("return {[65536] = 1}"), "the data's list has a hole at [1]");
}

TEST(LuauData, SixteenLevelsOfTablesPassSeventeenFail) {
    EXPECT_EQ(readFailure(nested(16, "1")), "");
    EXPECT_EQ(readFailure(nested(17, "1")),
              "[1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1] is more than 16 tables deep");
}

TEST(LuauData, AtMost65536Values) {
    // The returned table and its items: 65535 items make 65536 values.
    EXPECT_EQ(readFailure("local t = {} for i = 1, 65535 do t[i] = i end return t"), "");
    EXPECT_EQ(readFailure("local t = {} for i = 1, 65536 do t[i] = i end return t"),
              "the data holds more than 65536 values");
}

TEST(LuauData, WholeNumberBounds) {
    struct Row {
        double value;
        bool isInt, isUint;
    };
    const Row rows[] = {{2147483647.0, true, true},
                        {2147483648.0, false, true},
                        {-2147483648.0, true, false},
                        {-2147483649.0, false, false},
                        {1.5, false, false},
                        {-1, true, false},
                        {4294967295.0, false, true},
                        {4294967296.0, false, false},
                        {std::numeric_limits<double>::quiet_NaN(), false, false}};
    for (const Row& r : rows) {
        LuauData d;
        d.kind = LuauData::Number;
        d.number = r.value;
        d.path = "n";
        EXPECT_EQ(failure([&] { d.asInt(); }).empty(), r.isInt) << r.value;
        EXPECT_EQ(failure([&] { d.asUint32(); }).empty(), r.isUint) << r.value;
    }
    LuauData d;
    d.kind = LuauData::Number;
    d.number = 2147483648.0;
    EXPECT_EQ(failure([&] { d.asInt(); }), "the data isn't a whole number in an int's range");
    d.number = -1;
    EXPECT_EQ(failure([&] { d.asUint32(); }), "the data isn't a whole number from 0 to 2^32 - 1");
    d.number = 4294967295.0;
    EXPECT_EQ(d.asUint32(), 4294967295u);
}

TEST(LuauData, AsFloatRoundsToNearestWhateverTheMode) {
    const double values[] = {0.1,
                             1.0 / 3.0,
                             -2.5e-8,
                             16777217.0,
                             3.4028235677973366e38,
                             3.4028235677973362e38,
                             1e39,
                             -1e39,
                             1.5e-45,
                             7.006e-46,
                             7.0064923216240862e-46,
                             1e-46,
                             1.1754942e-38,
                             1.17549428e-38,
                             5e-324,
                             -0.0,
                             std::numeric_limits<double>::infinity()};
    for (double v : values) {
        LuauData d;
        d.kind = LuauData::Number;
        d.number = v;
        const float want = static_cast<float>(v); // the test runs under round-to-nearest
        const qor::RoundingScope truncating(true);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(d.asFloat()), std::bit_cast<std::uint32_t>(want)) << v;
    }
    LuauData nan;
    nan.kind = LuauData::Number;
    nan.number = -std::numeric_limits<double>::signaling_NaN();
    EXPECT_EQ(std::bit_cast<std::uint32_t>(nan.asFloat()), 0xFFC00000u);
}

TEST(LuauData, AnEndlessModuleIsStoppedWithTheVmsText) {
    const std::string message = readFailure("while true do end");
    EXPECT_NE(message.find("the script ran too long (its budget per call is spent)"), std::string::npos) << message;
    EXPECT_EQ(readFailure("return {"), failure([] {
                  qor::modes::script::LuauVm vm({});
                  std::string error;
                  if (!vm.load("test", "return {", 1, error))
                      throw std::runtime_error(error);
              }));
    EXPECT_EQ(readFailure("error('bad data')"), "test:1: bad data");
    EXPECT_EQ(readFailure("local s = 'x' for i = 1, 30 do s = s .. s end return s"),
              "the script ran out of memory (its cap is 16 MB)");
}

TEST(LuauData, TheCallersRoundingModeIsRestored) {
    // The module divides under round-to-nearest, as the data was written.
    const char* third = "local t = {1, 10} return t[1] / t[2]";
    volatile double one = 1, ten = 10;
    const double nearest = one / ten;
    {
        const qor::RoundingScope truncating(true);
        ASSERT_NE(one / ten, nearest); // the mode tells here
        EXPECT_EQ(readLuauData("test", third).asNumber(), nearest);
        EXPECT_TRUE(qor::truncationOn());
        EXPECT_NE(readFailure("return {1, nil, 3}"), "");
        EXPECT_TRUE(qor::truncationOn());
        EXPECT_NE(readFailure("while true do end"), "");
        EXPECT_TRUE(qor::truncationOn());
    }
    EXPECT_FALSE(qor::truncationOn());
    EXPECT_EQ(readLuauData("test", third).asNumber(), nearest);
    EXPECT_FALSE(qor::truncationOn());
}

TEST(LuauData, ThreadsReadAtOnceEachInAVmOfItsOwn) {
    std::vector<std::thread> threads;
    std::vector<std::string> got(4);
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] {
            const qor::RoundingScope truncating(i % 2 == 0);
            const std::string source = "local t = {} for i = 1, 2000 do t[i] = {n = i} end return t";
            const LuauData d = readLuauData("t" + std::to_string(i), source);
            got[i] = d.item(1999).field("n").path + "=" + std::to_string(d.item(1999).field("n").asInt()) +
                     (qor::truncationOn() == (i % 2 == 0) ? "" : " mode lost");
        });
    for (std::thread& t : threads)
        t.join();
    for (const std::string& g : got)
        EXPECT_EQ(g, "[2000].n=2000");
}

TEST(LuauData, BuiltinDataByPackageAndPath) {
    EXPECT_EQ(qor::modes::readBuiltinData("tide", "server/data.luau").kind, LuauData::Table);
    EXPECT_EQ(failure([] { qor::modes::readBuiltinData("tide", "server/none.luau"); }),
              "tide's server/none.luau isn't built in");
    EXPECT_EQ(failure([] { qor::modes::readBuiltinData("Tide", "server/data.luau"); }),
              "Tide's server/data.luau isn't built in");
}

TEST(DataText, FillTextLeavesUnknownAndInvalidPlaceholders) {
    EXPECT_EQ(qor::modes::fillText("Hi {name}, {name}! {x y} {missing}", {{"name", "Rook"}}),
              "Hi Rook, Rook! {x y} {missing}");
    EXPECT_EQ(qor::modes::fillText("{a}{b}{}{a", {{"a", "{b}"}, {"a", "no"}, {"b", "2"}}), "{b}2{}{a");
    EXPECT_EQ(qor::modes::fillText("", {}), "");
    EXPECT_EQ(qor::modes::placeholders("{a}{b_1}{ c}{a}{"), (std::vector<std::string>{"a", "b_1", "a"}));
}

TEST(DataText, LobbyThings) {
    const LuauData d = readLuauData("test", R"(return {
        good = { signs = {"a", "b", x = 1}, portal = "Portal", board = "Board" },
        none = { signs = {}, portal = "p", board = "b" },
        extra = { signs = {"a"}, portal = "p", board = "b", more = 1 },
        bad = { signs = {"a", 2}, portal = "p", board = "b" },
        short = { signs = {"a"}, portal = "p" },
    })");
    const qor::modes::LobbyThings t = qor::modes::readLobbyThings(d.field("good"));
    EXPECT_EQ(t.signs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(t.portal, "Portal");
    EXPECT_EQ(t.board, "Board");
    auto read = [&](const char* name) { return failure([&] { qor::modes::readLobbyThings(d.field(name)); }); };
    EXPECT_EQ(read("none"), "none.signs names no sign");
    EXPECT_EQ(read("extra"), "extra has 4 fields, not 3 (signs, portal, board)");
    EXPECT_EQ(read("bad"), "bad.signs[2] is a number, not a string");
    EXPECT_EQ(read("short"), "short has no board");
}

} // namespace
