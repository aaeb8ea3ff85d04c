// Acts and plans as the Vadov script hands them over: Luau tables read
// field by field, a field of the wrong kind keeping its default.
#include "modes/delve/delve_plan.h"
#include "modes/delve/delve_rules.h"

#include <lua.hpp>

namespace qor::server::detail {

namespace {

std::uint8_t lowByte(double value) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(checkedInt32(value)) & 0xFFu);
}

// The numbers of the list at index, each through f.
template <typename F>
void forEachNumber(lua_State* L, int index, F f) {
    if (!lua_istable(L, index))
        return;
    const int n = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        if (lua_type(L, -1) == LUA_TNUMBER)
            f(lua_tonumber(L, -1));
        else if (lua_type(L, -1) == LUA_TBOOLEAN)
            f(lua_toboolean(L, -1) ? 1.0 : 0.0);
        else
            f(0.0);
        lua_pop(L, 1);
    }
}

} // namespace

std::optional<std::int32_t> intField(lua_State* L, int index, const char* name) {
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    if (!lua_istable(L, index))
        return std::nullopt;
    lua_getfield(L, index, name);
    std::optional<std::int32_t> out;
    if (lua_type(L, -1) == LUA_TNUMBER)
        out = checkedInt32(lua_tonumber(L, -1));
    else if (lua_type(L, -1) == LUA_TBOOLEAN)
        out = lua_toboolean(L, -1) ? 1 : 0;
    lua_pop(L, 1);
    return out;
}

std::vector<int> numberList(lua_State* L, int index) {
    std::vector<int> out;
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    if (!lua_istable(L, index))
        return out;
    for (std::size_t i = 1, n = lua_objlen(L, index); i <= n; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i));
        if (lua_isnumber(L, -1))
            out.push_back(checkedInt32(lua_tonumber(L, -1)));
        lua_pop(L, 1);
    }
    return out;
}

void pushAct(lua_State* L, const DelveAct& act) {
    lua_createtable(L, 0, 4);
    lua_pushnumber(L, act.number);
    lua_setfield(L, -2, "number");
    lua_pushlstring(L, act.biome.data(), act.biome.size());
    lua_setfield(L, -2, "biome");
    lua_createtable(L, 6, 0);
    for (std::size_t r = 0; r < act.rows.size(); ++r) {
        pushByteList(L, act.rows[r]);
        lua_rawseti(L, -2, static_cast<int>(r + 1));
    }
    lua_setfield(L, -2, "rows");
    pushByteList(L, act.path);
    lua_setfield(L, -2, "path");
}

DelveAct readAct(lua_State* L, int index) {
    DelveAct act;
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    if (!lua_istable(L, index))
        return act;
    if (const auto n = intField(L, index, "number"))
        act.number = *n;
    lua_getfield(L, index, "biome");
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        act.biome.assign(s, n);
    }
    lua_pop(L, 1);
    lua_getfield(L, index, "rows");
    if (lua_istable(L, -1))
        for (int r = 1; r <= 6; ++r) {
            lua_rawgeti(L, -1, r);
            forEachNumber(L, lua_gettop(L),
                          [&](double v) { act.rows[static_cast<std::size_t>(r - 1)].push_back(lowByte(v)); });
            lua_pop(L, 1);
        }
    lua_pop(L, 1);
    lua_getfield(L, index, "path");
    forEachNumber(L, lua_gettop(L), [&](double v) { act.path.push_back(lowByte(v)); });
    lua_pop(L, 1);
    return act;
}

} // namespace qor::server::detail
