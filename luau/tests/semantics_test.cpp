// Language behaviour where the lowering makes LuaJIT run as Luau does: calls
// in return position keep their caller's frame, and a numeric for with a step
// of 0.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LuauSemantics, CallsInReturnPositionKeepTheCallersFrame) {
    Runtime rt; // not sandboxed: getfenv is there
    expectAll(
        rt,
        {
            {"local function inner() return debug.traceback() end "
             "local function caller() return inner() end "
             "local s = caller() return tostring(s:find('caller') ~= nil and s:find('tail') == nil)",
             "true"},
            {"local function level() return debug.info(2, 'n') end "
             "local function named() return level() end return named()",
             "named"},
            {"return type(coroutine.wrap(function() return getfenv() end)())", "table"},
            {"local function down() return down() end local ok, e = pcall(down) "
             "return tostring(ok) .. ' ' .. tostring(e:find('stack overflow') ~= nil)",
             "false true"},
            // Results pass through whole: none, several, and nils at the end.
            {"local function many() return 1, nil, 3, nil end local function f() return many() end "
             "return select('#', f()) .. ',' .. select('#', (function() return (function() end)() end)())",
             "4,0"},
            {"local o = {v = 5} function o:get() return self.v end local function f() return o:get() end return f()",
             "5"},
            {"local function f(...) return select('#', ...) end local function g() return f(nil, nil) end return g()",
             "2"},
        });
}

TEST(LuauSemantics, NumericForWithStepZero) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            {"local n = 0 for i = 1, 3, 0 do n += 1 end return n", "0"},
            {"local s, n = 0, 0 for i = 1, 3, s do n += 1 end return n", "0"},
            {"local n = 0 for i = 1, 3, -0 do n += 1 end return n", "0"},
            {"local n = 0 for i = 3, 3, 0 do n += 1 if n == 5 then break end end return n", "5"},
            {"local s, t = -1, {} for i = 3, 1, s do t[#t + 1] = i end return table.concat(t, ',')", "3,2,1"},
            {"local s, t = 0.5, {} for i = 1, 2, s do t[#t + 1] = i end return table.concat(t, ',')", "1,1.5,2"},
            {"local t = {} for i = 1, 3 do t[#t + 1] = i end for i = 5, 1, -2 do t[#t + 1] = i end "
             "return table.concat(t, ',')",
             "1,2,3,5,3,1"},
            {"local s = 'x' for i = 1, 2, s do end", "error: t:1: invalid 'for' step (number expected, got string)"},
            {"local a for i = a, 2 do end", "error: t:1: invalid 'for' initial value (number expected, got nil)"},
            {"local b = {} for i = 1, b do end", "error: t:1: invalid 'for' limit (number expected, got table)"},
        });
}

// Run-time errors name types, never variables (a missing method by its
// name), and keep the position.
TEST(LuauSemantics, RuntimeErrorTextsAreLuaus) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      {"local x x()", "error: t:1: attempt to call a nil value"},
                      {"missing()", "error: t:1: attempt to call a nil value"},
                      {"local t = {} t.f()", "error: t:1: attempt to call a nil value"},
                      // A method call whose lookup found nothing names the method and the object's type.
                      {"local t = {} t:m()", "error: t:1: attempt to call missing method 'm' of table"},
                      {"local s = '' s:nope()", "error: t:1: attempt to call missing method 'nope' of string"},
                      {"local u = newproxy(true) getmetatable(u).__index = {} u:m()",
                       "error: t:1: attempt to call missing method 'm' of userdata"},
                      {"local t = {m = 42} t:m()", "error: t:1: attempt to call a number value"},
                      {"local n = 42 n:m()", "error: t:1: attempt to index number with 'm'"},
                      {"return select(2, pcall(5))", "attempt to call a number value"},
                      {"local s = 'a' .. nil", "error: t:1: attempt to concatenate string with nil"},
                      {"local s = {} .. 'a'", "error: t:1: attempt to concatenate table with string"},
                      {"local x = nil local s = 'a' .. x .. 'b'", "error: t:1: attempt to concatenate nil with string"},
                      {"local n = 1 + gx", "error: t:1: attempt to perform arithmetic (add) on number and nil"},
                      {"local n = gx * 2", "error: t:1: attempt to perform arithmetic (mul) on nil and number"},
                      {"local n = {} - {}", "error: t:1: attempt to perform arithmetic (sub) on table"},
                      {"local n = -{}", "error: t:1: attempt to perform arithmetic (unm) on table"},
                      {"local n = 'x' % 2", "error: t:1: attempt to perform arithmetic (mod) on string and number"},
                      {"local n = 2 ^ true", "error: t:1: attempt to perform arithmetic (pow) on number and boolean"},
                      {"local n = #nil", "error: t:1: attempt to get length of a nil value"},
                      {"local t = {} return t.a.b", "error: t:1: attempt to index nil with 'b'"},
                      {"local t = {} t.a.b = 1", "error: t:1: attempt to index nil with 'b'"},
                      {"local n = 5 return n[1]", "error: t:1: attempt to index number with number"},
                      {"return {} < {}", "error: t:1: attempt to compare table < table"},
                      {"return 1 < 'x'", "error: t:1: attempt to compare number < string"},
                      {"return 1 > 'x'", "error: t:1: attempt to compare string < number"},
                      {"return nil <= 1", "error: t:1: attempt to compare nil <= number"},
                      {"return true < false", "error: t:1: attempt to compare boolean < boolean"},
                  });
}

TEST(LuauSemantics, ComparisonMetamethods) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      // __eq runs even for the same object.
                      {"local n = 0 local t = setmetatable({}, {__eq = function() n += 1 return false end}) "
                       "return tostring(t == t) .. tostring(t ~= t) .. n",
                       "falsetrue2"},
                      {"local t = setmetatable({}, {}) return tostring(t == t)", "true"},
                      {"local t = {} return tostring(t == t) .. tostring(t == {})", "truefalse"},
                      {"local mt = {__eq = function() return true end} "
                       "return tostring(setmetatable({}, mt) == setmetatable({}, mt))",
                       "true"},
                      {"local a = setmetatable({}, {__eq = function() return true end}) "
                       "local b = setmetatable({}, {__eq = function() return true end}) return tostring(a == b)",
                       "false"},
                      {"return tostring(rawequal(setmetatable({}, {__eq = function() return false end}), 1))", "false"},
                      // < and <= need the same metamethod on both sides.
                      {"local lt = function() return true end local mt = {__lt = lt} "
                       "return tostring(setmetatable({}, mt) < setmetatable({}, {__lt = lt}))",
                       "true"},
                      {"local a = setmetatable({}, {__lt = function() return true end}) "
                       "local b = setmetatable({}, {__lt = function() return true end}) return a < b",
                       "error: t:1: attempt to compare table < table"},
                      {"local a = setmetatable({}, {__lt = function() return true end}) return a < {}",
                       "error: t:1: attempt to compare table < table"},
                      {"local a = setmetatable({}, {__lt = function() return true end}) return a < 1",
                       "error: t:1: attempt to compare table < number"},
                      {"local mt = {__lt = function(a, b) return a.v < b.v end} "
                       "local a, b = setmetatable({v = 1}, mt), setmetatable({v = 2}, mt) "
                       "return tostring(a < b) .. tostring(a <= b) .. tostring(b <= a)",
                       "truetruefalse"},
                      {"local a = setmetatable({}, {__le = function() return true end}) return a <= {}",
                       "error: t:1: attempt to compare table <= table"},
                  });
}

} // namespace

namespace {

// A long elseif chain loads in time linear in its length and runs as the
// chain it is: the first true branch runs, else the else branch.
TEST(LuauSemantics, LongElseifChainsLoadAndRun) {
    auto chain = [](int branches, bool withElse) {
        std::string s = "local x, hits = ..., 0\nif x == 1 then hits = 1\n";
        for (int i = 2; i <= branches; ++i)
            s += "elseif x == " + std::to_string(i) + " then hits += " + std::to_string(i) + "\n";
        if (withElse)
            s += "else hits = -1\n";
        return s + "end\nreturn hits";
    };
    Runtime rt;
    rt.sandbox();
    for (int branches : {64, 65, 200, 20000}) {
        for (bool withElse : {false, true}) {
            std::string source = chain(branches, withElse);
            std::vector<int> xs = {1, 63, 64, 65, 129, branches, branches + 1};
            if (branches > 1000)
                xs = {branches, branches + 1};
            for (int x : xs) {
                std::string expected = x <= branches ? std::to_string(x) : withElse ? "-1" : "0";
                std::string run = "return (function(...) " + source + " end)(" + std::to_string(x) + ")";
                EXPECT_EQ(rt.run(run), expected) << branches << " branches, x = " << x;
            }
        }
    }
    // continue and break inside a long chain still reach their loop.
    std::string loop = "local n = 0 for i = 1, 300 do if i == 0 then n = -1000\n";
    for (int i = 1; i < 100; ++i)
        loop += "elseif i == " + std::to_string(i) + " then continue\n";
    loop += "elseif i == 250 then break else n += 1 end end return n";
    EXPECT_EQ(rt.run(loop), "150");
}

} // namespace
