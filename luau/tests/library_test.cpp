// Luau's library functions where LuaJIT lacks them or differs: each case's
// expected text is what Luau gives.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(LuauLibrary, NewproxyAndGcinfo) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      {"local p = newproxy() return typeof(p) .. ' ' .. tostring(getmetatable(p))", "userdata nil"},
                      {"local p = newproxy(true) getmetatable(p).__index = function(_, k) return k .. '!' end "
                       "return p.x",
                       "x!"},
                      {"return select(2, pcall(newproxy, 1))",
                       "invalid argument #1 to 'newproxy' (boolean expected, got number)"},
                      {"return tostring(gcinfo() > 0)", "true"},
                      {"return select(2, pcall(function() math.lerp = nil end)) .. ' ' .. select(2, pcall(function() "
                       "string.pack = nil end))",
                       "t:1: attempt to modify a readonly table t:1: attempt to modify a readonly table"},
                  });
}

TEST(LuauLibrary, StringPackUnpackAndPacksize) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt, {
                {"return tostring(string.pack('<i4', 1) == '\\1\\0\\0\\0' and string.pack('>I2', 258) == '\\1\\2')",
                 "true"},
                {"return string.unpack('<i2', '\\255\\255')", "-1"},
                {"return select(2, string.unpack('<i2', '\\255\\255'))", "3"},
                {"return string.unpack('<I3', '\\1\\2\\3')", "197121"},
                {"return string.unpack('<d', string.pack('<d', 0.1))", "0.1"},
                {"return string.unpack('f', string.pack('f', 0.5))", "0.5"},
                {"return string.unpack('s1', string.pack('s1', 'hi'))", "hi"},
                {"return string.unpack('z', 'ab\\0c') .. select(2, string.unpack('z', 'ab\\0c'))", "ab4"},
                {"local a, b = string.unpack('c2c1', 'xyz') return a .. '|' .. b", "xy|z"},
                {"return string.packsize('i4i8') .. ',' .. string.packsize('!i4i8') .. ',' .. string.packsize('bxh')",
                 "12,16,4"},
                {"return #string.pack('i16', -1) .. string.unpack('i16', string.pack('i16', -2))", "16-2"},
                {"return select(2, pcall(string.pack, 'i17', 1))", "integral size (17) out of limits [1,16]"},
                {"return select(2, pcall(string.pack, 'b', 200))", "invalid argument #2 to 'pack' (integer overflow)"},
                {"return select(2, pcall(string.pack, 'y', 1))", "invalid format option 'y'"},
                {"return select(2, pcall(string.unpack, 'i4', 'abc'))",
                 "invalid argument #2 to 'unpack' (data string too short)"},
                {"return select(2, pcall(string.unpack, 's1', '\\9ab'))",
                 "invalid argument #2 to 'unpack' (data string too short)"},
                {"return select(2, pcall(string.unpack, 'z', 'ab'))",
                 "invalid argument #2 to 'unpack' (unfinished string for format 'z')"},
                {"return select(2, pcall(string.unpack, 'b', 'a', 5))",
                 "invalid argument #3 to 'unpack' (initial position out of string)"},
                {"return select(2, pcall(string.packsize, 's'))",
                 "invalid argument #1 to 'packsize' (variable-length format)"},
                {"return select(2, pcall(string.pack, 'i4i4', 1))", "missing argument #3 to 'pack' (number expected)"},
                {"return select(2, pcall(string.pack, 'c1073741825', ''))", "format result too large"},
                {"return select(2, pcall(string.pack, 'c2', 'abc'))",
                 "invalid argument #2 to 'pack' (string longer than given size)"},
                {"return select(2, pcall(string.unpack, 'i9', string.rep('\\1', 9)))",
                 "9-byte integer does not fit into Lua Integer"},
            });
}

TEST(LuauLibrary, StringFormatAnyValueAndRepLimit) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      {"return string.format('%*|%*|%*', 1.5, nil, true)", "1.5|nil|true"},
                      {"return string.format('%d %* %s', 1, 'two', 3)", "1 two 3"},
                      {"return string.format('%%*%d', 5)", "%*5"},
                      {"local t = setmetatable({}, {__tostring = function() return 'T' end}) "
                       "return string.format('<%*>', t)",
                       "<T>"},
                      {"return tostring(pcall(string.format, '%*'))", "false"},
                      {"return select(2, pcall(string.format, '%d %*', 1))",
                       "invalid argument #3 to 'format' (value expected)"},
                      // __tostring formatting on its own while the outer format
                      // is half done: the outer text comes out whole.
                      {"local mt = {__tostring = function(x) return string.format('[%s:%*]', x.n, x.n * 2) end} "
                       "local a, b = setmetatable({n = 1}, mt), setmetatable({n = 2}, mt) "
                       "return string.format('%* <%5s> %s %*|', a, 'x', b, 'end')",
                       "[1:2] <    x> [2:4] end|"},
                      // Only a bare "%*" takes any value.
                      {"return select(2, pcall(string.format, '%-4*', 7))", "invalid option '%-4*' to 'format'"},
                      {"return string.format('%*', {}):sub(1, 7)", "table: "},
                      {"return string.format('%*%*', 'a', 2 ^ 53)", "a9007199254740992"},
                      {"return select(2, pcall(string.rep, 'x', 2 ^ 31 - 1))", "resulting string too large"},
                      {"return select(2, pcall(string.rep, 'abcd', 2 ^ 28 + 1))", "resulting string too large"},
                      {"return #string.rep('ab', 3) .. #string.rep('x', 0) .. #string.rep('x', -1)", "600"},
                      {"return #string.rep('x', 2 ^ 30 + 1)", "error: t:1: resulting string too large"},
                      // A count past the 32-bit range becomes the most negative number, as
                      // the language converts it: it repeats nothing.
                      {"return #string.rep('x', 2 ^ 31)", "0"},
                      {"return #string.rep('x', 2 ^ 32 + 3) .. #string.rep('x', math.huge)", "00"},
                      {"return #string.rep('x', -2 ^ 31) .. #string.rep('x', 0 / 0) .. #string.rep('', 2 ^ 40)", "000"},
                      // Ranges past 2^31 are refused, not wrapped round to no results.
                      {"return select('#', unpack({}, 1, 2 ^ 31))", "error: t:1: too many results to unpack"},
                      {"return select('#', table.unpack({}, 1, 2 ^ 32 + 2))", "error: t:1: too many results to unpack"},
                      {"return select('#', unpack({}, -2 ^ 31, 5))", "error: t:1: too many results to unpack"},
                      {"return select('#', unpack({}, 1, 200))", "200"},
                      {"return select('#', unpack({1, 2, 3}))", "3"},
                      {"return select('#', unpack({}, 5, 1))", "0"},
                  });
}

TEST(LuauLibrary, CoroutineClose) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      {"local co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) "
                       "return tostring(coroutine.close(co)) .. ' ' .. coroutine.status(co)",
                       "true dead"},
                      {"local co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) "
                       "coroutine.close(co) local ok, e = coroutine.resume(co) return tostring(ok) .. ' ' .. e",
                       "false cannot resume dead coroutine"},
                      {"local co = coroutine.create(function() error('boom', 0) end) coroutine.resume(co) "
                       "local ok, e = coroutine.close(co) return tostring(ok) .. ' ' .. e",
                       "false boom"},
                      {"local co = coroutine.create(function() end) return tostring(coroutine.close(co))", "true"},
                      {"local co co = coroutine.create(function() return coroutine.close(co) end) "
                       "return select(2, coroutine.resume(co))",
                       "t:1: cannot close running coroutine"},
                  });
}

TEST(LuauLibrary, BufferBitsAndSizeText) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            {"local b = buffer.create(4) buffer.writebits(b, 3, 5, 0x1F) "
             "return buffer.readu8(b, 0) .. ',' .. buffer.readbits(b, 3, 5)",
             "248,31"},
            {"local b = buffer.create(4) buffer.writebits(b, 6, 4, 0xF) return buffer.readu16(b, 0)", "960"},
            {"local b = buffer.create(4) buffer.writeu32(b, 0, 0xDEADBEEF) "
             "return buffer.readbits(b, 0, 32) .. ',' .. buffer.readbits(b, 4, 8) .. ','"
             " .. buffer.readbits(b, 9, 0)",
             "3735928559,238,0"},
            {"local b = buffer.create(2) buffer.writebits(b, 4, 8, 0x1AB) return buffer.readu16(b, 0)", "2736"},
            {"return select(2, pcall(buffer.readbits, buffer.create(4), 0, 33))",
             "bit count is out of range of [0; 32]"},
            {"return select(2, pcall(buffer.readbits, buffer.create(4), 30, 3))", "buffer access out of bounds"},
            {"return select(2, pcall(buffer.writebits, buffer.create(4), -1, 1, 0))", "buffer access out of bounds"},
            {"return select(2, pcall(buffer.create, -1))", "invalid argument #1 to 'create' (size)"},
        });
}

TEST(LuauLibrary, MathAdditions) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            // clamp and sign take numeric strings, as every math function does.
            {"return math.clamp(\"4\", 2, 3) .. math.clamp(-1, \"0\", 1) .. math.sign(\"-2\") .. math.sign(0 / 0)",
             "30-10"},
            {"return select(2, pcall(math.clamp, 1, 3, 2))",
             "invalid argument #3 to 'clamp' (max must be greater than or equal to min)"},
            {"return select(2, pcall(math.sign, {}))", "invalid argument #1 to 'sign' (number expected, got table)"},
            {"return math.lerp(1, 3, 0.5) .. ',' .. math.lerp(1, 3, 1) .. ',' .. math.lerp(0.1, 1e17, 1)",
             "2,3,100000000000000000"},
            {"return math.map(5, 0, 10, 0, 100) .. ',' .. math.map(2, 0, 4, 10, 0)", "50,5"},
            {"return tostring(math.isnan(0 / 0)) .. tostring(math.isnan(1)) .. tostring(math.isinf(-1 / 0)) "
             ".. tostring(math.isfinite(1)) .. tostring(math.isfinite(1 / 0))",
             "truefalsetruetruefalse"},
            {"return math.e .. ' ' .. math.tau .. ' ' .. math.phi .. ' ' .. math.sqrt2",
             "2.718281828459045 6.283185307179586 1.618033988749895 1.4142135623730951"},
            {"return tostring(math.nan ~= math.nan)", "true"},
            {"return math.noise(1, 2, 3) .. ',' .. math.noise(0.5, 0.5, 0.5) .. ',' .. math.noise(7)", "0,-0.25,0"},
            {"local lo, hi = 1, -1 for i = 1, 200 do local n = math.noise(i * 0.37, i * 0.11, i * 0.05) "
             "lo = math.min(lo, n) hi = math.max(hi, n) end return tostring(lo >= -1 and hi <= 1 and lo < hi)",
             "true"},
            {"return tostring(math.noise(1.25, 2.5) == math.noise(1.25, 2.5, 0))", "true"},
            {"return select(2, pcall(math.random, 1, 2, 3))", "wrong number of arguments"},
            {"local r = math.random(3, 3) return r", "3"},
        });
}

TEST(LuauLibrary, TableInsertCreateSortMove) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            {"local t = {1, 2, 3} table.insert(t, 0, 'v') return t[0] .. t[1] .. t[3] .. #t", "v133"},
            {"local t = {1, 2, 3} table.insert(t, 5, 'x') return tostring(t[4]) .. t[5]", "nilx"},
            {"local t = {1, 2, 3} table.insert(t, 2, 'x') return table.concat(t, ',')", "1,x,2,3"},
            {"local t = {1, 2, 3} table.insert(t, 4, 'x') return table.concat(t, ',')", "1,2,3,x"},
            {"return #table.create(3) .. ',' .. #table.create(3, 'a') .. ',' .. table.concat(table.create(2, 7))",
             "0,3,77"},
            {"local t = table.create(5, 1) t[3] = nil return #t", "5"},
            {"return select(2, pcall(table.create, -1))", "invalid argument #1 to 'create' (size out of range)"},
            {"local t = {3, 1, 2} table.sort(t, function(a, b) return a > b end) return table.concat(t, ',')", "3,2,1"},
            {"local t = {3, 1, 2} table.sort(t) return table.concat(t, ',')", "1,2,3"},
            {"local t = {5, 3, 1, 4, 2} return select(2, pcall(table.sort, t, function(a, b) "
             "t[#t + 1] = 0 return a < b end))",
             "invalid order function for sorting"},
            // Keys added past the array, resizing the table, are refused too;
            // a comparator that only reads and writes elements in place is not.
            {"local t = {5, 3, 1, 4, 2} return select(2, pcall(table.sort, t, function(a, b) "
             "t['k' .. a] = b return a < b end))",
             "invalid order function for sorting"},
            {"local t = {5, 3, 1, 4, 2} local seen = 0 table.sort(t, function(a, b) "
             "seen += 1 t[1] = t[1] return a < b end) return table.concat(t, ',') .. (seen > 0 and '' or '!')",
             "1,2,3,4,5"},
            {"return table.concat(table.move({1, 2, 3}, 1, 3, 2), ',')", "1,1,2,3"},
            {"local t = {1, 2, 3} table.move(t, 1, 100000, 2) return table.concat(t, ',')", "1,1,2,3"},
            {"local t = {1, 2, 3, 4} table.move(t, 2, 100000, 1) return table.concat(t, ',') .. #t", "2,3,43"},
            {"local t = table.move({1, 2, [1e8] = 3}, -1e8, 1e8, 1, {}) "
             "return tostring(t[100000002]) .. tostring(t[200000001]) .. tostring(next(t, nil) ~= nil)",
             "13true"},
            {"local b = {[5] = 'old', [2000] = 'kept'} table.move({}, 1, 1000, 1, b) return tostring(b[5]) .. b[2000]",
             "nilkept"},
            {"local src = setmetatable({}, {__index = function(_, k) return k * 2 end}) "
             "local t = table.move(src, 1, 100, 1, {}) return t[100]",
             "200"},
            {"return select(2, pcall(table.move, {1}, 1, 1, 1, math))", "attempt to modify a readonly table"},
        });
}

TEST(LuauLibrary, Utf8OsDateAndNumberText) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      {"return select(2, pcall(function() for _ in utf8.codes('a\\x80') do end end))",
                       "t:1: invalid UTF-8 code"},
                      {"return select(2, pcall(function() for _ in utf8.codes('\\xC3\\xA4\\x80b') do end end))",
                       "t:1: invalid UTF-8 code"},
                      {"local n = 0 for _ in utf8.codes('a\\xC3\\xA4b') do n += 1 end return n", "3"},
                      {"return tostring(os.date('', -1)) .. ' ' .. type(os.date('%Y', 0))", "nil string"},
                      // The shortest text that reads back, denormal numbers included.
                      {"return tostring(5.453612398302e-311)", "5.453612398302e-311"},
                      {"return tostring(2 ^ -1074) .. ' ' .. tostring(-3 * 2 ^ -1074)", "5e-324 -1.5e-323"},
                      {"return tostring(tonumber(tostring(2 ^ -1030)) == 2 ^ -1030)", "true"},
                      {"return tostring(0.1) .. ' ' .. tostring(1 / 3)", "0.1 0.3333333333333333"},
                  });
}

TEST(LuauLibrary, FreezeKeepsTheTablesOwnMetatable) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt, {
                {"local log = {} local mt = {__index = function(_, k) return k .. '?' end, "
                 "__newindex = function(_, k, v) log[#log + 1] = k .. '=' .. v end} "
                 "local t = table.freeze(setmetatable({a = 1}, mt)) t.b = 2 "
                 "return t.a .. ' ' .. t.z .. ' ' .. table.concat(log) .. ' ' .. tostring(getmetatable(t) == mt)",
                 "1 z? b=2 true"},
                {"local t = table.freeze(setmetatable({a = 1}, {__newindex = function() end})) t.a = 5",
                 "error: t:1: attempt to modify a readonly table"},
                {"local t = table.freeze(setmetatable({}, {__index = {x = 'base'}})) return t.x", "base"},
                {"local t = table.freeze(setmetatable({1, 2}, {__tostring = function() return 'T' end, "
                 "__add = function(a, b) return #a + b end})) return tostring(t) .. (t + 1) .. #t",
                 "T32"},
                {"local mt = {__index = function() return 0 end} local c = table.clone(table.freeze(setmetatable({7}, "
                 "mt))) "
                 "c[2] = 8 return c[1] + c[2] + c[3] .. tostring(getmetatable(c) == mt) .. tostring(table.isfrozen(c))",
                 "15truefalse"},
                {"return select(2, pcall(table.freeze, setmetatable({}, {__metatable = 'locked'})))",
                 "invalid argument #1 to 'freeze' (table has a protected metatable)"},
                {"local t = table.freeze({x = 1}) t.x = 2", "error: t:1: attempt to modify a readonly table"},
                {"return tostring(getmetatable(table.freeze({}))) .. tostring(getmetatable(string))", "nilnil"},
                // A frozen table cannot be frozen again.
                {"local t = table.freeze({}) return select(2, pcall(table.freeze, t))",
                 "attempt to modify a readonly table"},
            });
}

} // namespace
