// A stage of a run: begun (its state reset or carried on, the scenery made
// walk-through, the script told), its spawns and guardian, the next
// stage's load scheduled when the guardian falls, and a runner's unit made
// ready.

#include "modes/tide/tide_director.h"

#include "modes/common/checked_number.h"
#include "modes/server/toolbox_support.h"
#include "modes/tide_data/tide_data.h"

#include "server/host/game_host.h"
#include "server/world/handler_atom.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>

namespace qor::server {

namespace {

using qor::modes::checkedNumber;
using qor::modes::script::pushIdList;

// Plain scenery: a collide handler that does nothing the stage needs.
bool plainCollide(const ServerObject& o, const TideData::Scenery& scenery) {
    const std::string_view name = atomName(o.collideAtom);
    if (std::find(scenery.collides.begin(), scenery.collides.end(), name) != scenery.collides.end())
        return true;
    return !scenery.collidePrefix.empty() && name.starts_with(scenery.collidePrefix);
}

} // namespace

void TideDirector::beginArena(World& world, std::uint32_t now) {
    const bool carried = carriedOn;
    carriedOn = false;
    advanceDue = 0;
    arenaBegun = arenaBuilds;
    if (!carried) {
        stage = 1;
        secondsBefore = 0;
    }
    stageStart = now == 0 ? 1 : now;
    {
        const double args[3] = {static_cast<double>(stageStart), static_cast<double>(difficulty),
                                static_cast<double>(stage)};
        double next[1] = {};
        rule(Rule::beginStage, args, next);
        nextSpawn = checkedNumber<std::uint32_t>(next[0]);
    }
    minuteTold = 0;
    endedAt = 0;
    won = false;
    backPending.clear();
    if (carried) {
        for (auto& [key, r] : runners) {
            r.offeredAt = stageStart;
            if (r.fallen)
                backPending.push_back(key);
        }
        for (auto& [item, charm] : charms)
            charm.due = 0;
    } else {
        runners.clear();
        elitesSlain = 0;
        revives = 0;
        charms.clear();
    }
    prepared.clear();
    gems.items.clear();
    pickups.items.clear();
    bodies.clear();
    glows.clear();
    chests.clear();
    openedChests.clear();
    horde.members.clear();
    readyTimers.reset();
    const double one[1] = {1};
    rule(Rule::forget, one, {});
    guardianCame = false;
    guardianId = 0;
    guardianName.clear();
    guardianSlain = false;
    shrineId = 0;
    shrineDue = 0;
    walkThrough = 0;
    const TideData::Scenery& scenery = tideData().scenery;
    for (auto& [id, o] : world.objects) {
        if (o.destroyed() || (o.classes & scenery.classes) == 0 || (o.classes & scenery.working) != 0 ||
            o.hasFlag(object_flag::NO_COLLIDE))
            continue;
        if (plainCollide(o, scenery)) {
            o.flags |= object_flag::NO_COLLIDE;
            ++walkThrough;
        }
    }
    rule(Rule::rises, 0,
         [this](lua_State* L) {
             lua_pushnumber(L, stage);
             lua_pushlstring(L, lastBiome.data(), lastBiome.size());
             lua_pushnumber(L, difficulty);
             lua_pushboolean(L, options.dawnWins);
             lua_pushnumber(L, options.dawnSeconds);
             lua_pushnumber(L, guardianDue);
             return 6;
         },
         {});
}

void TideDirector::scriptSpawn(GameHost& host, const std::vector<std::uint32_t>& units, bool boss) {
    const std::uint32_t now = host.world().frame;
    const std::uint32_t seconds = stageSeconds(now);
    const auto pushCommon = [&](lua_State* L) {
        lua_pushnumber(L, now);
        lua_pushnumber(L, seconds);
        lua_pushnumber(L, difficulty);
        lua_pushnumber(L, stage);
        lua_pushnumber(L, partySize);
        lua_pushlstring(L, lastBiome.data(), lastBiome.size());
    };
    HandGuard hand(*this, &host, nullptr, nullptr, now);
    if (!boss) {
        rule(
            Rule::spawn, 1,
            [&](lua_State* L) {
                pushCommon(L);
                pushIdList(L, units);
                return 7;
            },
            [this](lua_State* L) {
                nextSpawn = checkedNumber<std::uint32_t>(lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0);
            });
        return;
    }
    guardianCame = true;
    rule(
        Rule::spawnBoss, 2,
        [&](lua_State* L) {
            pushCommon(L);
            if (units.empty())
                lua_pushnil(L);
            else
                lua_pushnumber(L, units.front());
            return 7;
        },
        [this](lua_State* L) {
            if (lua_type(L, -2) == LUA_TNUMBER)
                guardianId = checkedNumber<std::uint32_t>(lua_tonumber(L, -2));
            guardianName.clear();
            if (lua_type(L, -1) == LUA_TSTRING) {
                std::size_t size = 0;
                const char* s = lua_tolstring(L, -1, &size);
                guardianName.assign(s, size);
            }
        });
}

void TideDirector::advance(GameHost& host) {
    World& world = host.world();
    std::vector<std::uint32_t> units;
    for (const auto& [peer, player] : host.clients)
        if (const ServerObject* u = player.inGame ? world.objectById(player.objectId) : nullptr; u && unitInPlay(*u))
            units.push_back(u->id);
    HandGuard hand(*this, &host, nullptr, nullptr, world.frame);
    rule(
        Rule::advance, 1,
        [&](lua_State* L) {
            lua_pushnumber(L, world.frame);
            lua_pushnumber(L, options.advanceDelay);
            lua_pushnumber(L, stage);
            lua_pushlstring(L, guardianName.data(), guardianName.size());
            pushIdList(L, units);
            return 5;
        },
        [this](lua_State* L) {
            advanceDue = checkedNumber<std::uint32_t>(lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0);
        });
}

void TideDirector::prepareUnit(World& world, ServerObject& unit, Runner& runner) {
    {
        HandGuard hand(*this, attachedHost, &unit, &runner, world.frame);
        const double args[3] = {static_cast<double>(unit.id),
                                static_cast<double>(unit.playerData ? unit.playerData->characterClass : 0),
                                static_cast<double>(stage)};
        rule(Rule::prepare, args, {});
    }
    if (runner.baseHealth == 0 || stage == 1)
        runner.baseHealth = unit.maxHealth;
}

} // namespace qor::server
