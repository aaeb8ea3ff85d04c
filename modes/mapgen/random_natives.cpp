#include "modes/mapgen/random_natives.h"

#include "modes/mapgen/natives.h"
#include "modes/mapgen/numbers.h"
#include "modes/mapgen/random.h"

#include "luau/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace qor::mapgen {

namespace {

constexpr const char* kMinstd = "gen.minstd";
constexpr const char* kMt19937 = "gen.mt19937";
constexpr const char* kSeedText = "a whole number from 0 to 4294967295";

template <class Engine>
struct EngineName;
template <>
struct EngineName<Minstd> {
    static constexpr const char* name = kMinstd;
};
template <>
struct EngineName<Mt19937> {
    static constexpr const char* name = kMt19937;
};

std::uint64_t checkU32(lua_State* L, int idx, double least, const char* text) {
    const double v = luaL_checknumber(L, idx);
    if (!isWhole(v) || v < least || v > 4294967295.0)
        luaL_argerror(L, idx, text);
    return static_cast<std::uint64_t>(v);
}

template <class Engine>
Engine& checkEngine(lua_State* L) {
    return *static_cast<Engine*>(luaL_checkudata(L, 1, EngineName<Engine>::name));
}

template <class Engine>
int newEngine(lua_State* L) {
    const std::uint64_t seed = checkU32(L, 1, 0, kSeedText);
    auto* engine = static_cast<Engine*>(lua_newuserdata(L, sizeof(Engine)));
    new (engine) Engine();
    engine->seed(seed);
    luaL_getmetatable(L, EngineName<Engine>::name);
    lua_setmetatable(L, -2);
    return 1;
}

template <class Engine>
int engineNext(lua_State* L) {
    lua_pushnumber(L, static_cast<double>(checkEngine<Engine>(L).next()));
    return 1;
}

template <class Engine>
int engineBelow(lua_State* L) {
    Engine& engine = checkEngine<Engine>(L);
    const std::uint64_t n = checkU32(L, 2, 1, "below: a whole number from 1");
    lua_pushnumber(L, static_cast<double>(engine.next() % n));
    return 1;
}

template <class Engine>
int engineSeed(lua_State* L) {
    Engine& engine = checkEngine<Engine>(L);
    engine.seed(checkU32(L, 2, 0, kSeedText));
    return 0;
}

template <class Engine>
int engineShuffle(lua_State* L) {
    Engine& engine = checkEngine<Engine>(L);
    luaL_checktype(L, 2, LUA_TTABLE);
    if (luau::lua_getreadonly(L, 2))
        luau::luaL_error(L, "attempt to modify a readonly table");
    const std::size_t n = lua_objlen(L, 2);
    LoopGuard guard(L);
    for (std::size_t i = 1; i < n; ++i) {
        const std::uint64_t j = drawUpTo(engine, i);
        if (j != i) {
            lua_rawgeti(L, 2, static_cast<int>(i + 1));
            lua_rawgeti(L, 2, static_cast<int>(j + 1));
            lua_rawseti(L, 2, static_cast<int>(i + 1));
            lua_rawseti(L, 2, static_cast<int>(j + 1));
        }
        guard.step();
    }
    return 0;
}

template <class Engine>
void registerEngine(lua_State* L) {
    const luaL_Reg methods[] = {{"next", engineNext<Engine>},
                                {"below", engineBelow<Engine>},
                                {"shuffle", engineShuffle<Engine>},
                                {"seed", engineSeed<Engine>},
                                {nullptr, nullptr}};
    newNativeType(L, EngineName<Engine>::name, methods);
}

// A key of gen.sorted as a whole number within the keys' range.
bool sortedKey(lua_State* L, int idx, std::int64_t& out) {
    const int type = lua_type(L, idx);
    if (type != LUA_TNUMBER && !(type == LUA_TSTRING && lua_isnumber(L, idx)))
        return false;
    const double v = lua_tonumber(L, idx);
    if (!isWhole(v) || std::fabs(v) > 1e15)
        return false;
    out = static_cast<std::int64_t>(v);
    return true;
}

} // namespace

void registerRandomTypes(lua_State* L) {
    registerEngine<Mt19937>(L);
    registerEngine<Minstd>(L);
}

int genF32(lua_State* L) {
    lua_pushnumber(L, roundToFloat(luaL_checknumber(L, 1)));
    return 1;
}

int genMul32(lua_State* L) {
    const std::uint64_t a = checkU32(L, 1, 0, kSeedText);
    const std::uint64_t b = checkU32(L, 2, 0, kSeedText);
    lua_pushnumber(L, static_cast<double>((a * b) & 0xFFFFFFFFu));
    return 1;
}

int genMt19937(lua_State* L) {
    return newEngine<Mt19937>(L);
}

int genMinstd(lua_State* L) {
    return newEngine<Minstd>(L);
}

int genSorted(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luau::pushTableContents(L, 1);
    const int t = lua_gettop(L);
    std::vector<std::int64_t> keys;
    lua_pushnil(L);
    while (lua_next(L, t)) {
        lua_pop(L, 1);
        std::int64_t k = 0;
        if (!sortedKey(L, -1, k))
            luau::luaL_error(L, "a cell key must be a whole number");
        keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end());
    lua_createtable(L, static_cast<int>(keys.size()), 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        lua_pushnumber(L, static_cast<double>(keys[i]));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

} // namespace qor::mapgen
