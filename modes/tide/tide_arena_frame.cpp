// One host frame of a run on the arena map: the runners kept in step with
// the players, the clocks, the fallen, the stage's endings, the damage, the
// guardian and the spawns, the arena's services and each runner's offer,
// passives and experience bar.

#include "modes/tide/tide_director.h"

#include "modes/common/checked_number.h"
#include "modes/server/toolbox_support.h"
#include "modes/tide_data/tide_data.h"

#include "server/host/game_host.h"
#include "server/host/observers.h"
#include "server/items/inventory.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>

namespace qor::server {

namespace {

using qor::modes::checkedNumber;
using qor::modes::script::pushIdList;

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

void TideDirector::disarm(GameHost& host, ServerObject& unit) {
    World& world = host.world();
    const std::uint32_t mask = tideData().disarm;
    const std::vector<std::uint32_t> carried = unit.inventory;
    const Items items = Items::of(world);
    for (const std::uint32_t id : carried) {
        ServerObject* item = world.objectById(id);
        if (!item || item->deleted != 0 || (item->classes & mask) == 0)
            continue;
        items.takeOutOfInventory(unit, *item);
        world.deleteObject(*item);
    }
}

void TideDirector::askForMap(GameHost& host, const std::string& map) {
    // The override alone names the map; the request is what makes the host
    // change to it.
    if (host.simulation().nextMapRequested && host.nextMapOverride == map)
        return;
    host.requestMapChange(map);
}

void TideDirector::runEnded(GameHost& host, bool runWon) {
    // A failure in the telling or the filing is reported; endRun has set
    // the end first, so the lobby still comes after the results' time.
    try {
        endRun(host, runWon);
    } catch (const std::exception& e) {
        reportFailure("the run's end", e);
    }
}

void TideDirector::runArena(GameHost& host) {
    World& world = host.world();
    const std::uint32_t now = world.frame;
    const TideData& data = tideData();

    // 1. A stage begins on a newly built arena.
    if (arenaBegun != arenaBuilds)
        beginArena(world, now);

    // 2. The runners of the players present, in slot order.
    std::vector<const HostedPlayer*> table;
    for (const auto& [peer, player] : host.clients)
        table.push_back(&player);
    std::sort(table.begin(), table.end(),
              [](const HostedPlayer* a, const HostedPlayer* b) { return a->slot < b->slot; });
    std::vector<Holder> present;
    std::vector<std::string> names;
    std::vector<std::string> keys;
    for (const HostedPlayer* player : table) {
        ServerObject* unit = player->inGame ? world.objectById(player->objectId) : nullptr;
        if (!unit || !unit->playerData)
            continue;
        const std::string key = runnerKey(*player);
        Runner& r = runners[key];
        r.name = player->name;
        r.playerClass = std::min<std::uint8_t>(unit->playerData->characterClass, 2);
        r.multiclass = unit->playerData->allClasses;
        const auto* record = host.clientRecord(player->peer);
        r.qorCore = record && record->extended ? 1 : 0;
        r.unit = unit->id;
        present.push_back({unit, &r});
        names.push_back(player->name);
        keys.push_back(key);
    }

    // 3. The clock and the listed name.
    const std::uint32_t seconds = stageSeconds(now);
    const std::uint32_t minute = seconds / 60;
    if (minute != listedMinute || listedGameName.empty()) {
        listedMinute = minute;
        listedGameName = listedName(seconds);
    }
    host.setGameName(listedGameName);
    // The quest's late-join step would bring observers (the fallen among
    // them) back into play once its frame has passed.
    if (world.questRun.lateJoinFrame != 0 && world.questRun.lateJoinFrame < now)
        world.questRun.lateJoinFrame = 0;

    // 4. Each present runner: brought back, made ready, disarmed, its lives,
    // the fallen taken out of play.
    Fight fight = host.simulation().fight(now);
    for (std::size_t i = 0; i < present.size(); ++i) {
        ServerObject& unit = *present[i].unit;
        Runner& r = *present[i].runner;
        if (contains(backPending, keys[i])) {
            HandGuard hand(*this, &host, &unit, &r, now);
            double back[1] = {};
            const std::string& name = names[i];
            rule(
                Rule::stageBack, 1,
                [&](lua_State* L) {
                    lua_pushnumber(L, unit.id);
                    lua_pushlstring(L, name.data(), name.size());
                    return 2;
                },
                [&back](lua_State* L) { back[0] = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0; });
            if (back[0] != 0)
                std::erase(backPending, keys[i]);
        }
        if (unit.playerData->observing == 0 && !prepared.contains(unit.id)) {
            prepared.insert(unit.id);
            prepareUnit(world, unit, r);
        }
        disarm(host, unit);
        if (prepared.contains(unit.id))
            r.lives = unit.playerData->extraLives;
        if (unit.playerData->gameOverFrame != 0 && !r.fallen) {
            r.fallen = true;
            {
                HandGuard hand(*this, &host, &unit, &r, now);
                const std::string& name = names[i];
                rule(Rule::taken, 0,
                     [&](lua_State* L) {
                         lua_pushlstring(L, name.data(), name.size());
                         return 1;
                     },
                     {});
            }
            if (shrineId == 0 && shrineDue == 0)
                shrineDue = now + options.shrineSeconds * 30;
        }
        if (r.fallen && unitInPlay(unit))
            makeObserver(fight, unit, 0, true);
    }

    // 5 and 6. Glows and bodies whose time is up.
    std::erase_if(glows, [&](const Timed& g) { return glowExpired(host, g); });
    std::erase_if(bodies, [&](const Timed& b) { return bodyExpired(host, b); });

    // 7. After the end: the results linger, then the lobby.
    if (endedAt != 0) {
        if (endedAt != 1 && now - endedAt > static_cast<std::uint32_t>(data.timers.ended)) {
            std::vector<std::uint32_t> units;
            for (const Holder& h : present)
                units.push_back(h.unit->id);
            HandGuard hand(*this, &host, nullptr, nullptr, now);
            rule(Rule::runOver, 0,
                 [&](lua_State* L) {
                     pushIdList(L, units);
                     return 1;
                 },
                 {});
            askForMap(host, options.lobbyMap + ".map");
            endedAt = 1;
        }
        return;
    }

    // 8. Who is in play.
    std::vector<Holder> inPlay;
    std::vector<std::uint32_t> units;
    for (const Holder& h : present)
        if (!h.runner->fallen && unitInPlay(*h.unit)) {
            inPlay.push_back(h);
            units.push_back(h.unit->id);
        }
    if (advanceDue == 1)
        return;

    // 9. Everyone taken.
    if (!present.empty() &&
        std::all_of(present.begin(), present.end(), [](const Holder& h) { return h.runner->fallen; })) {
        runEnded(host, false);
        return;
    }

    // 10. Dawn, or the guardian's fall.
    if (options.dawnWins) {
        if (seconds >= options.dawnSeconds || guardianSlain) {
            runEnded(host, true);
            return;
        }
    } else if (guardianSlain && advanceDue == 0) {
        advance(host);
    }

    // 11. The next stage's arena asked for.
    if (advanceDue > 1 && now >= advanceDue) {
        secondsBefore += seconds;
        ++stage;
        carriedOn = true;
        stageStart = now;
        advanceDue = 1;
        askForMap(host, options.arenaMap + ".map");
        return;
    }

    // 12. How hard the tide hits.
    partySize = std::max<std::int32_t>(1, static_cast<std::int32_t>(units.size()));
    {
        const double args[3] = {static_cast<double>(seconds), static_cast<double>(options.dawnSeconds),
                                static_cast<double>(stage)};
        double damage[1] = {};
        rule(Rule::stageDamage, args, damage);
        world.questDamageFactor = static_cast<float>(damage[0]);
    }

    // 13. The guardian: forgotten when removed, called when due.
    if (guardianCame && guardianId != 0 && !guardianSlain) {
        const ServerObject* g = world.objectById(guardianId);
        if (!g || g->destroyed() || g->deleted != 0) {
            guardianId = 0;
            guardianCame = false;
        }
    }
    if (!guardianCame && seconds >= guardianDue && !units.empty() && options.holdPerPlayer == 0)
        scriptSpawn(host, units, true);

    // 14. A new minute told.
    if (minuteTold < minute && advanceDue == 0) {
        minuteTold = minute;
        HandGuard hand(*this, &host, nullptr, nullptr, now);
        const double args[4] = {static_cast<double>(minute), static_cast<double>(seconds),
                                static_cast<double>(options.dawnSeconds), guardianSlain ? 1.0 : 0.0};
        rule(Rule::minute, args, {});
    }

    // 15 and 16. The weapons, then the spawns.
    weaponsStep(host, inPlay);
    if (now >= nextSpawn && !units.empty() && advanceDue == 0)
        scriptSpawn(host, units, false);

    // 17. The arena's services.
    {
        std::vector<ServerObject*> targets;
        for (const Holder& h : inPlay)
            targets.push_back(h.unit);
        horde.steer(host, now, targets);
        horde.prune(host);
    }
    gems.trim(world);
    runChests(host);
    runCharms(host, inPlay);
    runShrine(host, inPlay);
    runGems(host, inPlay);
    pickupsStep(host, inPlay);

    // 18. Each present runner's offer, passives and experience bar.
    for (std::size_t i = 0; i < present.size(); ++i) {
        ServerObject& unit = *present[i].unit;
        Runner& r = *present[i].runner;
        if (!r.offer.empty() && now - r.offeredAt > static_cast<std::uint32_t>(data.timers.offer)) {
            {
                HandGuard hand(*this, &host, &unit, &r, now);
                const double args[1] = {static_cast<double>(unit.id)};
                rule(Rule::pickedForYou, args, {});
            }
            pick(host, keys[i], 0);
        }
        if (r.offer.empty() && r.banked > 0 && !r.fallen)
            offerPicks(host, unit, r);
        const auto every = static_cast<std::uint32_t>(std::max(1, data.timers.passives));
        if (now % every == 0 && unitInPlay(unit))
            applyPassives(world, unit, r);
        PlayerData& p = *unit.playerData;
        if (p.maxMana != 0) {
            const double args[1] = {static_cast<double>(r.level)};
            double need[1] = {};
            rule(Rule::xpFor, args, need);
            const std::int64_t needed = std::max<std::int64_t>(1, checkedNumber<std::int64_t>(need[0]));
            const std::int64_t most = p.maxMana;
            p.mana = static_cast<std::uint16_t>(r.xp > 0 ? std::min<std::int64_t>(most, r.xp * most / needed) : 0);
        }
    }
}

} // namespace qor::server
