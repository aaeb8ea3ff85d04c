// Luau's table.insert, table.create, table.sort and table.move where LuaJIT's
// differ: an insert outside the array shifts nothing, create gives an array
// part, sort refuses a comparator that changes the array or resizes the
// table, and move copies only the elements that are there.
#include "luau/libraries.h"
#include "luau/runtime.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// From our LuaJIT (scripts/luajit-luau.patch, lj_tab.c): the sizes of a
// table's array and hash parts in one number, given the table's lua_topointer.
extern "C" uint64_t luaJIT_tabsizes(const void* table);

namespace qor::luau {

namespace {

int absIndex(lua_State* L, int idx) {
    return idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
}

// Calls the wrapped library function (upvalue 1) with every argument.
int callOriginal(lua_State* L, int results) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, results);
    return results == LUA_MULTRET ? lua_gettop(L) : results;
}

int tableInsert(lua_State* L) {
    if (lua_gettop(L) != 3)
        return callOriginal(L, 0);
    luaL_checktype(L, 1, LUA_TTABLE);
    double pos = luaL_checknumber(L, 2);
    // A position that is no integer reads as one (NaN as the lowest
    // 32-bit integer): the value is stored, never refused as a NaN key.
    if (std::isnan(pos))
        pos = -2147483648.0;
    auto end = static_cast<double>(lua_objlen(L, 1)) + 1;
    if (pos >= 1 && pos <= end) {
        // The elements after pos move up one each.
        luaJIT_safepoints(L, static_cast<std::size_t>(end - pos) * kSafepointsPerElement);
        return callOriginal(L, 0);
    }
    // Outside the array the value is stored at its position and nothing moves.
    if (lua_getreadonly(L, 1))
        return ::luaL_error(L, "attempt to modify a readonly table");
    lua_pushnumber(L, std::trunc(pos));
    lua_pushvalue(L, 3);
    lua_rawset(L, 1);
    return 0;
}

int tableCreate(lua_State* L) {
    double n = luaL_checknumber(L, 1);
    luaL_argcheck(L, n >= 0 && n <= 2147483647.0, 1, "size out of range");
    auto count = static_cast<int>(n);
    bool fill = !lua_isnoneornil(L, 2);
    lua_settop(L, 2);
    lua_createtable(L, count, 0);
    if (fill) {
        luaJIT_safepoints(L, static_cast<std::size_t>(count) * kSafepointsPerElement);
        for (int i = 1; i <= count; ++i) {
            lua_pushvalue(L, 2);
            lua_rawseti(L, -2, i);
        }
    }
    return 1;
}

// The sizes of the table at idx, kept in a userdata of their own.
void pushTableSizes(lua_State* L, int idx) {
    std::uint64_t sizes = luaJIT_tabsizes(lua_topointer(L, idx));
    std::memcpy(lua_newuserdata(L, sizeof sizes), &sizes, sizeof sizes);
}

bool sameTableSizes(lua_State* L, int idx, int kept) {
    std::uint64_t sizes = 0;
    std::memcpy(&sizes, lua_touserdata(L, kept), sizeof sizes);
    return sizes == luaJIT_tabsizes(lua_topointer(L, idx));
}

// The comparator as sort calls it: upvalues are the script's comparator, the
// table, and its length and sizes when the sort began. A comparator that
// changes the length, or adds keys until the table is resized, would have
// the sort work on elements that moved.
int checkedCompare(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    if (lua_objlen(L, lua_upvalueindex(2)) != static_cast<std::size_t>(lua_tonumber(L, lua_upvalueindex(3))) ||
        !sameTableSizes(L, lua_upvalueindex(2), lua_upvalueindex(4)))
        return ::luaL_error(L, "invalid order function for sorting");
    return 1;
}

int tableSort(lua_State* L) {
    if (lua_isnoneornil(L, 2))
        return callOriginal(L, 0);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    lua_pushvalue(L, 1);
    lua_pushnumber(L, static_cast<double>(lua_objlen(L, 1)));
    pushTableSizes(L, 1);
    lua_pushcclosure(L, checkedCompare, 4);
    return callOriginal(L, 0);
}

bool plainTable(lua_State* L, int idx) {
    if (!lua_getmetatable(L, idx))
        return true;
    lua_pop(L, 1);
    return false;
}

// Pushes the integer keys in [first, last] that hold a value in the table at
// idx; visits every key, so the cost follows the table's size, not the range.
std::vector<double> presentKeys(lua_State* L, int idx, double first, double last) {
    std::vector<double> keys;
    std::size_t visited = 0;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        lua_pop(L, 1);
        if (++visited % 1024 == 0)
            luaJIT_safepoints(L, 1024 * kSafepointsPerElement);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            double k = lua_tonumber(L, -1);
            if (k >= first && k <= last && k == std::floor(k))
                keys.push_back(k);
        }
    }
    return keys;
}

int tableMove(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    double f = std::trunc(luaL_checknumber(L, 2));
    double e = std::trunc(luaL_checknumber(L, 3));
    double t = std::trunc(luaL_checknumber(L, 4));
    int dst = lua_isnoneornil(L, 5) ? 1 : 5;
    luaL_checktype(L, dst, LUA_TTABLE);
    if (lua_getreadonly(L, dst))
        return ::luaL_error(L, "attempt to modify a readonly table");
    if (e < f) {
        lua_settop(L, dst);
        return 1;
    }
    // Indices that are 32-bit integers follow their limits: a range of more
    // than INT_MAX elements, or one whose destination runs past INT_MAX, is
    // refused. Indices past them (which have no 32-bit meaning) may span
    // any range below 2^53.
    constexpr double kIntMax = 2147483647.0;
    double n = e - f + 1;
    auto isInt = [](double v) { return v >= -kIntMax - 1 && v <= kIntMax; };
    if (isInt(f) && isInt(e) && isInt(t)) {
        luaL_argcheck(L, f > 0 || e < kIntMax + f, 3, "too many elements to move");
        luaL_argcheck(L, t <= kIntMax - n + 1, 4, "destination wrap around");
    } else {
        luaL_argcheck(L, n < 9e15, 3, "too many elements to move");
        luaL_argcheck(L, t + n < 9e15 && t > -9e15, 4, "destination wrap around");
    }
    // Tables with metatables: every index in order, through the metamethods;
    // a long loop reaches the interrupt so that the budget can stop it.
    if (!plainTable(L, 1) || !plainTable(L, dst)) {
        bool up = !(t > e || t <= f || !lua_rawequal(L, 1, dst));
        for (double i = 0; i < n; ++i) {
            double k = up ? n - 1 - i : i;
            lua_pushnumber(L, t + k);
            lua_pushnumber(L, f + k);
            lua_gettable(L, 1);
            lua_settable(L, dst);
            if (std::fmod(i, 1024) == 1023)
                passSafepoint(L);
        }
        lua_pushvalue(L, dst);
        return 1;
    }
    if (n <= 64)
        return callOriginal(L, 1);
    // Plain tables: an index with no value on either side changes nothing, so
    // only the indices present in the source range or the destination range
    // are visited. Values are read before any is written (overlaps move as
    // if copied first).
    std::vector<double> from = presentKeys(L, 1, f, e);
    std::vector<double> cleared = presentKeys(L, dst, t, t + n - 1);
    lua_createtable(L, static_cast<int>(std::min<std::size_t>(from.size(), 1 << 20)), 0);
    int values = lua_gettop(L);
    for (std::size_t i = 0; i < from.size(); ++i) {
        lua_pushnumber(L, from[i]);
        lua_rawget(L, 1);
        lua_rawseti(L, values, static_cast<int>(i + 1));
    }
    luaJIT_safepoints(L, (from.size() * 2 + cleared.size()) * kSafepointsPerElement);
    std::vector<double> toClear;
    for (double k : cleared) {
        lua_pushnumber(L, k - t + f);
        lua_rawget(L, 1);
        if (lua_isnil(L, -1))
            toClear.push_back(k);
        lua_pop(L, 1);
    }
    for (double k : toClear) {
        lua_pushnumber(L, k);
        lua_pushnil(L);
        lua_rawset(L, dst);
    }
    for (std::size_t i = 0; i < from.size(); ++i) {
        lua_pushnumber(L, from[i] - f + t);
        lua_rawgeti(L, values, static_cast<int>(i + 1));
        lua_rawset(L, dst);
    }
    lua_pushvalue(L, dst);
    return 1;
}

void wrap(lua_State* L, int table, const char* name, lua_CFunction fn) {
    lua_getfield(L, table, name);
    lua_pushcclosure(L, fn, 1);
    lua_setfield(L, table, name);
}

} // namespace

void openTableAdditions(lua_State* L) {
    lua_getglobal(L, "table");
    int table = absIndex(L, -1);
    wrap(L, table, "insert", tableInsert);
    wrap(L, table, "sort", tableSort);
    wrap(L, table, "move", tableMove);
    lua_pushcfunction(L, tableCreate);
    lua_setfield(L, table, "create");
    lua_pop(L, 1);
}

} // namespace qor::luau
