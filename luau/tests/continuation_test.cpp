// Natives that yield and are continued: a native pushed with a continuation
// may yield (lua_yield) or call yieldably (luaL_callyieldable, or protected
// with luaL_pcallyieldable); the
// continuation goes on with the native's stack as it was, the resume's
// values or the call's results on top, and the native's upvalues.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ticks(n): yields 1, 2, ... n (slot 2 keeps the count), then returns
// the upvalue's text.
int ticks(lua_State* L) {
    lua_settop(L, 1);
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 1);
    return qor::luau::lua_yield(L, 1);
}
int ticksContinued(lua_State* L, int) {
    double limit = luaL_checknumber(L, 1);
    double count = luaL_checknumber(L, 2) + 1;
    if (count > limit) {
        lua_pushvalue(L, lua_upvalueindex(1));
        return 1;
    }
    lua_pushnumber(L, count);
    lua_replace(L, 2);
    lua_pushnumber(L, count);
    return qor::luau::lua_yield(L, 1);
}

// around(f, ...): "<", f's results, ">" (the marks are kept below the call).
int around(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_pushliteral(L, "<");
    lua_insert(L, 1);
    return qor::luau::luaL_callyieldable(L, lua_gettop(L) - 2, LUA_MULTRET);
}
int aroundContinued(lua_State* L, int) {
    lua_pushliteral(L, ">");
    return lua_gettop(L);
}

// plainYield(...): LuaJIT's own yield; the resume's values are its results.
int plainYield(lua_State* L) {
    return qor::luau::lua_yield(L, lua_gettop(L));
}

// upTo(limit, i): an iterator that yields before giving each i + 1.
int upTo(lua_State* L) {
    if (luaL_checknumber(L, 2) >= luaL_checknumber(L, 1))
        return 0;
    lua_pushliteral(L, "tick");
    return qor::luau::lua_yield(L, 1);
}
int upToContinued(lua_State* L, int) {
    lua_pushnumber(L, lua_tonumber(L, 2) + 1);
    return 1;
}

// lateFail(): yields, then fails with the script's position.
int lateFail(lua_State* L) {
    return qor::luau::lua_yield(L, 0);
}
int lateFailContinued(lua_State* L, int) {
    qor::luau::luaL_error(L, "late");
}

// guarded(f, ...): "ok" and f's results, or "caught" and the error; the
// mark kept below the call is "[".
int guarded(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushliteral(L, "[");
    lua_insert(L, 1);
    return qor::luau::luaL_pcallyieldable(L, lua_gettop(L) - 2, LUA_MULTRET);
}
int guardedContinued(lua_State* L, int status) {
    if (std::string(lua_tostring(L, 1)) != "[")
        qor::luau::luaL_error(L, "the kept slot is gone");
    lua_pushstring(L, status == 0 ? "ok" : "caught");
    lua_replace(L, 1);
    return lua_gettop(L);
}

TEST(LuauContinuations, ProtectedYieldableCallsCatchErrorsBeforeAndAfterAYield) {
    Runtime rt;
    lua_State* L = rt.state();
    qor::luau::lua_pushcclosurek(L, guarded, "guarded", 0, guardedContinued);
    lua_setglobal(L, "guarded");
    rt.sandbox();
    expectAll(rt, {
                      {"return table.concat({guarded(function(a) return a, a * 2 end, 4)}, ' ')", "ok 4 8"},
                      {"return table.concat({guarded(error, 'boom', 0)}, ' ')", "caught boom"},
                      {"return table.concat({guarded(5)}, ' ')", "caught attempt to call a number value"},
                      // The callee yields, then returns or fails: either way the native goes on.
                      {"local co = coroutine.wrap(function() return guarded(function() "
                       "local v = coroutine.yield('in') return v + 1 end) end) "
                       "local first = co() return first .. ' ' .. table.concat({co(41)}, ' ')",
                       "in ok 42"},
                      {"local co = coroutine.wrap(function() return guarded(function() "
                       "coroutine.yield() error('late', 0) end) end) "
                       "co() return table.concat({co()}, ' ')",
                       "caught late"},
                      // Its error is the native's to handle, not the script's pcall's.
                      {"return tostring(select(2, pcall(guarded, error, 'x', 0)))", "caught"},
                  });
}

TEST(LuauContinuations, NativesYieldAndGoOn) {
    Runtime rt;
    lua_State* L = rt.state();
    lua_pushliteral(L, "done");
    qor::luau::lua_pushcclosurek(L, ticks, "ticks", 1, ticksContinued);
    lua_setglobal(L, "ticks");
    qor::luau::lua_pushcclosurek(L, around, "around", 0, aroundContinued);
    lua_setglobal(L, "around");
    qor::luau::lua_pushcclosurek(L, plainYield, "plainYield", 0);
    lua_setglobal(L, "plainYield");
    qor::luau::lua_pushcclosurek(L, upTo, "upTo", 0, upToContinued);
    lua_setglobal(L, "upTo");
    qor::luau::lua_pushcclosurek(L, lateFail, "lateFail", 0, lateFailContinued);
    lua_setglobal(L, "lateFail");
    rt.sandbox();
    expectAll(rt, {
                      // The count survives each yield; extra resume values sit above it.
                      {"local co = coroutine.wrap(ticks) local s = '' "
                       "s ..= co(3) s ..= co('x', 'y') s ..= co() return s .. co()",
                       "123done"},
                      // Without a coroutine there is nothing to yield to.
                      {"return tostring((pcall(ticks, 1)))", "false"},
                      // A yieldable call keeps the stack below it; its callee may yield.
                      {"return table.concat({around(function(a, b) return a + b, 'x' end, 1, 2)}, ' ')", "< 3 x >"},
                      {"local co = coroutine.wrap(function() return around(function() "
                       "local v = coroutine.yield('in') return v * 2 end) end) "
                       "local first = co() return first .. ' ' .. table.concat({co(21)}, ' ')",
                       "in < 42 >"},
                      // Nested: a continued native called yieldably by another.
                      {"local co = coroutine.wrap(function() return around(ticks, 2) end) "
                       "return co() .. co() .. table.concat({co()}, '')",
                       "12<done>"},
                      // Errors pass through as through any call.
                      {"return select(2, pcall(around, error, 'boom', 0))", "boom"},
                      {"local ok, e = pcall(around, function() error('deep') end) return e", "t:1: deep"},
                      {"local co = coroutine.wrap(function()\n return lateFail()\n end) co() "
                       "return select(2, pcall(co))",
                       "t:2: late"},
                      // A native without a continuation: the resume's values are its results.
                      {"local co = coroutine.wrap(function() return plainYield(1, 2) end) "
                       "local a, b = co() return a + b + co(10)",
                       "13"},
                      // A continued native as a loop's iterator.
                      {"local co = coroutine.wrap(function() local sum = 0 for i in upTo, 3, 0 do sum += i end "
                       "return sum end) local seen = '' local v = co() while v == 'tick' do seen ..= '.' v = co() end "
                       "return seen .. v",
                       "...6"},
                      // Argument errors name the native (their position is the driver's).
                      {"local e = select(2, pcall(around, 5)) "
                       "return e:sub(-#'invalid argument #1 to \\'around\\' (function expected, got number)')",
                       "invalid argument #1 to 'around' (function expected, got number)"},
                  });
}

} // namespace
