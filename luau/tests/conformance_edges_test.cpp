// Edge cases where LuaJIT's behaviour differs from Luau's: library texts,
// numbers, iteration, threads and patterns. Each case's expected text is
// what Luau gives.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(LuauEdges, LibraryTextsAndEdgeCases) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            {"return select(2, pcall(assert))", "missing argument #1"},
            {"return select('#', assert(1, 2, 3))", "3"},
            {"return select(2, pcall(assert, false, 'why'))", "why"},
            {"return select(2, pcall(assert, nil))", "assertion failed!"},
            {"return string.format('%q', '\\0')", "\"\\000\""},
            {"return string.format('%q', 'a\"b\\\\c\\nd\\re\\1')", "\"a\\\"b\\\\c\\\nd\\re\x01\""},
            {"return string.format('<%5d|%q|%s|%%>', 42, 'x', 'y')", "<   42|\"x\"|y|%>"},
            // At most five flag characters in a conversion.
            {"return tostring(pcall(string.format, '%######d', 1))", "false"},
            {"return string.format('%-+ #0d|', 7)", "+7|"},
            {"return select(2, pcall(string.format, '%q'))", "invalid argument #2 to 'format' (value expected)"},
            {"return select(2, pcall(string.format, '%d %q', 1))", "invalid argument #3 to 'format' (value expected)"},
            {"return select(2, pcall(buffer.readstring, buffer.create(4), -1, -8))",
             "invalid argument #3 to 'readstring' (size)"},
            {"return select(2, pcall(buffer.readstring, buffer.create(4), -1, 2))", "buffer access out of bounds"},
            {"local t = setmetatable({}, {__tostring = function() return true end}) "
             "return select(2, pcall(tostring, t))",
             "'__tostring' must return a string"},
            {"local t = setmetatable({}, {__tostring = function() return 12 end}) return tostring(t)", "12"},
            {"local t = setmetatable({}, {__tostring = function() return 'me' end}) return tostring(t)", "me"},
            {"local t = setmetatable({}, {__tostring = function() return {} end}) "
             "return select(2, pcall(print, t))",
             "'__tostring' must return a string"},
            // A __tostring that calls tostring on itself ends in an error.
            {"local t = setmetatable({}, {__tostring = function(s) return tostring(s) end}) "
             "local ok, e = pcall(tostring, t) return tostring(ok) .. ' ' .. tostring(e:find('stack overflow') ~= nil)",
             "false true"},
            {"return select(2, pcall(os.date, '%9'))", "invalid argument #1 to 'date' (invalid conversion specifier)"},
            {"return select(2, pcall(os.date, '%Ea'))", "invalid argument #1 to 'date' (invalid conversion specifier)"},
            {"return os.date('!%Y-%m-%d %H:%M:%S %%', 86400)", "1970-01-02 00:00:00 %"},
            {"return os.date('!*t', 0).year", "1970"},
            // Position 0 and negative positions before the start read from the first byte.
            {"return table.concat({string.unpack('!4 i4', string.pack('!4 i4', 10), 0)}, ' ')", "10 5"},
            {"return table.concat({string.unpack('i2', string.pack('i2i2', 7, 8), -9)}, ' ')", "7 3"},
            {"return select(2, pcall(string.unpack, 'i2', 'abcd', 6))",
             "invalid argument #3 to 'unpack' (initial position out of string)"},
            {"return select(2, pcall(string.unpack, 'i9876543210', ''))", "size specifier is too large"},
            {"return string.unpack('!4 i4', string.pack('!4 i4', 10), 1)", "10"},
        });
}

TEST(LuauEdges, Numbers) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt, {
                {"return tostring(3.0517578125e-05)", "0.000030517578125"},
                {"return tostring(-1e-5)", "-0.00001"},
                {"return tostring(0.1 * 3e-4)", "0.000029999999999999997"},
                {"return tostring(1e-6) .. ' ' .. tostring(1e-4) .. ' ' .. tostring(1e15)",
                 "0.000001 0.0001 1000000000000000"},
                // Decimal exponents from -6 to 20 are written out; past them the exponent shows.
                {"return tostring(1.5e-7) .. ' ' .. tostring(-1.25e-6) .. ' ' .. tostring(2^64)",
                 "1.5e-07 -0.00000125 18446744073709552000"},
                {"return tostring(1e20) .. ' ' .. tostring(1e21) .. ' ' .. 1.5e300",
                 "100000000000000000000 1e+21 1.5e+300"},
                {"return tostring(setmetatable({}, {__tostring = function() return 2^-15 end}))", "0.000030517578125"},
                {"local n = math.min(0/0, 2) return tostring(n ~= n)", "true"},
                {"return math.min(2, 0/0)", "2"},
                {"local n = math.max(0/0, 2) return tostring(n ~= n)", "true"},
                {"return math.max(2, 0/0, 5)", "5"},
                {"return math.min(3, 1, 2) .. math.max(3, 1, 2)", "13"},
                {"return select(2, pcall(math.min))", "missing argument #1 to 'min' (number expected)"},
                {"local a = {1} table.insert(a, 0/0, 42) return #a .. ' ' .. a[-2147483648]", "1 42"},
            });
}

TEST(LuauEdges, IterationAndThreads) {
    Runtime rt;
    expectAll(rt, {
                      {"local s = '' for k in pairs({1, 2, 3, a = 5, b = 6, c = 7}) do s = s .. tostring(k) end "
                       "return s:sub(1, 3) .. #s",
                       "1236"},
                      // The main thread is no coroutine; a coroutine is itself.
                      {"return tostring(coroutine.running())", "nil"},
                      {"local co co = coroutine.create(function() return coroutine.running() == co end) "
                       "return tostring(select(2, coroutine.resume(co)))",
                       "true"},
                      // An array cleared from its end down has the border just below.
                      {"local t = table.create(10, 1) t[5] = nil t[10] = nil local a = #t t[9] = nil t[8] = nil "
                       "local b = #t table.remove(t) return a .. ' ' .. b .. ' ' .. #t",
                       "9 7 6"},
                      // A key far past the end goes to the hash part: the border stays.
                      {"local t = {1, 2, 3} t[5] = 5 return #t", "3"},
                      {"local t = {1, 2, 3, 4, 5} return select(2, pcall(table.sort, t, function() return true end))",
                       "invalid order function for sorting"},
                  });
}

// A thread the host runs a script on is no coroutine, but the script may
// yield from its top level; the host resumes it.
TEST(LuauEdges, ScriptThreadsYieldButAreNoCoroutines) {
    Runtime rt;
    lua_State* L = rt.state();
    lua_State* T = qor::luau::newScriptThread(L);
    qor::luau::luaL_sandboxthread(T);
    const std::string source =
        "local log = tostring(coroutine.running()) .. tostring(coroutine.isyieldable())\n"
        "coroutine.yield()\nreturn log";
    std::size_t size = 0;
    char* chunk = qor::luau::luau_compile(source.data(), source.size(), nullptr, &size);
    ASSERT_EQ(qor::luau::luau_load(T, "=t", chunk, size, 0), 0);
    std::free(chunk);
    int resumes = 1;
    int status = lua_resume(T, 0);
    while (status == LUA_YIELD) {
        ++resumes;
        status = lua_resume(T, 0);
    }
    ASSERT_EQ(status, 0) << lua_tostring(T, -1);
    EXPECT_EQ(resumes, 2);
    EXPECT_STREQ(lua_tostring(T, -1), "niltrue");
}

// A table or userdata with a metatable but no __eq is equal to itself, the
// first comparison too (the metatable's missing __eq not yet cached); with
// an __eq, that decides, for the same object too.
TEST(LuauEdges, EqualityAndEnvironments) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt, {
                {"local t = setmetatable({}, {__index = {}}) return tostring(t == t) .. tostring(t ~= t)", "truefalse"},
                {"local mt = {} local t = setmetatable({}, mt) local a = t == t mt.x = 1 "
                 "return tostring(a) .. tostring(t == t) .. tostring(t == setmetatable({}, mt))",
                 "truetruefalse"},
                {"local p = newproxy(true) return tostring(p == p)", "true"},
                {"local t = setmetatable({}, {__eq = function() return false end}) return tostring(t == t)", "false"},
                {"local mt = {__eq = function() return true end} "
                 "return tostring(setmetatable({}, mt) == setmetatable({}, mt))",
                 "true"},
                // The sandbox thread's globals have a metatable: getfenv
                // through a returned call and a closure's environment
                // are the chunk's.
                {"local function f() return getfenv(1) end return tostring(f() == getfenv())", "true"},
                {"local function f() return function() end end return tostring(getfenv(f()) == getfenv())", "true"},
                {"return tostring(getfenv(0) == getfenv(1))", "true"},
            });
}

// A length metamethod gets the value alone and must give a number; rawlen
// takes a table or a string and names both when given anything else.
TEST(LuauEdges, LengthMetamethodsAndRawlen) {
    Runtime rt;
    expectAll(rt,
              {
                  {"local t = setmetatable({1}, {__len = function(...) return select('#', ...) end}) "
                   "local n = #t return n .. tostring(select(2, pcall(error, t)) == t)",
                   "2true"},
                  {"local t = setmetatable({1}, {__len = function(s, x) return tostring(x) == 'nil' and 5 or 0 end}) "
                   "return #t",
                   "5"},
                  // error(t) raised by the metamethod itself keeps t as the error.
                  {"local t = setmetatable({1}, {__len = error}) "
                   "local ok, e = pcall(function() return #t end) return tostring(ok) .. tostring(e == t)",
                   "falsetrue"},
                  {"local t = setmetatable({1}, {__len = function() end}) "
                   "return select(2, pcall(function() return #t end))",
                   "t:1: '__len' must return a number"},
                  {"local t = setmetatable({1}, {__len = function() return '3' end}) "
                   "return select(2, pcall(function() return #t end))",
                   "t:1: '__len' must return a number"},
                  {"local t = setmetatable({}, {__len = function() return 2.5 end}) return #t + #t", "5"},
                  {"local t = setmetatable({1, 2}, {__len = 42}) return rawlen(t) .. rawlen('foo')", "23"},
                  {"return select(2, pcall(rawlen, 42))",
                   "invalid argument #1 to 'rawlen' (table or string expected, got number)"},
                  {"return select(2, pcall(rawlen))", "missing argument #1 to 'rawlen' (table or string expected)"},
              });
}

// A stack overflow runs xpcall's handler (with room to run in); an overflow
// inside the handler is an error in error handling, and the stack is whole
// again afterwards. The message gives the line of the call that overflowed.
TEST(LuauEdges, StackOverflowAndHandlers) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      {"local function loop(x, y, z) return 1 + loop(x, y, z) end "
                       "local ok, m = xpcall(loop, function(m) assert(string.find(m, 'stack overflow')) "
                       "local r, msg = pcall(loop) assert(string.find(msg, 'error handling')) "
                       "assert(math.sin(0) == 0) return 15 end) "
                       "return tostring(ok) .. ' ' .. m",
                       "false 15"},
                      {"local function loop() return 1 + loop() end local s = '' "
                       "for i = 1, 3 do local ok, m = xpcall(loop, function() return i end) s = s .. m end "
                       "return s .. ' ' .. select(2, pcall(loop))",
                       "123 t:1: stack overflow"},
                      {"local function loop() return 1 + loop() end return select(2, xpcall(loop, function(m) "
                       "return 'h:' .. m end))",
                       "h:t:1: stack overflow"},
                      {"return tostring(select(2, xpcall(error, error)))", "error in error handling"},
                      {"local function f()\n  return 1 + f()\nend\nreturn select(2, pcall(f))", "t:2: stack overflow"},
                      // Natives that call back into script code nest on the machine stack.
                      {"local t = setmetatable({}, {__tostring = function(s) return tostring(s) end}) "
                       "return select(2, pcall(tostring, t))",
                       "t:1: C stack overflow"},
                      // A handler of that error may nest natives a little deeper;
                      // past that it is an error in error handling.
                      {"local n = 0 local t = setmetatable({}, {__tostring = function(s) n = n + 1 "
                       "return tostring(s) end}) "
                       "local _, r = xpcall(tostring, function(e) n = 0 local _, m = pcall(tostring, t) "
                       "return m .. ' ' .. tostring(n > 10 and n < 50) end, t) return r",
                       "t:1: error in error handling true"},
                  });
}

// The metamethods the VM calls nest as natives do: a recursion through
// __index, __newindex or an operator ends in "C stack overflow" near the
// natives' limit, and inside an error handler past its small allowance in
// "error in error handling". Caught errors and yields across metamethods
// leave the count as it was; a resume at the limit is refused, also inside a
// handler.
TEST(LuauEdges, MetamethodsNestAsNativeCallsDo) {
    Runtime rt;
    rt.sandbox();
    const std::string depth = std::to_string(qor::luau::kMaxNativeDepth);
    // n counts the metamethod calls of one recursion; near(n) tells whether
    // it came near the limit.
    const std::string near =
        " tostring(n > " + std::to_string(qor::luau::kMaxNativeDepth - 10) + " and n <= " + depth + ")";
    const std::string index =
        "local n = 0 local t = setmetatable({}, {__index = function(s, k) n += 1 "
        "return s[k] end}) ";
    const std::string cases[][2] = {
        {index + "local ok, e = pcall(function() return t.x end) return e .. near(n)", "t:1: C stack overflow true"},
        {"local n = 0 local t = setmetatable({}, {__newindex = function(s, k, v) n += 1 s[k] = v end}) "
         "local ok, e = pcall(function() t.x = 1 end) return e .. near(n)",
         "t:1: C stack overflow true"},
        {"local n = 0 local t t = setmetatable({}, {__add = function(a, b) n += 1 return a + b end}) "
         "local ok, e = pcall(function() return t + 1 end) return e .. near(n)",
         "t:1: C stack overflow true"},
        {"local n = 0 local t t = setmetatable({}, {__concat = function(a, b) n += 1 return a .. b end}) "
         "local ok, e = pcall(function() return t .. 'x' end) return e .. near(n)",
         "t:1: C stack overflow true"},
        {"local n = 0 local mt = {} mt.__lt = function(a, b) n += 1 return a < b end "
         "local a, b = setmetatable({}, mt), setmetatable({}, mt) "
         "local ok, e = pcall(function() return a < b end) return e .. near(n)",
         "t:1: C stack overflow true"},
        {"local n = 0 local t t = setmetatable({}, {__len = function(s) n += 1 return #s end}) "
         "local ok, e = pcall(function() return #t end) return e .. near(n)",
         "t:1: C stack overflow true"},
        // Natives and metamethods count together.
        {"local n = 0 local t t = setmetatable({}, {__index = function(s, k) n += 1 return tostring(s) end, "
         "__tostring = function(s) return s.x end}) "
         "local ok, e = pcall(tostring, t) return e .. near(2 * n)",
         "t:1: C stack overflow true"},
        // A caught overflow leaves nothing counted: each run reaches the same depth,
        // also after many calls that returned.
        {index + "for i = 1, 1000 do rawset(t, 'y', nil) local _ = setmetatable({}, {__index = function() "
                 "return 1 end}).z end local runs = {} for i = 1, 3 do n = 0 pcall(function() return t.x end) "
                 "runs[i] = n end return tostring(runs[1] == runs[2] and runs[2] == runs[3]) .. near(runs[1])",
         "true true"},
        // Threads suspended inside a metamethod keep their open calls to themselves.
        {index + "local held = {} for i = 1, 300 do local co = coroutine.wrap(function() "
                 "local y = setmetatable({}, {__index = function(s, k) coroutine.yield() return k end}) "
                 "return y.a end) co() held[i] = co end "
                 "pcall(function() return t.x end) local first = n n = 0 for i = 1, 300 do held[i]() end "
                 "pcall(function() return t.x end) return tostring(first == n) .. near(n)",
         "true true"},
        // Inside a handler: past the allowance, an error in error handling.
        {index + "local _, r = xpcall(function() return t.x end, function(e) n = 0 "
                 "local ok, m = pcall(function() return t.y end) "
                 "return m .. ' ' .. tostring(n > 10 and n < 50) end) return r",
         "t:1: error in error handling true"},
        // Each resume through coroutine.wrap counts, and so does the host's call:
        // the 200th nested one is refused.
        {"local count = 0 local function foo() count += 1 pcall(1) coroutine.wrap(foo)() end "
         "local ok, e = pcall(foo) return tostring(ok) .. ' ' .. count .. ' ' .. tostring(e:find('C stack overflow') "
         "~= nil)",
         "false 200 true"},
        // A resume at the limit is refused, in a handler too.
        {index + "local _, r = xpcall(function() return t.x end, function(e) "
                 "return table.concat({tostring(coroutine.resume(coroutine.create(function() end)))}, ' ') "
                 ".. ' ' .. select(2, coroutine.resume(coroutine.create(function() end))) end) return r",
         "false C stack overflow"},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(rt.run("local function near(n) return ' ' .." + near + " end " + source), expected) << source;
}

// A chunk's name in messages: at most 255 characters, a "=" name cut at its
// end and a "@" (file) name keeping its last part after "...".
TEST(LuauEdges, LongChunkNamesAreShortened) {
    Runtime rt;
    rt.sandbox();
    std::string longName;
    for (int i = 0; longName.size() < 600; ++i)
        longName += "part" + std::to_string(i);
    const std::string lead = "return (select(2, loadstring('nope', ";
    const std::string tail = ")):match('[^ ]+'))";
    const std::pair<std::string, std::string> cases[] = {
        {lead + "'@short'" + tail, "short:1:"},
        {lead + "'=short'" + tail, "short:1:"},
        {lead + "'@" + longName + "'" + tail, "..." + longName.substr(longName.size() - 252) + ":1:"},
        {lead + "'=" + longName + "'" + tail, longName.substr(0, 255) + ":1:"},
        {lead + "'@" + longName.substr(0, 255) + "'" + tail, longName.substr(0, 255) + ":1:"},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(rt.run(source), expected) << source;
}

// A thread's stack holds a million slots: a hundred calls deep, each passing
// 4,000 arguments, run; a deeper one ends in "too many results to unpack".
// A traceback of a stack that deep lists every script frame, in time that
// grows with the depth, not with its square.
TEST(LuauEdges, ThreadStacksHoldAMillionSlots) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      {"local function recurse(n, ...) return n <= 1 and (1 + #{...}) or "
                       "recurse(n - 1, table.unpack(table.create(4000, 1))) + 1 end return recurse(100)",
                       "4100"},
                      {"local function recurse(n, ...) return n <= 1 and (1 + #{...}) or "
                       "recurse(n - 1, table.unpack(table.create(4000, 1))) + 1 end "
                       "local ok, m = pcall(recurse, 1000) return tostring(ok) .. ' ' .. "
                       "tostring(string.find(m, 'too many results to unpack') ~= nil)",
                       "false true"},
                      {"local n = 0 local function f(d) if d == 0 then "
                       "for _ in string.gmatch(debug.traceback(), 't:1') do n = n + 1 end return 0 end "
                       "return 1 + f(d - 1) end f(100000) return n",
                       "100002"},
                      // Errors and frame lookups far beyond the first 64K slots
                      // name the right frame.
                      {"local function f(d)\n if d == 0 then error('deep') end\n return 1 + f(d - 1)\nend\n"
                       "local ok, m = pcall(f, 50000) return m .. ' ' .. debug.info(1, 'l')",
                       "t:2: deep 5"},
                  });
}

TEST(LuauEdges, MalformedPatterns) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt, {
                {"return select(2, pcall(string.find, 'a', '%'))", "malformed pattern (ends with '%')"},
                {"return select(2, pcall(string.find, 'a', '[a'))", "malformed pattern (missing ']')"},
                {"return select(2, pcall(string.find, 'a', '[]'))", "malformed pattern (missing ']')"},
                {"return select(2, pcall(string.find, 'a', '(.'))", "unfinished capture"},
                {"return select(2, pcall(string.find, 'a', '.)'))", "invalid pattern capture"},
                {"return select(2, pcall(string.find, 'a', '%b'))", "malformed pattern (missing arguments to '%b')"},
                {"return select(2, pcall(string.match, 'a', '%ba'))", "malformed pattern (missing arguments to '%b')"},
                {"return select(2, pcall(string.find, 'a', '%f'))", "missing '[' after '%f' in pattern"},
                {"return select(2, pcall(string.gsub, 'alo', '(%0)', 'a'))", "invalid capture index %0"},
                {"return select(2, pcall(string.gsub, 'alo', '(%1)', 'a'))", "invalid capture index %1"},
                {"return select(2, pcall(string.gsub, 'alo', '.', '%2'))", "invalid capture index %2"},
                {"return select(2, pcall(string.gsub, 'alo', '.', '%x'))", "invalid use of '%' in replacement string"},
                {"return select(2, pcall(string.gsub, 'alo', '.', {a = {}}))", "invalid replacement value (a table)"},
                // Faults reached only by a match, and well-formed patterns, pass.
                {"return (string.gsub('alo', 'x', '%2'))", "alo"},
                {"return (string.gsub('alo', '(a)(l)', '%2%1%0%%'))", "laal%o"},
                {"return (string.gsub('alo', 'l', '<%1>'))", "a<l>o"},
                {"return string.find('a%b', '%b', 1, true)", "2"},
                {"return string.find('x(a)y', '%b()')", "2"},
                {"return string.match('aXa', '(a)X%1')", "a"},
                {"return string.match('a]b', '[]]')", "]"},
                {"return string.match('THE (quick) fox', '%f[%a]%a+', 5)", "quick"},
                {"local s = '' for w in string.gmatch('one two', '%a+') do s = s .. w end return s", "onetwo"},
                {"local it = string.gmatch('a', '%b') return select(2, pcall(it))",
                 "malformed pattern (missing arguments to '%b')"},
                {"return select(2, pcall(string.find, 1))", "missing argument #2 to 'find' (string expected)"},
            });
}

TEST(LuauEdges, MoveCompareAndUtf8Positions) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            // table.move's indices are 32-bit: more than 2^31-1 elements, or a
            // destination past the top, is refused before anything moves.
            {"return select(2, pcall(table.move, {}, 0, 2147483647, 1))",
             "invalid argument #3 to 'move' (too many elements to move)"},
            {"return select(2, pcall(table.move, {}, -2147483648, -1, 1))",
             "invalid argument #3 to 'move' (too many elements to move)"},
            {"return select(2, pcall(table.move, {}, 1, 2, 2147483647))",
             "invalid argument #4 to 'move' (destination wrap around)"},
            {"local t = table.move({[2147483647] = 5}, 2147483647, 2147483647, -2147483648) return t[-2147483648]",
             "5"},
            // buffer.compare orders unsigned bytes; without a count a prefix orders first.
            {"local a, b = buffer.fromstring('\\1\\128'), buffer.fromstring('\\1\\127') "
             "return buffer.compare(a, 0, b) .. ' ' .. buffer.compare(b, 0, a) .. ' ' .. buffer.compare(a, 0, a)",
             "1 -1 0"},
            {"local a, b = buffer.fromstring('ab'), buffer.fromstring('abc') "
             "return buffer.compare(a, 0, b) .. ' ' .. buffer.compare(a, 0, b, 0, 2) .. ' ' .. buffer.compare(a, 2, b, "
             "3)",
             "-1 0 0"},
            {"local a = buffer.create(2) return select(2, pcall(buffer.compare, a, 0, a, 1, 2))",
             "buffer access out of bounds"},
            {"local a = buffer.create(2) return select(2, pcall(buffer.compare, a, 3, a))",
             "buffer access out of bounds"},
            {"return select(2, pcall(buffer.compare, buffer.create(1), 0, 'x'))",
             "invalid argument #3 to 'compare' (buffer expected, got string)"},
            // utf8's position errors, and the codes step function taking any position.
            {"return select(2, pcall(utf8.offset, 'abc', 1, 5))",
             "invalid argument #3 to 'offset' (position out of range)"},
            {"return select(2, pcall(utf8.len, 'abc', 0))",
             "invalid argument #2 to 'len' (initial position out of string)"},
            {"return select(2, pcall(utf8.len, 'abc', 1, 4))",
             "invalid argument #3 to 'len' (final position out of string)"},
            {"return select(2, pcall(utf8.codepoint, 'abc', 4))", "invalid argument #3 to 'codepoint' (out of range)"},
            {"local f = utf8.codes('') return select('#', f('', nil)) .. select('#', f('', -1)) .. select('#', f('', "
             "2))",
             "000"},
            {"local f = utf8.codes('ab') return f('ab', nil)", "1"},
        });
}

TEST(LuauEdges, FunctionsKeepTheirDeclaredNames) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt, {
                // A named function's debug name is the one it was declared with,
                // also before its first call and when called through another name.
                {"local function neverCalled(a, ...) end return debug.info(neverCalled, 'n')", "neverCalled"},
                {"local t = {}\nfunction t.field() end\nfunction t:method() end\n"
                 "return debug.info(t.field, 'n') .. ' ' .. debug.info(t.method, 'n')",
                 "field method"},
                {"local function inner() return debug.info(1, 'n') end\nlocal alias = inner\nreturn alias()", "inner"},
                // A function written as a table field's value takes the field's name.
                {"local t = {\nfoo = function() return 1 end,\n}\nreturn debug.info(t.foo, 'n')", "foo"},
                // Anonymous functions have an empty name; so have two named functions
                // that start on one line.
                {"local function a() end local function b() end return '<' .. debug.info(a, 'n') .. '>'", "<>"},
                {"return '<' .. debug.info(function() end, 'n') .. '>'", "<>"},
            });
}

TEST(LuauEdges, TracebacksListScriptFramesByLine) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt,
              {
                  // One line per script frame: "source:line", and the function's name
                  // where it has one; natives are left out.
                  {"local function inner()\nreturn debug.traceback('why')\nend\nlocal s = inner()\nreturn s",
                   "why\nt:2 function inner\nt:4\n"},
                  {"local function inner()\nreturn debug.traceback('why', 2)\nend\nlocal s = inner()\nreturn s",
                   "why\nt:4\n"},
                  // pcall and xpcall are natives to a traceback, as are the library's other
                  // functions that are written in Lua.
                  {"return select(2, xpcall(function()\nerror('foo')\nend, debug.traceback))", "t:2: foo\nt:2\nt:1\n"},
                  {"local function bar()\ncoroutine.yield()\nend\nlocal co = coroutine.create(bar)\n"
                   "coroutine.resume(co)\nreturn debug.traceback(co)",
                   "t:2 function bar\n"},
                  // A coroutine that died keeps where its top frame stopped.
                  {"local function halp(k, v)\nlocal t = {}\nt[k] = v\nend\nlocal co = coroutine.create(halp)\n"
                   "coroutine.resume(co, 0 / 0, 1)\nreturn debug.traceback(co) .. debug.info(co, 0, 'l')",
                   "t:3 function halp\n3"},
                  // Level 0 of a suspended thread is the yield; its caller is level 1.
                  {"local function bar()\ncoroutine.yield()\nend\nlocal co = coroutine.create(bar)\n"
                   "coroutine.resume(co)\nreturn debug.info(co, 0, 's') .. debug.info(co, 1, 'l') .. "
                   "tostring(debug.info(co, 1, 'f') == bar) .. select('#', debug.info(co, 2, 'n'))",
                   "[C]2true0"},
                  // The function or level comes first, then the options, each once.
                  {"local function e(...) return select(2, pcall(debug.info, ...)) end "
                   "return e() .. '|' .. e(1) .. '|' .. e(-1) .. '|' .. e(1, '?') .. '|' .. e(1, 'll')",
                   "invalid argument #1 to 'info' (function or level expected)|"
                   "missing argument #2 to 'info' (string expected)|"
                   "invalid argument #1 to 'info' (level can't be negative)|"
                   "invalid argument #2 to 'info' (invalid option)|"
                   "invalid argument #2 to 'info' (duplicate option)"},
                  {"return select(2, pcall(debug.traceback, 'x', -1))",
                   "invalid argument #2 to 'traceback' (level can't be negative)"},
              });
}

TEST(LuauEdges, PatternsHoldZeroBytes) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      // A zero byte in a pattern is a character like any other, in sets, after
                      // '%' and as a delimiter of %b; the pattern ends at its length.
                      {"return (string.gsub('a\\0b\\0c', '\\0', '-'))", "a-b-c"},
                      {"return #string.match('ab\\0\\1\\2c', '[\\0-\\2]+')", "3"},
                      {"return string.find('abc\\0efg', '%\\0')", "4"},
                      {"return #string.match('abc\\0efg\\0\\1e\\1g', '%b\\0\\1')", "8"},
                      {"return string.find('abcx\\0\\0abc\\0abc', 'x\\0\\0abc\\0a.')", "4"},
                      {"return select(2, pcall(string.find, 'a', '%'))", "malformed pattern (ends with '%')"},
                      {"return select(2, pcall(string.find, 'a', '[a\\0'))", "malformed pattern (missing ']')"},
                  });
}

} // namespace

namespace {

// Whole-number arguments convert as Luau converts them: truncated toward
// zero, and NaN or anything outside the 32-bit range becomes the most
// negative number (so a count repeats nothing and an offset is out of
// bounds). loadstring names a chunk by its text; table.find reads past the
// array part up to the first nil.
TEST(LuauEdges, WholeNumberArgumentsChunkNamesAndFind) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            {"return string.rep('x', 0/0) .. string.rep('x', -1e300) .. string.rep('x', -math.huge) .. '|'", "|"},
            {"return '|' .. string.rep('x', 1e300) .. string.rep('x', 2^31) .. string.rep('x', math.huge) .. '|'",
             "||"},
            {"return string.rep('ab', 2.9)", "abab"},
            {"return select(2, pcall(string.rep, 'x', 2^30 + 1))", "resulting string too large"},
            {"local b = buffer.create(4) buffer.writeu8(b, 0.75, 42) "
             "return buffer.readu8(b, -0.75) .. ' ' .. buffer.readu8(b, 0)",
             "42 42"},
            {"local b = buffer.create(4) return select(2, pcall(buffer.readu8, b, -1))", "buffer access out of bounds"},
            {"local b = buffer.create(4) return select(2, pcall(buffer.readu8, b, 2^31))",
             "buffer access out of bounds"},
            {"return string.find(select(2, loadstring('break label')), '[string \"break label\"]:1:', 1, "
             "true)",
             "1"},
            {"return select(2, pcall(loadstring('error(\"x\")')))", "[string \"error(\"x\")\"]:1: x"},
            {"return select(2, loadstring('nope', '=short'))",
             "short:1: Incomplete statement: expected assignment or a function call"},
            {"return table.find({[2] = true}, true, 2)", "2"},
            {"return tostring(table.find({[2] = true}, true))", "nil"},
            {"return table.find({1, 2, nil, 4}, 4, 4)", "4"},
            {"return tostring(table.find({1, 2, nil, 4}, 4))", "nil"},
            {"return select(2, pcall(table.find, {}, 42, 0))", "invalid argument #3 to 'find' (index out of range)"},
        });
}

// coroutine.finally: the functions run, last registered first, in the
// resumer once a resume ends the coroutine, with "finished" and the results
// or "error" and the error; one that fails ends the rest and the resume.
TEST(LuauEdges, CoroutineFinalizersRunWhenAResumeEndsTheCoroutine) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt,
              {
                  {"local log = {} local co = coroutine.create(function(a) coroutine.yield() return a, 'b' end) "
                   "coroutine.finally(co, function(...) table.insert(log, 'first ' .. table.concat({...}, ',')) end) "
                   "coroutine.finally(co, function(s) table.insert(log, 'second ' .. s .. "
                   "tostring(coroutine.running() ~= co)) end) "
                   "coroutine.resume(co, 'a') table.insert(log, 'yielded') "
                   "local ok, r1, r2 = coroutine.resume(co) coroutine.resume(co) "
                   "return table.concat(log, ';') .. ';' .. tostring(ok) .. r1 .. r2",
                   "yielded;second finishedtrue;first finished,a,b;trueab"},
                  {"local got local co = coroutine.create(function() error('boom', 0) end) "
                   "coroutine.finally(co, function(s, e) got = s .. ':' .. e end) "
                   "local ok, e = coroutine.resume(co) return got .. ' ' .. tostring(ok) .. ' ' .. e",
                   "error:boom false boom"},
                  {"local ran = false local co = coroutine.create(function() return 1 end) "
                   "coroutine.finally(co, function() ran = true end) "
                   "coroutine.finally(co, function() error('late', 0) end) "
                   "local ok, e = coroutine.resume(co) return tostring(ok) .. ' ' .. e .. ' ' .. tostring(ran)",
                   "false late false"},
                  {"return select(2, pcall(coroutine.finally, coroutine.create(print), 1))",
                   "invalid argument #2 to 'finally' (function expected, got number)"},
              });
}

// A host's resume runs the finalizers too; a failing one makes it fail.
TEST(LuauEdges, HostResumeRunsCoroutineFinalizers) {
    Runtime rt;
    lua_State* L = rt.state();
    auto loadThread = [L](const char* global, const std::string& source) {
        lua_State* co = lua_newthread(L);
        std::size_t size = 0;
        char* chunk = qor::luau::luau_compile(source.data(), source.size(), nullptr, &size);
        int status = qor::luau::luau_load(co, "=co", chunk, size, 0);
        std::free(chunk);
        lua_setglobal(L, global);
        return status == 0 ? co : nullptr;
    };
    lua_State* co = loadThread("co", "coroutine.yield() return 7");
    ASSERT_NE(co, nullptr);
    ASSERT_EQ(rt.run("log = '' coroutine.finally(co, function(s, v) log = log .. s .. v end) return 'ok'"), "ok");
    EXPECT_EQ(qor::luau::resumeThread(L, co, 0), LUA_YIELD);
    EXPECT_EQ(rt.run("return log"), "");
    EXPECT_EQ(qor::luau::resumeThread(L, co, 0), 0);
    EXPECT_EQ(lua_tonumber(co, -1), 7);
    EXPECT_EQ(rt.run("return log"), "finished7");

    lua_State* failing = loadThread("failing", "return 1");
    ASSERT_NE(failing, nullptr);
    ASSERT_EQ(rt.run("coroutine.finally(failing, function() error('bad', 0) end) return 'ok'"), "ok");
    EXPECT_EQ(qor::luau::resumeThread(L, failing, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(failing, -1), "bad");
}

} // namespace

namespace {

// A chunk loadstring names by its own text keeps its functions' names, and
// loading many different texts does not keep memory for each of them.
TEST(LuauEdges, TextNamedChunksKeepNamesWithoutKeepingMemory) {
    Runtime rt;
    rt.sandbox();
    lua_State* L = rt.state();
    EXPECT_EQ(rt.run("local f = loadstring('local function named() end return named')() return debug.info(f, 'n')"),
              "named");
    const char* many =
        "for i = 1, 3000 do loadstring('local function f' .. i .. '() end return f' .. i)() end "
        "return 'ok'";
    ASSERT_EQ(rt.run(many), "ok");
    lua_gc(L, LUA_GCCOLLECT, 0);
    int before = lua_gc(L, LUA_GCCOUNT, 0);
    ASSERT_EQ(rt.run(std::string(many).replace(std::string(many).find("1, 3000"), 7, "3001, 9000")), "ok");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0) - before, 64) << "KB kept after loading 6000 more texts";
}

} // namespace
