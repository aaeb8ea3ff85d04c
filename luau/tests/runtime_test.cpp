// The Luau runtime on LuaJIT: library set, read-only tables, the C API
// additions and the texts scripts see.
#include "luau/runtime.h"

#include "runtime_fixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

TEST(LuauRuntime, ReadOnlyLibraryTablesIterateAndMeasure) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt, {
                {"local n = 0 for k, v in pairs(math) do n += 1 end return tostring(n > 20)", "true"},
                {"local n = 0 for k, v in math do n += 1 end return tostring(n > 20)", "true"},
                {"return tostring(next(string) ~= nil)", "true"},
                {"return type(rawget(math, 'floor'))", "function"},
                {"local t = table.freeze({10, 20, 30}) return #t", "3"},
                {"local t = table.freeze({10, 20, 30}) local s = 0 for _, v in ipairs(t) do s += v end return s", "60"},
                {"local t = table.freeze({'a', 'b'}) return table.concat(t, '-') .. select('#', unpack(t))", "a-b2"},
                {"local t = table.freeze({1, 2}) local c = table.clone(t) c[3] = 3 return #c", "3"},
                {"local t = table.freeze({x = 1}) return tostring(table.find(t, 1)) .. tostring(t.x)", "nil1"},
                {"return tostring(pcall(rawset, table.freeze({}), 'x', 1))", "false"},
                {"math.newField = 1", "error: t:1: attempt to modify a readonly table"},
            });
}

TEST(LuauRuntime, Bit32Utf8AndBuffer) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            {"return bit32.band(0xFF0F, 0x0FFF) .. ',' .. bit32.band()", "3855,4294967295"},
            {"return bit32.bor(1, 2, 4) .. ',' .. bit32.bxor(5, 3) .. ',' .. bit32.bnot(0)", "7,6,4294967295"},
            {"return bit32.lshift(1, 31) .. ',' .. bit32.lshift(1, 32) .. ',' .. bit32.rshift(-1, 28)",
             "2147483648,0,15"},
            {"return bit32.arshift(0x80000000, 4) .. ',' .. bit32.arshift(0x80000000, 40)", "4160749568,4294967295"},
            {"return bit32.lrotate(0x80000001, 1) .. ',' .. bit32.rrotate(1, 1)", "3,2147483648"},
            {"return bit32.extract(0xABCD, 4, 8) .. ',' .. bit32.replace(0, 0xF, 4, 4)", "188,240"},
            {"return bit32.countlz(1) .. ',' .. bit32.countrz(8) .. ',' .. bit32.countlz(0)", "31,3,32"},
            {"return bit32.byteswap(0x01020304) .. ',' .. tostring(bit32.btest(2, 1))", "67305985,false"},
            {"return select(2, pcall(bit32.extract, 1, 30, 4))", "trying to access non-existent bits"},
            {"return utf8.char(72, 228, 8364, 128512)", "H\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
            {"return utf8.len('H\xC3\xA4\xE2\x82\xAC')", "3"},
            {"return select(2, utf8.len('ab\xFF'))", "3"},
            {"return table.concat({utf8.codepoint('\xC3\xA4\xE2\x82\xAC', 1, -1)}, ',')", "228,8364"},
            {"local t = {} for p, c in utf8.codes('a\xC3\xA4' .. 'b') do t[#t + 1] = p .. ':' .. c end "
             "return table.concat(t, ' ')",
             "1:97 2:228 4:98"},
            {"return utf8.offset('a\xC3\xA4' .. 'b', 3) .. ',' .. utf8.offset('a\xC3\xA4' .. 'b', -1)", "4,4"},
            {"return #('a\xC3\xA4'):match(utf8.charpattern .. '$')", "2"},
            {"local b = buffer.create(8) buffer.writeu32(b, 0, 0xDEADBEEF) buffer.writei16(b, 4, -2) "
             "return buffer.readu32(b, 0) .. ',' .. buffer.readi16(b, 4) .. ',' .. buffer.readu8(b, 0)",
             "3735928559,-2,239"},
            {"local b = buffer.fromstring('hello') buffer.writestring(b, 1, 'EL') "
             "return buffer.tostring(b) .. buffer.len(b) .. typeof(b)",
             "hELlo5buffer"},
            {"local b = buffer.create(4) buffer.writef32(b, 0, 0.5) return buffer.readf32(b, 0)", "0.5"},
            {"local a, b = buffer.fromstring('abcd'), buffer.create(4) buffer.copy(b, 1, a, 0, 3) "
             "buffer.fill(a, 0, 65, 2) return buffer.readstring(b, 1, 3) .. buffer.tostring(a)",
             "abcAAcd"},
            {"return select(2, pcall(buffer.readu32, buffer.create(4), 1))", "buffer access out of bounds"},
            {"return select(2, pcall(buffer.readu8, buffer.create(4), -1))", "buffer access out of bounds"},
            {"return tostring(getmetatable(buffer.create(1)))", "nil"},
        });
}

TEST(LuauRuntime, DebugInfoAndTexts) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt,
              {
                  {"local function f(a, b, ...) end local n, v = debug.info(f, 'a') return n .. tostring(v)", "2true"},
                  {"local function f() return debug.info(1, 'sl') end local s, l = f() return s .. ':' .. l", "t:1"},
                  {"return select('#', debug.info(50, 'l'))", "0"},
                  {"return debug.info(print, 'f') == print and 'same' or 'other'", "same"},
                  {"return select(2, pcall(debug.info, 1, 'z'))", "invalid argument #2 to 'info' (invalid option)"},
                  {"return tostring(0.1) .. ' ' .. tostring(1e15) .. ' ' .. tostring(100)", "0.1 1000000000000000 100"},
                  {"return tostring(0.1 + 0.2) .. ' ' .. (2 ^ 53) .. ' ' .. 1 / 3",
                   "0.30000000000000004 9007199254740992 0.3333333333333333"},
                  {"return table.concat({1.5, -0, 1e100, 1 / 0}, ' ')", "1.5 -0 1e+100 inf"},
                  {"return string.format('%.14g %s', 0.1 + 0.2, 0.1 + 0.2)", "0.3 0.30000000000000004"},
                  {"return select(2, pcall(string.rep))", "missing argument #1 to 'rep' (string expected)"},
                  {"return select(2, pcall(string.rep, 'x', {}))",
                   "invalid argument #2 to 'rep' (number expected, got table)"},
                  {"return select(2, pcall(function() local r = ('x'):rep({}) return r end))",
                   "t:1: invalid argument #2 to 'rep' (number expected, got table)"},
              });
}

int checksNumber(lua_State* L) {
    luaL_checknumber(L, 2);
    return 0;
}

int destroyed = 0;
void countDestroy(void* block) {
    destroyed += *static_cast<int*>(block);
}

TEST(LuauRuntime, NativesWithDebugNamesUserdataDestructorsAndRawFields) {
    Runtime rt;
    lua_State* L = rt.state();
    qor::luau::lua_pushcclosurek(L, checksNumber, "spawnThing", 0);
    lua_setglobal(L, "alias");
    EXPECT_EQ(rt.run("return select(2, pcall(alias, 1, 'x'))"),
              "invalid argument #2 to 'spawnThing' (number expected, got string)");
    EXPECT_EQ(rt.run("return select(2, pcall(alias, 1))"), "missing argument #2 to 'spawnThing' (number expected)");
    EXPECT_EQ(rt.run("return debug.info(alias, 'n')"), "spawnThing");

    destroyed = 0;
    for (int i = 0; i < 3; ++i) {
        *static_cast<int*>(qor::luau::lua_newuserdatadtor(L, sizeof(int), countDestroy)) = 1;
        luaL_newmetatable(L, "thing");
        lua_setmetatable(L, -2); // the caller's own metatable does not displace the destructor
        if (i == 0)
            lua_setglobal(L, "kept");
        else
            lua_pop(L, 1);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(destroyed, 2);

    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "k");
    qor::luau::lua_setreadonly(L, -1, 1);
    EXPECT_EQ(qor::luau::lua_getreadonly(L, -1), 1);
    EXPECT_EQ(qor::luau::lua_rawgetfield(L, -1, "k"), LUA_TSTRING);
    EXPECT_STREQ(lua_tostring(L, -1), "v");
    EXPECT_EQ(qor::luau::lua_rawgetfield(L, -2, "missing"), LUA_TNIL);
    lua_pop(L, 3);
}

TEST(LuauRuntime, DestructorsRunWhenTheStateCloses) {
    destroyed = 0;
    {
        Runtime rt;
        *static_cast<int*>(qor::luau::lua_newuserdatadtor(rt.state(), sizeof(int), countDestroy)) = 5;
        lua_setglobal(rt.state(), "kept");
    }
    EXPECT_EQ(destroyed, 5);
}

} // namespace

namespace {

struct Capped {
    std::size_t cap;
    std::size_t used = 0;
};

void* cappedAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* c = static_cast<Capped*>(ud);
    std::size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        std::free(ptr);
        c->used -= old;
        return nullptr;
    }
    if (nsize > old && c->used + (nsize - old) > c->cap)
        return nullptr;
    void* block = std::realloc(ptr, nsize);
    if (block)
        c->used = c->used + nsize - old;
    return block;
}

// The front end's memory counts against the state's cap when the chunk
// loads: a source whose syntax tree needs more than the cap allows fails
// with a memory error, and the state stays usable.
TEST(LuauRuntime, CompilingCountsAgainstTheMemoryCap) {
    Capped capped{4u << 20};
    lua_State* L = qor::luau::lua_newstate(cappedAlloc, &capped);
    qor::luau::luaL_openlibs(L);
    auto load = [&](const std::string& source) {
        std::size_t size = 0;
        char* chunk = qor::luau::luau_compile(source.data(), source.size(), nullptr, &size);
        int status = qor::luau::luau_load(L, "=big", chunk, size, 0);
        std::free(chunk);
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return std::make_pair(status, text);
    };
    std::string big = "local t = {";
    for (int i = 0; i < 100000; ++i)
        big += "{a = " + std::to_string(i) + ", b = 'x'}, ";
    big += "}";
    auto [status, text] = load(big);
    EXPECT_EQ(status, LUA_ERRMEM) << text;
    EXPECT_EQ(text, "big: not enough memory");
    EXPECT_LT(capped.used, capped.cap);
    EXPECT_EQ(load("return 1").first, 0);
    qor::luau::lua_close(L);
}

} // namespace
