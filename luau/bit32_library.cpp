#include "luau/libraries.h"

#include <lua.hpp>

#include <bit>
#include <cmath>
#include <cstdint>

namespace qor::luau {

namespace {

// A number as 32 bits, wrapping modulo 2^32 after truncation toward zero.
std::uint32_t arg(lua_State* L, int i) {
    double d = std::trunc(luaL_checknumber(L, i));
    if (!std::isfinite(d))
        return 0;
    d = std::fmod(d, 4294967296.0);
    if (d < 0)
        d += 4294967296.0;
    return static_cast<std::uint32_t>(d);
}

int push(lua_State* L, std::uint32_t v) {
    lua_pushnumber(L, static_cast<double>(v));
    return 1;
}

std::uint32_t fold(lua_State* L, std::uint32_t start, std::uint32_t (*op)(std::uint32_t, std::uint32_t)) {
    std::uint32_t r = start;
    int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i)
        r = op(r, arg(L, i));
    return r;
}

std::uint32_t shiftLeft(std::uint32_t x, double disp) {
    if (!(disp > -32 && disp < 32))
        return 0;
    int d = static_cast<int>(disp);
    return d >= 0 ? x << d : x >> -d;
}

int band(lua_State* L) {
    return push(L, fold(L, 0xFFFFFFFFu, [](std::uint32_t a, std::uint32_t b) { return a & b; }));
}
int bor(lua_State* L) {
    return push(L, fold(L, 0, [](std::uint32_t a, std::uint32_t b) { return a | b; }));
}
int bxor(lua_State* L) {
    return push(L, fold(L, 0, [](std::uint32_t a, std::uint32_t b) { return a ^ b; }));
}
int btest(lua_State* L) {
    lua_pushboolean(L, fold(L, 0xFFFFFFFFu, [](std::uint32_t a, std::uint32_t b) { return a & b; }) != 0);
    return 1;
}
int bnot(lua_State* L) {
    return push(L, ~arg(L, 1));
}
int lshift(lua_State* L) {
    return push(L, shiftLeft(arg(L, 1), std::trunc(luaL_checknumber(L, 2))));
}
int rshift(lua_State* L) {
    return push(L, shiftLeft(arg(L, 1), -std::trunc(luaL_checknumber(L, 2))));
}
int arshift(lua_State* L) {
    std::uint32_t x = arg(L, 1);
    double disp = std::trunc(luaL_checknumber(L, 2));
    if (!(disp >= 0) || !(x & 0x80000000u))
        return push(L, shiftLeft(x, -disp));
    if (disp >= 32)
        return push(L, 0xFFFFFFFFu);
    int d = static_cast<int>(disp);
    return push(L, d == 0 ? x : (x >> d) | ~(0xFFFFFFFFu >> d));
}
int rotate(lua_State* L, int sign) {
    std::uint32_t x = arg(L, 1);
    double disp = std::fmod(std::trunc(luaL_checknumber(L, 2)), 32.0);
    if (!std::isfinite(disp))
        disp = 0;
    int d = static_cast<int>(disp) * sign;
    return push(L, std::rotl(x, d));
}
int lrotate(lua_State* L) {
    return rotate(L, 1);
}
int rrotate(lua_State* L) {
    return rotate(L, -1);
}

// Field and width of extract and replace, checked.
void fieldWidth(lua_State* L, int fi, int& field, int& width) {
    double f = std::trunc(luaL_checknumber(L, fi));
    double w = std::trunc(luaL_optnumber(L, fi + 1, 1));
    luaL_argcheck(L, f >= 0, fi, "field cannot be negative");
    luaL_argcheck(L, w > 0, fi + 1, "width must be positive");
    if (f + w > 32)
        luaL_error(L, "trying to access non-existent bits");
    field = static_cast<int>(f);
    width = static_cast<int>(w);
}
std::uint32_t mask(int width) {
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}
int extract(lua_State* L) {
    std::uint32_t x = arg(L, 1);
    int field = 0, width = 0;
    fieldWidth(L, 2, field, width);
    return push(L, (x >> field) & mask(width));
}
int replace(lua_State* L) {
    std::uint32_t x = arg(L, 1);
    std::uint32_t v = arg(L, 2);
    int field = 0, width = 0;
    fieldWidth(L, 3, field, width);
    std::uint32_t m = mask(width);
    return push(L, (x & ~(m << field)) | ((v & m) << field));
}
int countlz(lua_State* L) {
    return push(L, static_cast<std::uint32_t>(std::countl_zero(arg(L, 1))));
}
int countrz(lua_State* L) {
    return push(L, static_cast<std::uint32_t>(std::countr_zero(arg(L, 1))));
}
int byteswap(lua_State* L) {
    std::uint32_t x = arg(L, 1);
    return push(L, (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24));
}

} // namespace

void openBit32(lua_State* L) {
    const luaL_Reg functions[] = {
        {"arshift", arshift}, {"band", band},       {"bnot", bnot},         {"bor", bor},
        {"btest", btest},     {"bxor", bxor},       {"extract", extract},   {"lrotate", lrotate},
        {"lshift", lshift},   {"replace", replace}, {"rrotate", rrotate},   {"rshift", rshift},
        {"countlz", countlz}, {"countrz", countrz}, {"byteswap", byteswap}, {nullptr, nullptr},
    };
    lua_newtable(L);
    luaL_register(L, nullptr, functions);
    lua_setglobal(L, "bit32");
}

} // namespace qor::luau
