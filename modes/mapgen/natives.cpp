#include "modes/mapgen/natives.h"

#include "luau/runtime.h"

#include <cmath>

namespace qor::mapgen {

void* luau_newbox(lua_State* L, std::size_t size, void (*dtor)(void*)) {
    return luau::lua_newuserdatadtor(L, size, dtor);
}

void newNativeType(lua_State* L, const char* typeName, const luaL_Reg* methods) {
    luaL_newmetatable(L, typeName);
    lua_newtable(L);
    setNatives(L, -1, methods);
    luau::lua_setreadonly(L, -1, 1);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, typeName);
    lua_setfield(L, -2, "__type");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}

void setNatives(lua_State* L, int idx, const luaL_Reg* functions) {
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    for (const luaL_Reg* f = functions; f->name; ++f) {
        luau::lua_pushcclosurek(L, f->func, f->name, 0);
        lua_setfield(L, idx, f->name);
    }
}

Cell checkCell(lua_State* L, int idx) {
    return cellOf(luaL_checknumber(L, idx));
}

namespace {

std::int64_t toInt32(double v) {
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(v));
}

// Pushes what the table at idx holds, read-only or not; the length.
std::size_t pushList(lua_State* L, int idx) {
    luau::pushTableContents(L, idx);
    return lua_objlen(L, -1);
}

} // namespace

std::int64_t checkInt(lua_State* L, int idx) {
    const double v = luaL_checknumber(L, idx);
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483648;
    return static_cast<std::int64_t>(v);
}

std::vector<Cell> readCells(lua_State* L, int idx) {
    std::vector<Cell> out;
    if (!lua_istable(L, idx))
        return out;
    const std::size_t n = pushList(L, idx);
    out.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, static_cast<int>(i));
        out.push_back(cellOf(lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

std::vector<std::int32_t> readNumbers(lua_State* L, int idx) {
    luaL_checktype(L, idx, LUA_TTABLE);
    const std::size_t n = pushList(L, idx);
    std::vector<std::int32_t> out;
    out.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, static_cast<int>(i));
        out.push_back(static_cast<std::int32_t>(lua_type(L, -1) == LUA_TNUMBER ? toInt32(lua_tonumber(L, -1)) : 0));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

std::vector<bool> readBools(lua_State* L, int idx) {
    luaL_checktype(L, idx, LUA_TTABLE);
    const std::size_t n = pushList(L, idx);
    std::vector<bool> out;
    out.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, static_cast<int>(i));
        out.push_back(lua_toboolean(L, -1) != 0);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

void pushCells(lua_State* L, const std::vector<Cell>& cells) {
    lua_createtable(L, static_cast<int>(cells.size()), 0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        lua_pushnumber(L, keyOf(cells[i]));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

void LoopGuard::step() {
    if (++steps_ % 256 == 0)
        luau::passSafepoint(L_);
}

} // namespace qor::mapgen
