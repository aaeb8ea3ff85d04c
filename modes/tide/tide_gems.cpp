// What lies on the arena floor: soul gems drawn to the players, pickups
// taken by touch, the revive shrine, the elites' chests, charmed armour and
// the bodies of the slain.

#include "modes/tide/tide_director.h"

#include "modes/common/checked_number.h"
#include "modes/server/toolbox_support.h"
#include "modes/tide_data/tide_data.h"

#include "server/host/game_host.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

namespace qor::server {

namespace {

using qor::modes::checkedNumber;
using qor::modes::script::pushIdList;

// Gone for the arena's purposes: missing, destroyed or being deleted.
ServerObject* standing(World& world, std::uint32_t id) {
    ServerObject* o = id ? world.objectById(id) : nullptr;
    return o && !o->destroyed() && o->deleted == 0 ? o : nullptr;
}

} // namespace

void TideDirector::setUpGatherables() {
    gems.onTaken = [this](const Gatherables::Item& item, std::uint64_t taker, float, float) {
        if (!takeHost || taker >= takeHolders.size())
            return;
        const Holder h = takeHolders[static_cast<std::size_t>(taker)];
        HandGuard hand(*this, takeHost, h.unit, h.runner, takeHost->world().frame);
        const double args[2] = {static_cast<double>(h.unit->id), static_cast<double>(item.value)};
        rule(Rule::gemTaken, args, {});
    };
    pickups.onTaken = [this](const Gatherables::Item& item, std::uint64_t taker, float x, float y) {
        if (!takeHost || taker >= takeHolders.size())
            return;
        const Holder h = takeHolders[static_cast<std::size_t>(taker)];
        ++pickupsTaken;
        HandGuard hand(*this, takeHost, h.unit, h.runner, takeHost->world().frame);
        const double args[4] = {static_cast<double>(item.value), static_cast<double>(h.unit->id),
                                static_cast<double>(x), static_cast<double>(y)};
        rule(Rule::pickupTaken, args, {});
    };
}

void TideDirector::runGems(GameHost& host, const std::vector<Holder>& inPlay) {
    std::vector<Gatherables::Taker> takers;
    for (const Holder& h : inPlay) {
        const std::uint8_t magnet = h.runner->passives[2];
        if (gemReach.size() <= magnet)
            gemReach.resize(static_cast<std::size_t>(magnet) + 1, -1.0f);
        if (gemReach[magnet] < 0) {
            const double args[1] = {static_cast<double>(magnet)};
            double reach[1] = {};
            rule(Rule::gemReach, args, reach);
            gemReach[magnet] = static_cast<float>(reach[0]);
        }
        takers.push_back({h.unit, gemReach[magnet]});
    }
    takeHost = &host;
    takeHolders = inPlay;
    gems.update(host, host.world().frame, takers);
}

void TideDirector::pickupsStep(GameHost& host, const std::vector<Holder>& inPlay) {
    std::vector<Gatherables::Taker> takers;
    for (const Holder& h : inPlay)
        takers.push_back({h.unit, tideData().pickupField.touch});
    takeHost = &host;
    takeHolders = inPlay;
    pickups.update(host, host.world().frame, takers);
}

void TideDirector::runShrine(GameHost& host, const std::vector<Holder>& inPlay) {
    World& world = host.world();
    const std::uint32_t now = world.frame;
    if (shrineId && !standing(world, shrineId))
        shrineId = 0;
    std::vector<const Runner*> fallen;
    for (const auto& [key, r] : runners) {
        if (!r.fallen)
            continue;
        for (const auto& [peer, player] : host.clients)
            if (player.objectId == r.unit) {
                fallen.push_back(&r);
                break;
            }
    }
    if (fallen.empty()) {
        shrineDue = 0;
        if (ServerObject* shrine = standing(world, shrineId))
            world.deleteObject(*shrine);
        shrineId = 0;
        return;
    }
    if (inPlay.empty())
        return;
    const std::uint32_t delay = options.shrineSeconds * 30;
    if (shrineId) {
        const ServerObject* shrine = world.objectById(shrineId);
        const float reach = tideData().shrineReach;
        bool touched = false;
        for (const Holder& h : inPlay) {
            const float dx = h.unit->x - shrine->x, dy = h.unit->y - shrine->y;
            if (dx * dx + dy * dy < reach * reach) {
                touched = true;
                break;
            }
        }
        if (!touched)
            return;
        std::vector<const Runner*> ready;
        for (const Runner* r : fallen) {
            const ServerObject* u = world.objectById(r->unit);
            if (u && u->playerData && u->playerData->gameOverFrame == 0 && !u->hasFlag(object_flag::DEAD) &&
                u->playerData->observing != 0)
                ready.push_back(r);
        }
        double brought = 0;
        HandGuard hand(*this, &host, nullptr, nullptr, now);
        rule(
            Rule::bringBack, 1,
            [&](lua_State* L) {
                lua_pushnumber(L, shrineId);
                lua_createtable(L, static_cast<int>(ready.size()), 0);
                for (std::size_t i = 0; i < ready.size(); ++i) {
                    lua_createtable(L, 0, 2);
                    lua_pushnumber(L, ready[i]->unit);
                    lua_setfield(L, -2, "unit");
                    lua_pushlstring(L, ready[i]->name.data(), ready[i]->name.size());
                    lua_setfield(L, -2, "name");
                    lua_rawseti(L, -2, static_cast<int>(i + 1));
                }
                return 2;
            },
            [&brought](lua_State* L) { brought = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0; });
        const auto n = checkedNumber<std::int64_t>(brought);
        if (n != 0) {
            shrineId = 0;
            shrineDue = n < static_cast<std::int64_t>(fallen.size()) ? now + delay : 0;
        }
        return;
    }
    if (shrineDue == 0)
        shrineDue = now + delay;
    if (now < shrineDue)
        return;
    std::vector<std::uint32_t> units;
    for (const Holder& h : inPlay)
        units.push_back(h.unit->id);
    HandGuard hand(*this, &host, nullptr, nullptr, now);
    rule(
        Rule::riseShrine, 1,
        [&](lua_State* L) {
            pushIdList(L, units);
            return 1;
        },
        [this](lua_State* L) {
            // Nil: no shrine yet, asked again next frame; anything else is
            // the shrine's id, a value that is no number reading 0.
            if (!lua_isnil(L, -1))
                shrineId = checkedNumber<std::uint32_t>(lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0);
        });
}

void TideDirector::runChests(GameHost& host) {
    World& world = host.world();
    const std::uint32_t now = world.frame;
    for (std::size_t i = 0; i < chests.size();) {
        const Chest chest = chests[i];
        ServerObject* o = world.objectById(chest.id);
        const bool opened = !o || o->destroyed() || o->deleted != 0 || o->hasFlag(object_flag::DEAD);
        if (!opened) {
            ++i;
            continue;
        }
        std::vector<std::uint32_t> units;
        for (const auto& [key, r] : runners)
            if (const ServerObject* u = r.fallen ? nullptr : world.objectById(r.unit); u && unitInPlay(*u))
                units.push_back(u->id);
        chests.erase(chests.begin() + static_cast<std::ptrdiff_t>(i));
        {
            HandGuard hand(*this, &host, nullptr, nullptr, now);
            rule(Rule::chestOpened, 0,
                 [&](lua_State* L) {
                     lua_pushnumber(L, static_cast<double>(chest.x));
                     lua_pushnumber(L, static_cast<double>(chest.y));
                     pushIdList(L, units);
                     return 3;
                 },
                 {});
        }
        if (standing(world, chest.id))
            openedChests.push_back({chest.id, now});
    }
    std::erase_if(openedChests, [&](const Timed& c) { return chestExpired(host, c); });
}

void TideDirector::runCharms(GameHost& host, const std::vector<Holder>& inPlay) {
    World& world = host.world();
    const std::uint32_t now = world.frame;
    const auto every = static_cast<std::uint32_t>(std::max(1, tideData().timers.charms));
    if (now % every != 0)
        return;
    for (auto it = charms.begin(); it != charms.end();) {
        const ServerObject* item = standing(world, it->first);
        if (!item) {
            it = charms.erase(it);
            continue;
        }
        if (item->hasFlag(object_flag::EQUIPPED) && item->holderId != 0 && now >= it->second.due) {
            const ServerObject* wearer = nullptr;
            for (const Holder& h : inPlay)
                if (h.unit->id == item->holderId)
                    wearer = h.unit;
            if (wearer) {
                HandGuard hand(*this, &host, nullptr, nullptr, now);
                const double args[4] = {static_cast<double>(it->first), static_cast<double>(wearer->id),
                                        it->second.repels ? 0.0 : 1.0, static_cast<double>(now)};
                double due[1] = {};
                rule(Rule::charm, args, due);
                it->second.due = checkedNumber<std::uint32_t>(due[0]);
            }
        }
        ++it;
    }
}

bool TideDirector::bodyExpired(GameHost& host, const Timed& body) {
    World& world = host.world();
    const std::uint32_t now = world.frame;
    if (static_cast<std::int64_t>(now - body.frame) < tideData().timers.body)
        return false;
    const ServerObject* o = standing(world, body.id);
    if (!o)
        return true;
    HandGuard hand(*this, &host, nullptr, nullptr, now);
    const double args[5] = {static_cast<double>(body.id), o->monsterData ? 1.0 : 0.0,
                            o->hasFlag(object_flag::DEAD) ? 0.0 : 1.0, static_cast<double>(o->maxHealth),
                            static_cast<double>(now)};
    rule(Rule::bodyDue, args, {});
    return true;
}

} // namespace qor::server
