// A planned level as one Luau table, and the objective a level is made to
// have, asked of the script on whichever thread builds the level.
#include "modes/delve/delve_director.h"
#include "modes/delve/rules_pool.h"

#include <lua.hpp>

namespace qor::server {

void pushLevelTable(lua_State* L, const DelveLevel& level) {
    lua_createtable(L, 0, 9);
    lua_pushnumber(L, level.room);
    lua_setfield(L, -2, "room");
    lua_pushnumber(L, level.mystery ? *level.mystery : -1);
    lua_setfield(L, -2, "mystery");
    lua_pushlstring(L, level.boss.data(), level.boss.size());
    lua_setfield(L, -2, "boss");
    lua_pushnumber(L, level.bossHealthTimes);
    lua_setfield(L, -2, "bossHealthTimes");
    lua_pushnumber(L, level.bossDrop);
    lua_setfield(L, -2, "bossDrop");
    lua_pushnumber(L, static_cast<double>(level.objective));
    lua_setfield(L, -2, "objective");
    lua_pushnumber(L, level.objectiveSeconds);
    lua_setfield(L, -2, "objectiveSeconds");
    lua_pushnumber(L, level.botBoss ? *level.botBoss : -1);
    lua_setfield(L, -2, "botBoss");
    qor::mapgen::pushArenaParams(L, level.params, kLevelMask);
    lua_setfield(L, -2, "params");
}

void readLevelTable(lua_State* L, int index, DelveLevel& level) {
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    if (!lua_istable(L, index))
        return;
    level.room = static_cast<DelveRoom>(detail::intField(L, index, "room").value_or(0) & 0xFF);
    const std::int32_t mystery = detail::intField(L, index, "mystery").value_or(-1);
    level.mystery = mystery < 0 ? std::nullopt : std::optional<DelveMystery>(static_cast<DelveMystery>(mystery & 0xFF));
    lua_getfield(L, index, "boss");
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        level.boss.assign(s, n);
    }
    lua_pop(L, 1);
    if (const auto v = detail::intField(L, index, "bossHealthTimes"))
        level.bossHealthTimes = *v;
    if (const auto v = detail::intField(L, index, "bossDrop"))
        level.bossDrop = *v;
    level.objective = static_cast<DelveObjective>(detail::intField(L, index, "objective").value_or(0) & 0xFF);
    if (const auto v = detail::intField(L, index, "objectiveSeconds"))
        level.objectiveSeconds = *v;
    const std::int32_t bot = detail::intField(L, index, "botBoss").value_or(-1);
    level.botBoss = bot < 0 ? std::nullopt : std::optional<std::uint8_t>(static_cast<std::uint8_t>(bot & 0xFF));
    lua_getfield(L, index, "params");
    if (!lua_isnil(L, -1))
        qor::mapgen::readArenaParams(L, -1, level.params, kLevelMask, false);
    lua_pop(L, 1);
}

void DelveDirector::setObjective(DelveLevel& level, DelveObjective objective) {
    BorrowedRules rules;
    rules->invoke(
        rules->setObjective, 1,
        [&](lua_State* L) {
            pushLevelTable(L, level);
            lua_pushnumber(L, static_cast<double>(objective));
            return 2;
        },
        [&](lua_State* L) { readLevelTable(L, -1, level); });
}

void DelveDirector::setBotBoss(DelveLevel& level, std::uint8_t playerClass) {
    BorrowedRules rules;
    rules->invoke(
        rules->setBotBoss, 1,
        [&](lua_State* L) {
            pushLevelTable(L, level);
            lua_pushnumber(L, playerClass);
            return 2;
        },
        [&](lua_State* L) { readLevelTable(L, -1, level); });
}

} // namespace qor::server
