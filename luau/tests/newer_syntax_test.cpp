// Luau's newer syntax: const declarations, explicit type
// arguments of calls (parsed and dropped) and integer literals (refused).
#include "luau/compile.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string compileResult(const std::string& source) {
    auto result = qor::luau::compile(source);
    if (result.ok())
        return "(compiled)";
    return std::to_string(result.error->line) + ": " + result.error->message;
}

TEST(LuauNewerSyntax, ConstNamesMayNotBeAssigned) {
    const std::pair<const char*, const char*> cases[] = {
        {"const x = 1\nx = 2", "2: Variable 'x' is constant and may not be reassigned"},
        {"const x = 1\nx += 1", "2: Variable 'x' is constant and may not be reassigned"},
        {"const a, b = 1, 2\nlocal c\nc, b = 1, 2", "3: Variable 'b' is constant and may not be reassigned"},
        {"const function f() end\nf = nil", "2: Variable 'f' is constant and may not be reassigned"},
        {"const x = 1\nlocal function g() x = 2 end", "2: Variable 'x' is constant and may not be reassigned"},
        {"const x = 1\ndo local x = 2 end\nx = 3", "3: Variable 'x' is constant and may not be reassigned"},
        {"const x", "1: Expected '=' when parsing const declaration, got <eof>"},
        // Shadowing names, other scopes and the plain name 'const' are fine.
        {"const x = 1\ndo local x = 2 x = 3 end", "(compiled)"},
        {"const x = 1\nlocal function f(x) x = 2 end", "(compiled)"},
        {"const x = 1\nfor x = 1, 2 do x = 3 end\nfor _, x in t do x = 4 end", "(compiled)"},
        {"do const x = 1 end\nx = 2", "(compiled)"},
        {"local x = 1\nconst y = x\nx = 2", "(compiled)"},
        {"const = 5\nlocal const = 1\nconst = 2\nconst.x = 3", "(compiled)"},
        {"const t = {}\nt.x = 1\nt[1] = 2", "(compiled)"},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(compileResult(source), expected) << source;
}

TEST(LuauNewerSyntax, TypeArgumentsAndIntegerLiterals) {
    const std::pair<const char*, const char*> cases[] = {
        {"local x = f<<number>>(1)", "(compiled)"},
        {"local x = o:m<<string, {number}>>('s')", "(compiled)"},
        {"local x = f<<Map<string, number>>>(1)", "(compiled)"},
        {"local x = f<<number>(1)", "1: Expected '>' (to close '<' at column 12), got '('"},
        {"local x = 5i", "1: integers are not supported"},
        {"local x = 0x10i + 1", "1: integers are not supported"},
        {"local x = 5j", "1: Malformed number"},
        {"local x = 1.5e", "1: Malformed number"},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(compileResult(source), expected) << source;
}

TEST(LuauNewerSyntax, RunsAsLocalsAndCalls) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      {"const x, y = 2, 5 return x * y", "10"},
                      {"const function twice(v) return v * 2 end return twice(4)", "8"},
                      {"local function id<T>(v: T): T return v end return id<<number>>(4)", "4"},
                      {"local o = {} function o:m<T>(v: T) return v end return o:m<<string>>('s')", "s"},
                      {"local a, b = 1, 2 return tostring(a < b) .. tostring(a <b)", "truetrue"},
                  });
}

TEST(LuauNewerSyntax, WhileLoopsBindTheirCondition) {
    const std::pair<const char*, const char*> compiled[] = {
        {"while const x = f() do x = 1 end", "1: Variable 'x' is constant and may not be reassigned"},
        {"while local x = f() do x = 1 end", "(compiled)"},
        {"while local x: number? = f() do end", "(compiled)"},
        {"while local x do end", "1: Expected '=' when parsing while binding, got 'do'"},
        // 'const' stays a name where no binding follows.
        {"local const = 2\nwhile const > 0 do const -= 1 end", "(compiled)"},
    };
    for (const auto& [source, expected] : compiled)
        EXPECT_EQ(compileResult(source), expected) << source;
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      // The value is taken anew before each pass; nil or false ends the loop.
                      {"local n = 3 local seen = {} while local x = (n > 0 and n or nil) do n -= 1 "
                       "table.insert(seen, x) end return table.concat(seen, ',')",
                       "3,2,1"},
                      // The binding is seen only in the body; its own value reads the outer name.
                      {"local x = 2 local passes = 0 while local x = x > 0 and x do passes += 1 break end "
                       "return passes .. ' ' .. x",
                       "1 2"},
                      // continue takes the next value; each pass has its own local.
                      {"local n = 0 local fs = {} while local x = (n < 4 and n + 1 or nil) do n = x "
                       "if x % 2 == 0 then continue end table.insert(fs, function() return x end) end "
                       "return fs[1]() .. fs[2]() .. #fs",
                       "132"},
                  });
}

TEST(LuauNewerSyntax, IfBranchesBindTheirCondition) {
    const std::pair<const char*, const char*> compiled[] = {
        {"if const x = f() then x = 1 end", "1: Variable 'x' is constant and may not be reassigned"},
        {"if local x = f() then x = 1 elseif const y = g() then else end", "(compiled)"},
        {"local v = if const x = f() then x else 0", "(compiled)"},
        {"if local x then end", "1: Expected '=' when parsing if binding, got 'then'"},
        {"local const = 1\nif const then end\nlocal v = if const then const else 0", "(compiled)"},
    };
    for (const auto& [source, expected] : compiled)
        EXPECT_EQ(compileResult(source), expected) << source;
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt, {
                // Only the branch that binds sees the name; the else and later
                // branches see the outer one, and the value is taken once.
                {"local x = 'outer' local r if local x = nil then r = x elseif local y = 'second' then "
                 "r = y .. x else r = 'else' end return r",
                 "secondouter"},
                {"local n = 0 local function f() n += 1 return false, true end "
                 "if local a = f() then return 'then' end return 'else' .. n",
                 "else1"},
                {"local x = 'outer' return (if local x = nil then x else x) .. (if local y = 2 then y * 3 else 0)",
                 "outer6"},
                {"local t = {a = {b = 7}} return if local a = t.a then (if local b = a.b then b else -1) else -2", "7"},
                {"local fs = {} for i = 1, 3 do if local x = i then fs[i] = function() return x end end end "
                 "return fs[1]() + fs[3]()",
                 "4"},
            });
}

TEST(LuauNewerSyntax, InterpolatedStringCalls) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            // f `text` passes the text; with expressions, the template (their source
            // between braces, literal braces doubled) and a table of their values.
            {"local function f(s) return s end return f `plain`", "plain"},
            {"local function f(t, v) return t .. '|' .. v[1] .. ',' .. v[2] end local a = 2 "
             "return f `a={a} sum={a + 1} \\{x}`",
             "a={a} sum={a + 1} {{x}}|2,3"},
            {"local o = {} function o:log(t, v) return t .. v[1] end local n = 5 return o:log `n={n}`", "n={n}5"},
            // The templates' library: expressions by position or by their text.
            {"return table.concat(string.interpparse('{a} and {{b}} and {c.d}'), ',')", "a,c.d"},
            {"return string.interp('{a} {b} {{c}}', {1, nil, b = true})", "1 true {c}"},
            {"return string.interp('{x}', {setmetatable({}, {__tostring = function() return 'T' end})})", "T"},
            {"return select(2, pcall(string.interp, 'a {b', {}))", "malformed interpolation template (unclosed '{')"},
        });
}

} // namespace
