// A mod's server scripts under their own limits: library natives whose work
// grows with their input (scans, backtracking patterns, replacements,
// coroutine switches) are charged as the loop turns that would take as long,
// so each is stopped about when a plain endless loop would be.
#include "modes/server/scripted_mode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::modes::script::LuauVm;
using qor::modes::script::threadCpuNanos;

constexpr const char* kSpent = "the script ran too long (its budget per call is spent)";

struct Stopped {
    std::string error;
    double ms = 0;
};

Stopped run(const char* script) {
    LuauVm vm{qor::modes::script::kModScriptLimits};
    Stopped result;
    const std::int64_t before = threadCpuNanos();
    EXPECT_FALSE(vm.load("mod", script, 0, result.error));
    result.ms = static_cast<double>(threadCpuNanos() - before) / 1e6;
    return result;
}

TEST(ModBudget, LibraryNativesAreStoppedNearTheLoopsBudget) {
    const Stopped loop = run("while true do end");
    ASSERT_NE(loop.error.find(kSpent), std::string::npos) << loop.error;
    const char* scripts[] = {
        "return string.find(string.rep('(', 200000), '%b()')",
        "local s = string.rep('a', 1e6) for i = 1, 1000 do s:find('aab', 1, true) end",
        "local s = string.rep('a', 1e6) for i = 1, 1000 do s:find('aab') end",
        "local co = coroutine.wrap(function() while true do coroutine.yield() end end) while true do co() end",
        "local co = coroutine.create(function() while true do coroutine.yield() end end)\n"
        "while true do coroutine.resume(co) end",
        "while true do coroutine.resume(coroutine.create(function() end)) end",
        "local s = string.rep('a', 1e5) while true do for w in s:gmatch('a-b') do end end",
        "local s = string.rep('a', 1e5) while true do for w in s:gmatch('a') do end end",
        "local s = string.rep('a', 1e5) local r = string.rep('b', 64) while true do s:gsub('a', r) end",
        "local s = string.rep('a', 1e5) while true do s:gsub('', 'xy') end",
        "local s = string.rep('a', 1e5) while true do s:gsub('(a)', '%1%1%1%1') end",
        // A repeated item's bytes and a back reference's compares.
        "local s = string.rep('a', 1e6) while true do s:find('^(.*)$') end",
        "local s = string.rep('a', 1e6) while true do s:find('^(%a*)$') end",
        "local s = string.rep('a', 1e5) while true do s:find('(.*)%1b') end",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        const Stopped stopped = run(script);
        EXPECT_NE(stopped.error.find(kSpent), std::string::npos) << stopped.error;
        EXPECT_LE(stopped.ms, 2.5 * loop.ms) << "the loop took " << loop.ms << " ms";
    }
}

TEST(ModBudget, OrdinaryLibraryWorkStaysWellInsideTheBudget) {
    // A mod's usual text work in one call: far from any limit.
    LuauVm vm{qor::modes::script::kModScriptLimits};
    std::string error;
    EXPECT_TRUE(vm.load("mod",
                        "local s = string.rep('word ', 20000)\n"
                        "local n = 0 for w in s:gmatch('%a+') do n += 1 end\n"
                        "local r = s:gsub('word', 'other')\n"
                        "assert(n == 20000 and #r == 20000 * 6 and s:find('word', 99000, true))\n"
                        "local co = coroutine.wrap(function() for i = 1, 10000 do coroutine.yield(i) end end)\n"
                        "for i = 1, 10000 do assert(co() == i) end\n"
                        "assert(string.find(string.rep('(', 1000) .. string.rep(')', 1000), '%b()') == 1)",
                        0, error))
        << error;
}

} // namespace
