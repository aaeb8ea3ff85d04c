// Scripts that try to outrun a budget: the interrupt's error ends them
// wherever they are (inside a long pattern match, deep in a recursion through
// pcall at the top of a full stack, inside xpcall handlers), and no pcall or
// xpcall of the script catches it.
#include "runtime_fixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kSpent = "budget spent";

// A budget of interrupts, counted as the script VM counts its safepoints;
// once spent, every later safepoint raises the error again (as the script
// VM does, so a loop that resumes coroutines meets it outside them).
struct Budget {
    long limit = 0;
    long interrupts = 0;
    long raised = 0;
};

Budget* budgetOf(lua_State* L) {
    return static_cast<Budget*>(qor::luau::lua_callbacks(L)->userdata);
}

void countInterrupt(lua_State* L, int gc) {
    if (gc >= 0)
        return;
    Budget* budget = budgetOf(L);
    if (++budget->interrupts > budget->limit) {
        if (budget->raised++ == 0)
            lua_sethook(L, lua_gethook(L), lua_gethookmask(L), 1);
        qor::luau::luaL_error(L, "%s", kSpent);
    }
}

class BudgetedRuntime : public Runtime {
public:
    explicit BudgetedRuntime(long limit) {
        budget_.limit = limit;
        qor::luau::lua_Callbacks* callbacks = qor::luau::lua_callbacks(state());
        callbacks->userdata = &budget_;
        callbacks->interrupt = countInterrupt;
        sandbox();
    }
    const Budget& budget() const { return budget_; }
    void renew(long limit) {
        budget_ = Budget{limit, 0, 0};
        lua_sethook(state(), lua_gethook(state()), lua_gethookmask(state()), qor::luau::kSafepointsPerInterrupt);
    }

private:
    Budget budget_;
};

TEST(LuauBudget, HostileScriptsEndWithTheInterruptsError) {
    const char* hostile[] = {
        // A pattern that backtracks for minutes on 45 characters.
        "return string.find(string.rep('a', 45), string.rep('a-', 15) .. 'b')",
        "return string.match(string.rep('a', 40), string.rep('a*', 20) .. 'b')",
        "for _ in string.gmatch(string.rep('a', 40), string.rep('a-', 14) .. 'b') do end",
        "return string.gsub(string.rep('a', 40), string.rep('a-', 14) .. 'b', '')",
        // Recursion through pcall in a loop: at the stack's limit every call
        // fails at once, and only the interrupt can end it.
        "local function f() while true do pcall(f) end end return f()",
        "local function loop() while true do pcall(loop) end end return xpcall(loop, loop)",
        "local function loop() while true do xpcall(loop, loop) end end return loop()",
        "local function loop() pcall(loop) while true do end end return xpcall(loop, loop)",
        // Catching the error and going on.
        "while true do pcall(function() while true do end end) end",
        "while true do xpcall(function() while true do end end, function() while true do end end) end",
        "local co = coroutine.wrap(function() while true do pcall(coroutine.yield) end end) while true do co() end",
        "while true do coroutine.resume(coroutine.create(function() while true do pcall(error) end end)) end",
    };
    for (const char* source : hostile) {
        BudgetedRuntime rt(2000);
        std::string result = rt.run(source);
        EXPECT_EQ(result.find("error: "), 0u) << source << " -> " << result;
        EXPECT_NE(result.find(kSpent), std::string::npos) << source << " -> " << result;
        // Once spent, the error passes every pcall: it is raised a handful of
        // times, not once per level of the recursion.
        EXPECT_LE(rt.budget().raised, 8) << source;
        // With a fresh budget the script's own errors are caught again.
        rt.renew(1000000);
        EXPECT_EQ(rt.run("return select(2, pcall(error, 'mine', 0))"), "mine") << source;
    }
}

// A count hook set to a multiple of the interrupt's safepoints runs the
// interrupt once for that many interrupts' worth; a native's safepoint and a
// direct call stand for one.
TEST(LuauBudget, TheInterruptKnowsHowManyInterruptsItStandsFor) {
    Runtime rt;
    static std::vector<int> seen;
    seen.clear();
    qor::luau::lua_Callbacks* callbacks = qor::luau::lua_callbacks(rt.state());
    callbacks->interrupt = [](lua_State* L, int gc) {
        if (gc < 0)
            seen.push_back(qor::luau::interruptsPassed(L));
    };
    lua_sethook(rt.state(), lua_gethook(rt.state()), lua_gethookmask(rt.state()),
                8 * qor::luau::kSafepointsPerInterrupt);
    rt.run("for i = 1, 1000 do end");
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 8; }));
    seen.clear();
    qor::luau::passSafepoint(rt.state());
    callbacks->interrupt(rt.state(), -1);
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));
}

TEST(LuauBudget, ProtectedCallsNestUpToTheNativeDepth) {
    BudgetedRuntime rt(1000000);
    const std::string depth = std::to_string(qor::luau::kMaxProtectedDepth + 1);
    // A recursion through pcall ends with the host's call and every pcall
    // counted: 200 results, the last two those of the refused one.
    EXPECT_EQ(rt.run("local function f() return pcall(f) end return #{pcall(f)}"), "200");
    EXPECT_EQ(rt.run("local n = 0 local function f() n += 1 pcall(f) end f() return n"), depth);
    EXPECT_EQ(rt.run("local n = 0 local function f() n += 1 xpcall(f, print) end f() return n"), depth);
    EXPECT_EQ(rt.run("local function f() local _, e = pcall(f) return e end return f()"), "stack overflow");
    // The count is per thread: coroutines left suspended inside a pcall do
    // not use up the depth of others.
    EXPECT_EQ(rt.run("for i = 1, 500 do local co = coroutine.wrap(function() pcall(coroutine.yield) end) co() end "
                     "local ok, v = pcall(function() return 'fine' end) return v"),
              "fine");
    EXPECT_EQ(rt.run("local co = coroutine.create(function() local n = 0 local function f() n += 1 pcall(f) end "
                     "f() coroutine.yield(n) end) return select(2, coroutine.resume(co))"),
              depth);
    // A recursion through pcall that never ends a turn of its loop stays at
    // the depth limit, where each failed pcall costs no more than a call.
    BudgetedRuntime spin(20000);
    std::string result = spin.run("local function loop() while true do pcall(loop) end end return xpcall(loop, loop)");
    EXPECT_NE(result.find(kSpent), std::string::npos) << result;
    EXPECT_LE(spin.budget().raised, 8);
    // A budget spent inside an error handler far down a deep stack (beyond
    // its first 64K slots) ends the script with its error.
    BudgetedRuntime deep(2000000);
    result = deep.run(
        "local function f(d) if d == 0 then return xpcall(error, function() while true do end end) end "
        "return 1 + f(d - 1) end return f(50000)");
    EXPECT_NE(result.find(kSpent), std::string::npos) << result;
}

// A budget spent deep inside metamethods the VM called (whose nesting
// counts as natives' does) leaves none of them counted: on the same thread,
// a later recursion through __index reaches the full depth again.
TEST(LuauBudget, ABudgetSpentInsideMetamethodsLeavesNothingCounted) {
    BudgetedRuntime rt(20000);
    const std::string recurse =
        "local n = 0 local t = setmetatable({}, {__index = function(s, k) n += 1 "
        "if k == 'spin' and n == 150 then while true do end end return s[k] end}) ";
    for (const char* where : {"return t.spin", "return pcall(function() return t.spin end)",
                              "local co = coroutine.wrap(function() return t.spin end) return co()"}) {
        std::string result = rt.run(recurse + where);
        EXPECT_NE(result.find(kSpent), std::string::npos) << where << " -> " << result;
        rt.renew(1000000);
        EXPECT_EQ(rt.run(recurse + "pcall(function() return t.x end) return n"),
                  std::to_string(qor::luau::kMaxNativeDepth))
            << where;
        rt.renew(20000);
    }
}

TEST(LuauBudget, ScriptsCatchTheirOwnErrorsAsBefore) {
    BudgetedRuntime rt(1000000);
    expectAll(rt, {
                      {"return select(2, pcall(error, 'mine', 0))", "mine"},
                      {"return select(2, xpcall(function() error('x', 0) end, function(e) return e .. '!' end))", "x!"},
                      {"local function f() pcall(f) end f() return 'unwound'", "unwound"},
                      {"local function f() return 1 + f() end return tostring(pcall(f))", "false"},
                      {"local co = coroutine.create(function() pcall(coroutine.yield, 1) return 2 end) "
                       "local _, a = coroutine.resume(co) local _, b = coroutine.resume(co) return a + b",
                       "3"},
                      {"return tostring(string.find(string.rep('a', 2000), string.rep('a-', 3) .. 'a$'))", "1"},
                  });
}

} // namespace
