// Language behaviour where the lowering makes LuaJIT run as Luau does: calls
// in return position keep their caller's frame, and a numeric for with a step
// of 0.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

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
    expectAll(rt,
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
                  {"local s = 'x' for i = 1, 2, s do end", "error: t:1: 'for' step must be a number"},
              });
}

} // namespace
