// A runner's experience, its level-up offers and picks, and the passives
// that change its unit's health.

#include "modes/tide/tide_director.h"

#include "modes/common/checked_number.h"
#include "modes/common/shared_routines.h"

#include "server/host/game_host.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>

namespace qor::server {

namespace {

using qor::modes::checkedNumber;

std::uint8_t classByte(const ServerObject& unit) {
    return unit.playerData ? unit.playerData->characterClass : 0;
}

std::string stringAt(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING)
        return {};
    std::size_t size = 0;
    const char* s = lua_tolstring(L, index, &size);
    return {s, size};
}

} // namespace

void TideDirector::grantXp(GameHost& host, ServerObject& unit, Runner& runner, int xp) {
    HandGuard hand(*this, &host, &unit, &runner, host.world().frame);
    const double args[2] = {static_cast<double>(unit.id), static_cast<double>(xp)};
    rule(Rule::gainXp, args, {});
}

void TideDirector::offerPicks(GameHost& host, ServerObject& unit, Runner& runner) {
    World& world = host.world();
    std::vector<PickChoice> picks;
    std::string line;
    {
        HandGuard hand(*this, &host, &unit, &runner, world.frame);
        const std::int64_t level = static_cast<std::int64_t>(runner.level) - runner.banked + 1;
        rule(
            Rule::offerPicks, 2,
            [&](lua_State* L) {
                lua_pushnumber(L, classByte(unit));
                lua_pushnumber(L, static_cast<double>(level));
                return 2;
            },
            [&](lua_State* L) {
                if (lua_istable(L, -2)) {
                    const int n = static_cast<int>(lua_objlen(L, -2));
                    // Three numbers a pick; a trailing part of one is left.
                    for (int i = 1; i + 2 <= n; i += 3) {
                        std::uint8_t v[3] = {};
                        for (int k = 0; k < 3; ++k) {
                            lua_rawgeti(L, -2, i + k);
                            const double d = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
                            lua_pop(L, 1);
                            v[k] = static_cast<std::uint8_t>(checkedNumber<std::int64_t>(d) & 0xFF);
                        }
                        picks.push_back({v[0], v[1], v[2]});
                    }
                }
                line = stringAt(L, -1);
            });
    }
    runner.offer = std::move(picks);
    runner.offeredAt = world.frame;
    for (const auto& [key, r] : runners)
        if (&r == &runner) {
            if (clientOf(host, key)) {
                sendOffer(host, key, runner);
                return;
            }
            break;
        }
    tellUnit(world, unit, line);
}

bool TideDirector::pick(GameHost& host, std::string_view name, std::uint64_t index) {
    Runner* held = findRunner(name);
    if (!held || index >= held->offer.size())
        return false;
    Runner& runner = *held;
    std::string key;
    for (const auto& [k, r] : runners)
        if (&r == held)
            key = k;
    World& world = host.world();
    ServerObject* unit = world.objectById(runner.unit);
    if (unit && !unit->playerData)
        unit = nullptr;
    const PickChoice taken = runner.offer[static_cast<std::size_t>(index)];
    runner.offer.clear();
    runner.banked = std::max(0, runner.banked - 1);
    sendOffer(host, key, runner); // the empty offer closes the choice
    std::string line;
    {
        HandGuard hand(*this, &host, unit, &runner, world.frame);
        rule(
            Rule::pick, 1,
            [&](lua_State* L) {
                if (unit)
                    lua_pushnumber(L, unit->id);
                else
                    lua_pushnil(L);
                lua_pushnumber(L, taken.kind);
                lua_pushnumber(L, taken.which);
                lua_pushnumber(L, taken.level);
                return 4;
            },
            [&](lua_State* L) { line = stringAt(L, -1); });
    }
    if (unit)
        tellUnit(world, *unit, line);
    return true;
}

void TideDirector::applyPassives(World& world, ServerObject& unit, Runner& runner) {
    const std::uint8_t vitality = runner.passives[1], recovery = runner.passives[3];
    const std::uint32_t key =
        (static_cast<std::uint32_t>(runner.baseHealth) << 16) | (static_cast<std::uint32_t>(vitality) << 8) | recovery;
    auto it = passiveHealthCache.find(key);
    if (it == passiveHealthCache.end()) {
        const double args[3] = {static_cast<double>(runner.baseHealth), static_cast<double>(vitality),
                                static_cast<double>(recovery)};
        double out[2] = {};
        rule(Rule::passiveHealth, args, out);
        it = passiveHealthCache
                 .emplace(key, std::make_pair(checkedNumber<std::int32_t>(out[0]), checkedNumber<std::int32_t>(out[1])))
                 .first;
    }
    const auto [most, back] = it->second;
    const auto most16 = static_cast<std::uint16_t>(most);
    if (vitality > 0 && runner.baseHealth != 0 && unit.maxHealth != most16) {
        if (unit.maxHealth < runner.baseHealth)
            runner.baseHealth = unit.maxHealth;
        const bool full = unit.health >= unit.maxHealth;
        unit.maxHealth = most16;
        if (full)
            unit.health = most16;
        unit.resendMask = -1;
        if (unit.playerData)
            unit.playerData->reportedHealth = -1;
    }
    if (back >= 1 && unit.health < unit.maxHealth)
        world.heal(unit, back);
}

} // namespace qor::server
