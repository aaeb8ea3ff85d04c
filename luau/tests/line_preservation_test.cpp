// Run-time errors of lowered code name the Luau source line, for every
// construct that lowers to more than one Lua statement or expression.
#include "luau/compile.h"
#include "luau/lowering_helpers.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

std::string runError(const std::string& source) {
    auto result = qor::luau::compile(source);
    if (!result.ok())
        return "compile: " + result.errorText("script");
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    qor::luau::openLoweringHelpers(L);
    std::string error = "(no error)";
    if (luaL_loadbuffer(L, result.chunk.data(), result.chunk.size(), "=script") != 0 || lua_pcall(L, 0, 0, 0) != 0)
        error = lua_tostring(L, -1);
    lua_close(L);
    return error;
}

struct LineCase {
    const char* construct;
    const char* source;
    int line;
};

TEST(LuauLinePreservation, ErrorsReportTheLuauLine) {
    const LineCase cases[] = {
        {"compound assignment on a computed key", "local t = {}\nlocal function k() return 1 end\nt[k()] += nil\n", 3},
        {"compound assignment on a call's field", "local function g() return {} end\n\ng().n -= 1\n", 3},
        {"compound concat", "local s = 'a'\ns ..= {}\n", 2},
        {"compound floor division", "local x = 1\nx //= {}\n", 2},
        {"code after a compound assignment", "local t = {n = 1}\nt.n += 1\nerror('here')\n", 3},
        {"continue in a for loop", "for i = 1, 3 do\n  if i == 1 then\n    continue\n  end\n  local x = nil + i\nend\n",
         5},
        {"continue in a repeat loop",
         "local i = 0\nrepeat\n  i += 1\n  if i < 2 then continue end\n  local y = i\n  error('in body')\nuntil "
         "false\n",
         6},
        {"until condition after continue", "local i = 0\nrepeat\n  i += 1\n  if i < 2 then continue end\nuntil i.x\n",
         5},
        {"if-expression over several lines", "local c = false\nlocal x = if c\n  then 1\n  else nil + 1\n", 4},
        {"elseif branch of an if-expression",
         "local v = 2\nlocal x = if v == 1 then 'a'\n  elseif v == 2 then nil .. 'b'\n  else 'c'\n", 3},
        {"interpolation", "local t = nil\nlocal s = `value: {t.field}`\n", 2},
        {"interpolation after a multi-line expression", "local s = `{1 +\n  2}`\nerror(s)\n", 3},
        {"generalised iteration over nil", "local t\n\nfor k, v in t do\nend\n", 3},
        {"__iter that fails",
         "local o = setmetatable({}, {__iter = function() error('iter') end})\nfor _ in o do end\n", 1},
        {"floor division", "local a = {}\n\nlocal b = a // 2\n", 3},
        {"type alias over several lines", "type T = {\n  a: number,\n  b: string,\n}\nerror('after type')\n", 5},
        {"cast", "local x = (nil :: any)\n  .field\n", 1},
        {"annotated function", "local function f(a: number,\n  b: string): number\n  return a + b\nend\nf(1, 'x')\n",
         3},
        {"long string before the error", "local s = [[\none\ntwo]]\nerror(s)\n", 4},
        {"long comment before the error", "--[[\n\n]] local x = 1\nerror('x')\n", 4},
        {"string with escaped newline", "local s = \"a\\\nb\"\nerror('after')\n", 3},
        {"attributes", "@native\nlocal function f()\n  error('in f')\nend\nf()\n", 3},
        {"method named goto", "local t = {}\nfunction t:goto() error('go') end\nt:goto()\n", 2},
    };
    for (const auto& c : cases) {
        std::string error = runError(c.source);
        std::string prefix = "script:" + std::to_string(c.line) + ":";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << c.construct << ": " << error;
    }
}

TEST(LuauLinePreservation, LoweredCodeKeepsEveryStatementOnItsLine) {
    auto result = qor::luau::compile("local a = 1\n\nlocal b: number = a\n--[[\n]]\nb += 2\nreturn b\n");
    ASSERT_TRUE(result.ok());
    // The first line starts with the chunk's (here empty) table of function names.
    EXPECT_EQ(result.chunk, "__luau_names({});local a=1;\n\nlocal b=a;\n\n\nb=b+(2);\nreturn b;");
}

} // namespace
