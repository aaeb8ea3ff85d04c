// The watchers' per-group checks besides the zones: keepers, arrivals, gates
// and the group's conditions.
#include "modes/common/watchers.h"

#include "modes/common/watcher_checks.h"

#include "server/host/game_host.h"
#include "server/world/world.h"

#include <utility>

namespace qor::modes {

using server::GameHost;
using server::ServerObject;
using server::WatchEvent;

namespace {

bool observing(const ServerObject& unit) {
    return (unit.playerData->stateFlags & 0x1) != 0;
}

// A condition's callback is called through a copy, so that it may replace
// or reset the group's conditions from inside.
void report(const Watchers::Callback& callback, const WatchEvent& event) {
    Watchers::Callback copy = callback;
    copy(event);
}

// The keeper of a player: from the cache while the player holds the same
// number, id and unit; else by name, made from the template when the group
// has one. Null when the player has none.
Watchers::Keeper* keeperOf(Watchers::Group& g, const Watchers::PlayerRef& p) {
    Watchers::KeeperCacheEntry& entry = g.keeperCache[p.peer];
    if (entry.keeper && entry.playerId == p.player->joinNumber && entry.unitId == p.object->id)
        return entry.keeper;
    entry.playerId = p.player->joinNumber;
    entry.unitId = p.object->id;
    auto it = g.keepers.find(p.player->name);
    if (it == g.keepers.end()) {
        if (!g.hasTemplate) {
            entry.keeper = nullptr;
            return nullptr;
        }
        Watchers::Keeper made;
        static_cast<Watchers::KeeperRule&>(made) = g.keeperTemplate;
        it = g.keepers.emplace(p.player->name, std::move(made)).first;
    }
    entry.keeper = &it->second;
    return entry.keeper;
}

void clearCache(Watchers::Group& g) {
    g.keeperCache.fill({});
}

} // namespace

void Watchers::setKeeperCallback(int group, Callback callback) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    detail::requireCallback(callback, "setKeeperCallback");
    g.keeperCallback = std::move(callback);
}

void Watchers::setKeeperTemplate(int group, KeeperRule rule) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    g.keeperTemplate = std::move(rule);
    g.hasTemplate = true;
    clearCache(g);
}

void Watchers::setKeeper(int group, const std::string& name, KeeperRule rule) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    static_cast<KeeperRule&>(g.keepers[name]) = std::move(rule);
    clearCache(g);
}

void Watchers::clearKeepers(int group) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    g.keepers.clear();
    g.hasTemplate = false;
    clearCache(g);
}

void Watchers::refreshKeeper(int group, const std::string& name) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    if (auto it = g.keepers.find(name); it != g.keepers.end())
        it->second.statsSeen = false;
}

void Watchers::runKeepers(int group, GameHost& host, std::uint32_t frame, std::uint32_t value) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    if (g.keepers.empty() && !g.hasTemplate)
        return;
    server::World& world = host.world();
    for (const PlayerRef& p : players(group, host)) {
        Keeper* k = keeperOf(g, p);
        if (!k)
            continue;
        ServerObject& unit = *p.object;
        const server::PlayerData& pd = *unit.playerData;
        const bool active = !observing(unit) && unit.health > 0 && !(unit.flags & server::object_flag::DEAD);
        if (k->reportStats && (!k->statsSeen || unit.maxHealth != k->mostHealth || pd.maxMana != k->mostMana ||
                               pd.strength != k->strength)) {
            detail::notify(g.keeperCallback, detail::playerEvent(WatchEvent::Kind::Stats, p));
            k->statsSeen = true;
            k->mostHealth = unit.maxHealth;
            k->mostMana = pd.maxMana;
            k->strength = pd.strength;
        }
        if (active)
            for (const KeptEnchantment& kept : k->keep) {
                const std::uint32_t bit = kept.enchantment % 32;
                if (!(unit.enchantments & (1u << bit)) || unit.enchantFrames[bit] != 0)
                    world.enchant(unit, bit, 0, static_cast<std::uint8_t>(kept.power));
            }
        for (std::uint32_t stripped : k->strip) {
            const std::uint32_t bit = stripped % 32;
            if ((unit.enchantments & (1u << bit)) && unit.enchantFrames[bit] == 0)
                world.endEnchantment(unit, bit);
        }
        if (k->period != 0) {
            if (!active)
                continue;
            if ((frame - k->phase) % k->period == k->offset && frame != k->lastTick) {
                k->lastTick = frame;
                detail::notify(g.keeperCallback, detail::playerEvent(WatchEvent::Kind::Tick, p));
            }
        }
        if (k->perValue && active && value != k->lastValue) {
            k->lastValue = value;
            detail::notify(g.keeperCallback, detail::playerEvent(WatchEvent::Kind::Renewed, p));
        }
    }
}

void Watchers::setArrival(int group, std::uint32_t flags, Callback callback) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    detail::requireCallback(callback, "setArrival");
    g.arrivalFlags = flags;
    g.arrival = std::move(callback);
}

void Watchers::checkArrivals(int group, const GameHost& host) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    if (!g.arrival) // never set: no one to tell, and the names stay to arrive later
        return;
    for (const PlayerRef& p : players(group, host)) {
        if ((g.arrivalFlags & 0x1) && observing(*p.object))
            continue;
        if (g.arrived.insert(p.player->name).second)
            g.arrival(detail::playerEvent(WatchEvent::Kind::Arrived, p));
    }
}

std::size_t Watchers::forgetArrival(int group, const std::string& name) {
    return groups.at(static_cast<std::size_t>(group)).arrived.erase(name);
}

void Watchers::clearArrivals(int group) {
    groups.at(static_cast<std::size_t>(group)).arrived.clear();
}

void Watchers::setGates(int group, std::vector<std::uint32_t> ids, Callback callback) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    detail::requireCallback(callback, "setGates");
    g.gates = std::move(ids);
    g.gateCallback = std::move(callback);
}

void Watchers::checkGates(int group, const GameHost& host) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    for (const PlayerRef& p : players(group, host)) {
        const std::uint32_t gate = p.object->playerData->exitMark;
        for (std::size_t i = 0; i < g.gates.size(); ++i) {
            if (g.gates[i] != gate)
                continue;
            if (gate != 0 && g.exited.insert(p.object->id).second) {
                WatchEvent e = detail::playerEvent(WatchEvent::Kind::Exited, p);
                e.index = static_cast<std::int32_t>(i);
                g.gateCallback(e);
            }
            break;
        }
    }
}

void Watchers::setConditions(int group, Conditions c) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    g.occupied = std::move(c.occupied);
    g.delay = c.delay;
    g.start = c.start;
    g.waited = std::move(c.waited);
    g.test = c.test;
    g.hold = c.hold;
    g.holds = std::move(c.holds);
    g.firedOccupied = g.firedWaited = g.firedHeld = false;
    g.since = 0;
}

void Watchers::restartConditions(int group, std::uint32_t frame) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    g.start = frame;
    g.firedOccupied = g.firedWaited = g.firedHeld = false;
    g.since = 0;
}

void Watchers::checkConditions(int group, const GameHost& host, std::uint32_t frame) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    const std::vector<PlayerRef>& sel = players(group, host);
    if (sel.empty()) {
        if (g.holds && !g.firedHeld)
            g.since = 0;
        return;
    }
    const PlayerRef first = sel.front();
    if (g.occupied && !g.firedOccupied) {
        g.firedOccupied = true;
        report(g.occupied, detail::playerEvent(WatchEvent::Kind::Occupied, first));
    }
    if (g.waited && !g.firedWaited && frame - g.start > g.delay) {
        g.firedWaited = true;
        report(g.waited, detail::playerEvent(WatchEvent::Kind::Waited, first));
    }
    if (!g.holds)
        return;
    for (const PlayerRef& p : sel)
        if (!passes(g.test, *p.object)) {
            if (!g.firedHeld)
                g.since = 0;
            return;
        }
    if (g.since == 0) {
        g.since = frame;
        report(g.holds, detail::playerEvent(WatchEvent::Kind::Holds, first));
    } else if (!g.firedHeld && frame - g.since > g.hold) {
        g.firedHeld = true;
        report(g.holds, detail::playerEvent(WatchEvent::Kind::Held, first));
    }
}

} // namespace qor::modes
