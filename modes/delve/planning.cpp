// Level planning: the run at a depth, and a level's content and map
// parameters. The static call borrows a spare rules object for its length.
#include "modes/delve/delve_director.h"
#include "modes/delve/rules_pool.h"
#include "modes/delve_data/delve_data.h"
#include "modes/script/data_text.h"

#include <lua.hpp>

#include <algorithm>

namespace qor::server {

namespace {

std::string stringAt(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING)
        return {};
    std::size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    return std::string(s, n);
}

void pushText(lua_State* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
}

std::string levelTitle(int depth) {
    return qor::modes::fillText(delveData().levelTitle, {{"depth", std::to_string(std::max(depth, 1))}});
}

} // namespace

DelvePlan DelveDirector::plan(int depth, int choice) const {
    DelvePlan out;
    out.depth = std::max(depth, 1);
    rules_->invoke(
        rules_->plan, 1,
        [&](lua_State* L) {
            lua_pushnumber(L, depth);
            lua_pushnumber(L, choice);
            lua_pushnumber(L, runSeed_);
            detail::pushAct(L, act_);
            if (fork_) {
                lua_createtable(L, 2, 0);
                detail::pushAct(L, (*fork_)[0]);
                lua_rawseti(L, -2, 1);
                detail::pushAct(L, (*fork_)[1]);
                lua_rawseti(L, -2, 2);
            } else {
                lua_pushnil(L);
            }
            lua_pushnumber(L, lastChoice_);
            pushText(L, options_.biome);
            lua_pushnumber(L, options_.room ? *options_.room : -1);
            return 8;
        },
        [&](lua_State* L) {
            const int t = lua_gettop(L);
            if (!lua_istable(L, t))
                return;
            lua_getfield(L, t, "act");
            if (!lua_isnil(L, -1))
                out.act = detail::readAct(L, -1);
            lua_pop(L, 1);
            lua_getfield(L, t, "fork");
            if (lua_istable(L, -1)) {
                std::array<DelveAct, 2> fork;
                for (int i = 1; i <= 2; ++i) {
                    lua_rawgeti(L, -1, i);
                    fork[static_cast<std::size_t>(i - 1)] = detail::readAct(L, -1);
                    lua_pop(L, 1);
                }
                out.fork = std::move(fork);
            }
            lua_pop(L, 1);
            if (const auto v = detail::intField(L, t, "lastChoice"))
                out.lastChoice = *v;
            lua_getfield(L, t, "finished");
            if (!lua_isnil(L, -1)) {
                out.finished = detail::readAct(L, -1);
                if (const auto v = detail::intField(L, t, "finishedChoice"))
                    out.finishedChoice = *v;
            }
            lua_pop(L, 1);
            if (const auto v = detail::intField(L, t, "fresh"))
                out.fresh = *v != 0;
        });
    out.forcedObjective = options_.objective;
    out.forcedBotBoss = options_.botBoss;
    out.difficulty = difficulty_;
    return out;
}

DelveLevel DelveDirector::levelFor(const DelveAct& act, int depth, unsigned seed, const std::array<DelveAct, 2>* fork) {
    BorrowedRules rules;
    DelveLevel level;
    rules->invoke(
        rules->level, 1,
        [&](lua_State* L) {
            lua_pushnumber(L, act.number);
            pushText(L, act.biome);
            lua_createtable(L, 6, 0);
            for (std::size_t r = 0; r < act.rows.size(); ++r) {
                pushByteList(L, act.rows[r]);
                lua_rawseti(L, -2, static_cast<int>(r + 1));
            }
            pushByteList(L, act.path);
            lua_pushnumber(L, depth);
            lua_pushnumber(L, seed);
            if (!fork)
                return 6;
            pushText(L, (*fork)[0].biome);
            pushText(L, (*fork)[1].biome);
            return 8;
        },
        [&](lua_State* L) {
            const int t = lua_gettop(L);
            if (!lua_istable(L, t))
                return;
            if (const auto v = detail::intField(L, t, "room"))
                level.room = static_cast<DelveRoom>(static_cast<std::uint32_t>(*v) & 0xFFu);
            if (const auto v = detail::intField(L, t, "mystery"); v && *v >= 0)
                level.mystery = static_cast<DelveMystery>(static_cast<std::uint32_t>(*v) & 0xFFu);
            lua_getfield(L, t, "boss");
            if (lua_type(L, -1) == LUA_TSTRING)
                level.boss = stringAt(L, -1);
            lua_pop(L, 1);
            if (const auto v = detail::intField(L, t, "bossHealthTimes"))
                level.bossHealthTimes = *v;
            if (const auto v = detail::intField(L, t, "bossDrop"))
                level.bossDrop = *v;
            if (const auto v = detail::intField(L, t, "objective"))
                level.objective = static_cast<DelveObjective>(static_cast<std::uint32_t>(*v) & 0xFFu);
            if (const auto v = detail::intField(L, t, "objectiveSeconds"))
                level.objectiveSeconds = *v;
            if (const auto v = detail::intField(L, t, "botBoss"); v && *v >= 0)
                level.botBoss = static_cast<std::uint8_t>(static_cast<std::uint32_t>(*v) & 0xFFu);
            lua_getfield(L, t, "params");
            if (lua_istable(L, -1))
                qor::mapgen::readArenaParams(L, lua_gettop(L), level.params, kLevelMask, false);
            lua_pop(L, 1);
        });
    level.params.title = levelTitle(depth);
    return level;
}

} // namespace qor::server
