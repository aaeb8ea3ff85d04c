// The watchers' selection of players, groups and zones, and the zone check.
#include "modes/common/watchers.h"

#include "modes/common/watcher_checks.h"

#include "server/host/game_host.h"
#include "server/world/world.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qor::modes {

using server::GameHost;
using server::ServerObject;
using server::WatchEvent;

namespace {

// The host's players that have their unit in the world and the map loaded,
// in the host's table order, that the predicate (when set) lets through.
void select(std::vector<Watchers::PlayerRef>& out, const Watchers::Predicate& predicate, const GameHost& host) {
    out.clear();
    const server::World& world = host.world();
    for (const auto& [peer, player] : host.clients) {
        ServerObject* unit = world.objectById(player.objectId);
        if (!unit || !unit->playerData || !player.inGame)
            continue;
        if (predicate && !predicate(player, *unit))
            continue;
        out.push_back({peer, &player, unit});
    }
}

// The names a group has told of stay while a player bears them; the roster
// of ids says when the host's players changed and the names want pruning.
void pruneSeen(Watchers::Group& g, const GameHost& host) {
    bool same = g.roster.size() == host.clients.size();
    if (same) {
        std::size_t i = 0;
        for (const auto& entry : host.clients)
            if (g.roster[i++] != entry.second.joinNumber) {
                same = false;
                break;
            }
    }
    if (same)
        return;
    g.roster.clear();
    std::set<std::string_view> present;
    for (const auto& entry : host.clients) {
        g.roster.push_back(entry.second.joinNumber);
        present.insert(entry.second.name);
    }
    std::erase_if(g.seen, [&](const std::string& name) { return !present.contains(name); });
}

void findCentre(Watchers::Zone& z, const server::World& world) {
    if (z.fixed) {
        z.valid = true;
        z.centreX = z.fixedX;
        z.centreY = z.fixedY;
        return;
    }
    const ServerObject* o = z.objectId != 0 ? world.objectById(z.objectId) : nullptr;
    z.valid = o != nullptr;
    if (o) {
        z.centreX = o->x;
        z.centreY = o->y;
    }
}

void checkPresenceByKey(Watchers::Zone& z, const Watchers::PlayerRef& p, bool inside, WatchEvent event) {
    const std::uint32_t key = (z.flags & Watchers::BySlot) ? p.peer : p.object->id;
    if (inside) {
        if (z.keys.insert(key).second) {
            event.kind = WatchEvent::Kind::Enter;
            z.callback(event);
        }
    } else if (z.keys.erase(key) != 0) {
        event.kind = WatchEvent::Kind::Leave;
        z.callback(event);
    }
}

void checkPresenceByName(Watchers::Zone& z, const Watchers::PlayerRef& p, bool inside, WatchEvent event) {
    const std::string& name = p.player->name;
    const bool spells = (z.flags & Watchers::Spells) != 0;
    const std::array<std::uint8_t, 137>& levels = p.object->playerData->spellLevels;
    if (inside) {
        if (z.names.insert(name).second) {
            if (spells)
                z.spells.insert_or_assign(name, levels);
            event.kind = WatchEvent::Kind::Enter;
            z.callback(event);
        } else if (spells) {
            auto [it, made] = z.spells.try_emplace(name);
            if (std::memcmp(it->second.data(), levels.data(), levels.size()) != 0) {
                it->second = levels;
                event.kind = WatchEvent::Kind::Changed;
                z.callback(event);
            }
        }
    } else if (auto it = z.names.find(name); it != z.names.end()) {
        z.names.erase(it);
        if (auto s = z.spells.find(name); s != z.spells.end())
            z.spells.erase(s);
        event.kind = WatchEvent::Kind::Leave;
        z.callback(event);
    }
}

void checkZone(Watchers::Zone& z, const Watchers::PlayerRef& p, std::uint32_t frame) {
    WatchEvent event = detail::playerEvent(WatchEvent::Kind::Fired, p);
    event.index = z.id;
    bool counts = z.valid && Watchers::passes(z.flags, *p.object);
    if (!counts && z.mode != Watchers::Zone::Presence)
        return;
    bool inside = false;
    if (counts) {
        const float dx = p.object->x - z.centreX;
        const float dy = p.object->y - z.centreY;
        inside = dx * dx + dy * dy < z.radius * z.radius;
    }
    switch (z.mode) {
        case Watchers::Zone::Repeat:
            if (inside && (z.lastFired == 0 || frame - z.lastFired > z.wait)) {
                z.lastFired = frame;
                z.callback(event);
            }
            return;
        case Watchers::Zone::Touch:
            if (inside) {
                z.pending = true;
                z.pendingEvent = event;
            }
            return;
        case Watchers::Zone::Presence:
            if (z.flags & (Watchers::BySlot | Watchers::ByObject))
                checkPresenceByKey(z, p, inside, event);
            else
                checkPresenceByName(z, p, inside, event);
            return;
        default: // a mode of no known kind reports nothing
            return;
    }
}

} // namespace

bool Watchers::passes(std::uint32_t flags, const ServerObject& unit) {
    const std::uint32_t status = unit.playerData ? unit.playerData->stateFlags : 0;
    if ((flags & NotObserving) && (status & 0x1))
        return false;
    if ((flags & InPlay) && (status & 0x3))
        return false;
    if ((flags & Alive) && unit.health == 0)
        return false;
    if (flags & Wanting) {
        const bool wantsMana = unit.playerData && unit.playerData->mana < unit.playerData->maxMana;
        if (!(unit.health < unit.maxHealth || wantsMana))
            return false;
    }
    if ((flags & GameOver) && !(unit.playerData && unit.playerData->gameOverFrame != 0))
        return false;
    return true;
}

int Watchers::addFilter(Predicate predicate) {
    filters.push_back({std::move(predicate), {}});
    return static_cast<int>(filters.size() - 1);
}

void Watchers::refreshFilters(const GameHost& host) {
    for (Filter& f : filters)
        select(f.selection, f.predicate, host);
}

const std::vector<Watchers::PlayerRef>& Watchers::players(int group, const GameHost& host) {
    const Group& g = groups.at(static_cast<std::size_t>(group));
    if (g.selector >= 0)
        return filters.at(static_cast<std::size_t>(g.selector)).selection;
    select(everyone, g.predicate, host);
    return everyone;
}

int Watchers::addGroup(Predicate predicate, Callback firstSeen, std::int32_t selector) {
    Group& g = groups.emplace_back();
    g.predicate = std::move(predicate);
    g.firstSeen = std::move(firstSeen);
    g.selector = selector;
    return static_cast<int>(groups.size() - 1);
}

std::int32_t Watchers::addZone(int group, std::uint32_t objectId, std::uint32_t flags, std::uint32_t mode,
                               std::uint32_t wait, float x, float y, float radius, Callback callback) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    detail::requireCallback(callback, "addZone");
    Zone& z = g.zones.emplace_back();
    z.id = nextZoneId++;
    z.objectId = objectId;
    z.fixed = objectId == 0;
    z.fixedX = x;
    z.fixedY = y;
    z.radius = radius;
    z.flags = flags;
    z.mode = static_cast<std::uint8_t>(mode & 0xFF);
    z.wait = wait;
    z.callback = std::move(callback);
    return z.id;
}

Watchers::Zone* Watchers::zoneById(std::int32_t zone) {
    for (Group& g : groups)
        for (Zone& z : g.zones)
            if (z.id == zone)
                return &z;
    return nullptr;
}

void Watchers::setZoneObject(std::int32_t zone, std::uint32_t objectId) {
    if (Zone* z = zoneById(zone)) {
        z->objectId = objectId;
        z->fixed = false;
    }
}

void Watchers::rearmZone(std::int32_t zone) {
    if (Zone* z = zoneById(zone))
        z->lastFired = 0;
}

void Watchers::clearGroup(int group) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    std::vector<Zone>().swap(g.zones);
    g.seen.clear();
    g.exited.clear();
}

void Watchers::update(int group, const GameHost& host, std::uint32_t frame) {
    Group& g = groups.at(static_cast<std::size_t>(group));
    const std::vector<PlayerRef>& sel = players(group, host);
    if (g.firstSeen)
        pruneSeen(g, host);
    const server::World& world = host.world();
    for (Zone& z : g.zones) {
        z.pending = false;
        if ((z.flags & BySlot) && !z.keys.empty())
            std::erase_if(z.keys, [&](std::uint32_t key) {
                return key > 0xFF || !host.clients.contains(static_cast<std::uint8_t>(key));
            });
        findCentre(z, world);
    }
    for (const PlayerRef& p : sel) {
        if (g.firstSeen && g.seen.insert(p.player->name).second)
            g.firstSeen(detail::playerEvent(WatchEvent::Kind::Joined, p));
        for (Zone& z : g.zones)
            checkZone(z, p, frame);
    }
    for (Zone& z : g.zones)
        if (z.pending)
            z.callback(z.pendingEvent);
}

} // namespace qor::modes
