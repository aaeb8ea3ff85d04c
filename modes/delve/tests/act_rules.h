#pragma once

// The script's act rules and its plain level as the tests call them: a new
// act drawn, a guardian's two next acts, an act as a gate tells it, and the
// map parameters of a plain fight. The run itself draws its acts in its own
// plan; the tests ask the rules directly, on a borrowed rules object.

#include "modes/delve/delve_director.h"
#include "modes/delve/rules_pool.h"
#include "modes/delve_data/delve_data.h"
#include "modes/script/data_text.h"

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <span>
#include <string>

namespace qor::server::test {

namespace actrules {

inline std::string stringAt(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING)
        return {};
    std::size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    return std::string(s, n);
}

// The act of a rows table at index, its number and biome given.
inline DelveAct actOfRows(lua_State* L, int index, int number, std::string biome) {
    lua_createtable(L, 0, 1);
    lua_pushvalue(L, index < 0 ? index - 1 : index);
    lua_setfield(L, -2, "rows");
    DelveAct act = detail::readAct(L, -1);
    lua_pop(L, 1);
    act.number = number;
    act.biome = std::move(biome);
    act.path.clear();
    return act;
}

} // namespace actrules

// A new act, none of the barred biomes.
inline DelveAct rollAct(int number, unsigned seed, std::span<const std::string> notBiomes) {
    BorrowedRules rules;
    DelveAct act;
    rules->invoke(
        rules->roll, 2,
        [&](lua_State* L) {
            lua_pushnumber(L, number);
            lua_pushnumber(L, seed);
            for (const std::string& biome : notBiomes)
                lua_pushlstring(L, biome.data(), biome.size());
            return 2 + static_cast<int>(notBiomes.size());
        },
        [&](lua_State* L) { act = actrules::actOfRows(L, -1, number, actrules::stringAt(L, -2)); });
    return act;
}

// The two acts a guardian opens onto, left first.
inline std::array<DelveAct, 2> forkActs(int number, unsigned seed, const std::string& notBiome) {
    BorrowedRules rules;
    std::array<DelveAct, 2> acts;
    rules->invoke(
        rules->fork, 4,
        [&](lua_State* L) {
            lua_pushnumber(L, number);
            lua_pushnumber(L, seed);
            lua_pushlstring(L, notBiome.data(), notBiome.size());
            return 3;
        },
        [&](lua_State* L) {
            acts[0] = actrules::actOfRows(L, -3, number, actrules::stringAt(L, -4));
            acts[1] = actrules::actOfRows(L, -1, number, actrules::stringAt(L, -2));
        });
    return acts;
}

// The act as a guardian's gate tells it.
inline std::string describeAct(const DelveAct& act) {
    BorrowedRules rules;
    return rules->text(rules->describe, [&act](lua_State* L) {
        detail::pushAct(L, act);
        return 1;
    });
}

// The map parameters of a plain fight at a depth, titled as every level is.
inline qor::mapgen::ArenaParams plainLevel(int depth, unsigned seed) {
    BorrowedRules rules;
    qor::mapgen::ArenaParams params;
    rules->invoke(
        rules->base, 1,
        [&](lua_State* L) {
            lua_pushnumber(L, depth);
            lua_pushnumber(L, seed);
            return 2;
        },
        [&](lua_State* L) {
            if (lua_istable(L, -1))
                qor::mapgen::readArenaParams(L, lua_gettop(L), params, kLevelMask, false);
        });
    params.title = qor::modes::fillText(delveData().levelTitle, {{"depth", std::to_string(std::max(depth, 1))}});
    return params;
}

} // namespace qor::server::test
