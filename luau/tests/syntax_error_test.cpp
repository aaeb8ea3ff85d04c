// The first syntax error of a chunk, as "line: message" in Luau's wording.
#include "luau/compile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ErrorCase {
    const char* source;
    const char* expected; // "line: message"
};

std::string firstError(const std::string& source) {
    auto result = qor::luau::compile(source);
    if (result.ok())
        return "(compiled)";
    return std::to_string(result.error->line) + ": " + result.error->message;
}

TEST(LuauSyntaxErrors, FirstErrorHasLuauWordingAndLine) {
    const ErrorCase cases[] = {
        {"local x = )", "1: Expected identifier when parsing expression, got ')'"},
        {"x", "1: Incomplete statement: expected assignment or a function call"},
        {"local a = 1\nx.y\n", "2: Incomplete statement: expected assignment or a function call"},
        {"function f()\n  return 1\n", "3: Expected 'end' (to close 'function' at line 1), got <eof>"},
        {"f(1 2)", "1: Expected ')' (to close '(' at column 2), got '2'"},
        {"local t = {1 2}", "1: Expected '}' (to close '{' at column 11), got '2'"},
        {"if x then\n", "2: Expected 'end' (to close 'then' at line 1), got <eof>"},
        {"function f()\n  if x then\n  end\n",
         "4: Expected 'end' (to close 'function' at line 1), got <eof>; did you forget to close 'then' at line 2?"},
        {"x = 1 +", "1: Expected identifier when parsing expression, got <eof>"},
        {"local 5 = 1", "1: Expected identifier when parsing variable name, got '5'"},
        {"function 5() end", "1: Expected identifier when parsing function name, got '5'"},
        {"for i 1, 2 do end", "1: Expected 'in' when parsing for loop, got '1'"},
        {"for i = 1 2 do end", "1: Expected ',' when parsing index range, got '2'"},
        {"while true print(1) end", "1: Expected 'do' when parsing while loop, got 'print'"},
        {"if x print(1) end", "1: Expected 'then' when parsing if statement, got 'print'"},
        {"repeat\nx = 1\n", "3: Expected 'until' (to close 'repeat' at line 1), got <eof>"},
        {"do\nx = 1\nuntil", "3: Expected 'end' (to close 'do' at line 1), got 'until'"},
        {"local s = \"abc", "1: Malformed string; did you forget to finish it?"},
        {"local s = 'a\nb'", "1: Malformed string; did you forget to finish it?"},
        {"local s = [==[abc]=]", "1: Malformed string; did you forget to finish it?"},
        {"local s = \"\\x4g\"", "1: String literal contains malformed escape sequence"},
        {"local s = \"\\u{110000}\"", "1: String literal contains malformed escape sequence"},
        {"local s = \"\\256\"", "1: String literal contains malformed escape sequence"},
        {"local n = 0x", "1: Malformed number"},
        {"local n = 12abc", "1: Malformed number"},
        {"local n = 0b102", "1: Malformed number"},
        {"local n = 1e", "1: Malformed number"},
        {"local n = 1.2.3", "1: Malformed number"},
        {"local s = `{}`", "1: Malformed interpolated string, expected expression inside '{}'"},
        {"local s = `{{x}}`", "1: Double braces are not permitted within interpolated strings; did you mean '\\{'?"},
        {"local s = `abc", "1: Malformed string; did you forget to finish it?"},
        {"local s = `a{x}b", "1: Malformed interpolated string; did you forget to add a '}'?"},
        {"local s = `a{x y}`", "1: Malformed interpolated string, got 'y'"},
        {"local s = `\\x`", "1: Interpolated string literal contains malformed escape sequence"},
        {"break", "1: break statement must be inside a loop"},
        {"continue", "1: continue statement must be inside a loop"},
        {"for i = 1, 2 do local function f() continue end end", "1: continue statement must be inside a loop"},
        {"local function f() return ... end", "1: Cannot use '...' outside of a vararg function"},
        {"1 = 2", "1: Expected identifier when parsing expression, got '1'"},
        {"f() = 1", "1: Expected identifier when parsing expression, got '='"},
        {"(a) = 1", "1: Assigned expression must be a variable or a field"},
        {"a, f() = 1, 2", "1: Assigned expression must be a variable or a field"},
        {"f() += 1", "1: Expected identifier when parsing expression, got '+='"},
        {"f().x() += 1", "1: Expected identifier when parsing expression, got '+='"},
        {"(f()) += 1", "1: Assigned expression must be a variable or a field"},
        {"a, b", "1: Expected '=' when parsing assignment, got <eof>"},
        {"local x = f\n(g)()",
         "2: Ambiguous syntax: this looks like an argument list for a function call, but could also be a start of new "
         "statement; use ';' to separate statements"},
        {"local x: = 1", "1: Expected type, got '='"},
        {"type A = number & string | nil",
         "1: Mixing union and intersection types is not allowed; consider wrapping in parentheses."},
        {"local f: () = nil", "1: Expected '->' after '()' when parsing function type; did you mean 'nil'?"},
        {"local f: (number): string",
         "1: Return types in function type annotations are written after '->' instead of ':'"},
        {"local f: (number, string) = nil", "1: Expected '->' when parsing function type, got '='"},
        {"type A = {[string]: number, [number]: string}", "1: Cannot have more than one table indexer"},
        {"type A<T..., U> = T", "1: Generic types come before generic type packs"},
        {"type A<T = number, U> = T", "1: Expected default type after type name"},
        {"type A = `x`", "1: Interpolated string literals cannot be used as types"},
        {"local x: function = nil",
         "1: Using 'function' as a type annotation is not supported, consider replacing with a function type "
         "annotation e.g. '(...any) -> ...any'"},
        {"type A = number...", "1: Unexpected '...' after type annotation"},
        {"type = 1\ntype 5 = 1", "2: Expected identifier when parsing type name, got '5'"},
        {"type A number", "1: Expected '=' when parsing type alias, got 'number'"},
        {"@foo function f() end", "1: Invalid attribute '@foo'"},
        {"@native local x = 1", "1: Expected 'function' or 'local function' after attribute, but got 'local' instead"},
        {"return 1\nprint(2)", "2: Expected <eof>, got 'print'"},
        {"local function f()\n  break\nend", "2: break statement must be inside a loop"},
        {"x = if a then b", "1: Expected 'else' when parsing if then else expression, got <eof>"},
        {"x = if a b else c", "1: Expected 'then' when parsing if then else expression, got 'b'"},
        {"obj:method", "1: Expected '(', '{' or <string> when parsing function call, got <eof>"},
        {"x = (1 = 2)",
         "1: Expected ')' (to close '(' at column 5), got '='; did you mean to use '{' when defining a table?"},
        {"local a = $", "1: Expected identifier when parsing expression, got '$'"},
        {"local a = \xC3\xA9", "1: Expected identifier when parsing expression, got Unicode character U+e9"},
        {"local a = \xFF", "1: Expected identifier when parsing expression, got Invalid UTF-8 sequence"},
        {"--[[ unfinished\ncomment", "1: Expected identifier when parsing expression, got unfinished comment"},
        {"x = t.", "1: Expected identifier, got <eof>"},
        {"local t = {[1] 2}", "1: Expected '=' when parsing table field, got '2'"},
        {"repeat\n  if x then continue end\n  local y = 1\nuntil y",
         "4: Local y used in the repeat..until condition is undefined because continue statement on line 2 jumps over "
         "it"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstError(c.source), c.expected) << "source: " << c.source;
}

TEST(LuauSyntaxErrors, LoaderTextNamesChunkAndLine) {
    auto result = qor::luau::compile("local a = 1\nlocal b = )\n");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.errorText("mode"), "mode:2: Expected identifier when parsing expression, got ')'");
    EXPECT_EQ(result.error->column, 11u);
    EXPECT_TRUE(result.chunk.empty());
}

TEST(LuauSyntaxErrors, OnlyTheFirstErrorIsReported) {
    auto result = qor::luau::compile("local a = )\nlocal b = (\n");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->line, 1u);
}

} // namespace
