#include "server/saves/solo_map_entry.h"

#include "server/saves/save_location.h"
#include "server/world/handler_atom.h"
#include "server/world/monster_data.h"
#include "server/world/simulation.h"

#include "qor/map/ai_action_table.h"

#include <algorithm>
#include <unordered_map>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

bool live(const ServerObject& o) {
    return !o.destroyed() && o.deleted == 0;
}

// Waypoint ids to their place in the world's list (from 1), the first
// waypoint of an id winning.
class WaypointPlaces {
public:
    explicit WaypointPlaces(const World& w) {
        for (std::size_t i = 0; i < w.waypoints.size(); ++i)
            places_.emplace(w.waypoints[i].id, static_cast<std::uint32_t>(i + 1));
    }
    std::uint32_t find(std::uint32_t id) const {
        const auto it = places_.find(id);
        return it == places_.end() ? 0 : it->second;
    }

private:
    std::unordered_map<std::uint32_t, std::uint32_t> places_;
};

// The arguments of the creature's action stack that name objects or
// waypoints, from what the saved map held.
void restoreActionStack(const ExtentIndex& refs, const WaypointPlaces& waypoints, MonsterData& m) {
    const PendingLinks& links = *m.pendingLinks;
    const std::size_t depth = std::min<std::size_t>(static_cast<std::size_t>(m.top) + 1, aiStackSize);
    for (std::size_t k = 0; k < depth; ++k) {
        AiStackEntry& entry = m.stack[k];
        const std::size_t kind = static_cast<std::size_t>(
            std::clamp<std::int32_t>(entry.kind, 0, static_cast<std::int32_t>(qor::map::xfer::aiActionCount) - 1));
        const qor::map::xfer::AiActionInfo& row = qor::map::xfer::aiActionTable[kind];
        for (std::size_t j = 0; j < row.argumentCount && j < 2; ++j) {
            const std::uint32_t v = links.stack[k][j];
            std::uint32_t value = 0;
            if (row.argumentTypes[j] == qor::map::xfer::aiArgObject) {
                const ServerObject* o = v != 0 ? refs.find(v) : nullptr;
                value = o ? o->id : 0;
            } else if (row.argumentTypes[j] == qor::map::xfer::aiArgWaypoint) {
                value = v != 0 ? waypoints.find(v) : 0;
            } else {
                continue;
            }
            if (j == 0)
                entry.setWordA(value);
            else
                entry.setWordB(value);
        }
    }
}

// A creature's references as the saved map left them, made ids of live
// objects again; one that came along (nothing pending) drops every one.
void restoreReferences(const ExtentIndex& refs, const WaypointPlaces& waypoints, ServerObject& creature, bool kept) {
    MonsterData& m = *creature.monsterData;
    const bool pending = m.pendingLinks.has_value();
    auto remap = [&refs](std::uint32_t v) -> std::uint32_t {
        const ServerObject* o = refs.find(v);
        return o ? o->id : 0;
    };
    auto fresh = [&](std::uint32_t saved, std::uint32_t current) {
        return pending ? remap(saved) : (current == 0 ? remap(0) : 0);
    };
    if (m.seenCount != 0)
        for (std::size_t i = 0; i < m.seenCount && i < m.seen.size(); ++i) {
            const std::uint32_t saved = pending && i < m.pendingLinks->seen.size() ? m.pendingLinks->seen[i] : 0;
            m.seen[i] = fresh(saved, m.seen[i]);
            if (m.seen[i] == 0) {
                m.seenCount = 0;
                break;
            }
        }
    m.enemy = fresh(pending ? m.pendingLinks->enemy : 0, m.enemy);
    if (pending && !kept && m.top >= 0)
        restoreActionStack(refs, waypoints, m);
    m.soundSource = fresh(pending ? m.pendingLinks->soundSource : 0, m.soundSource);
    m.lostEnemy = fresh(pending ? m.pendingLinks->lostEnemy : 0, m.lostEnemy);
    m.chosenFoe = fresh(pending ? m.pendingLinks->chosenFoe : 0, m.chosenFoe);
    // The open list ends at its first reference that finds nothing.
    const std::vector<std::uint32_t> source = pending ? m.pendingLinks->second : m.openReferences;
    m.openReferences.clear();
    for (std::uint32_t v : source) {
        const std::uint32_t value = pending ? remap(v) : (v == 0 ? remap(0) : 0);
        if (value == 0)
            break;
        m.openReferences.push_back(value);
    }
    m.pendingLinks.reset();
}

} // namespace

std::vector<ServerObject*> looseObjects(World& world, bool missiles) {
    std::vector<ServerObject*> out;
    for (auto& [id, o] : world.objects)
        if (o.deleted == 0 && o.holderId == 0 && ((o.classes & MISSILE) != 0) == missiles)
            out.push_back(&o);
    return out;
}

ExtentIndex::ExtentIndex(World& world, std::uint32_t ServerObject::*key) {
    if (!key)
        key = &ServerObject::linkId;
    auto add = [this, key](ServerObject& o) {
        if (live(o) && o.*key != 0)
            byExtent_.emplace_back(o.*key, &o);
    };
    for (ServerObject* o : looseObjects(world, false)) {
        add(*o);
        for (std::uint32_t id : o->inventory)
            if (ServerObject* item = world.objectById(id))
                add(*item);
    }
    for (ServerObject* o : looseObjects(world, true))
        add(*o);
    // Stable: the first object in walk order stays first among equal extents.
    std::stable_sort(byExtent_.begin(), byExtent_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

ServerObject* ExtentIndex::find(std::uint32_t extent) const {
    const auto it = std::lower_bound(byExtent_.begin(), byExtent_.end(), extent,
                                     [](const auto& entry, std::uint32_t e) { return entry.first < e; });
    return it != byExtent_.end() && it->first == extent ? it->second : nullptr;
}

void finishMapEntry(Simulation& sim, bool fromSavedCopy, const std::vector<std::uint32_t>& keep) {
    World& w = *sim.world;
    ServerObject* player = w.localPlayer();
    if (!player)
        return;
    if (fromSavedCopy) {
        const ExtentIndex refs(w, &ServerObject::scriptId);
        const WaypointPlaces waypoints(w);
        auto kept = [&keep](std::uint32_t id) { return std::find(keep.begin(), keep.end(), id) != keep.end(); };
        for (ServerObject* o : looseObjects(w, false)) {
            if (atomName(o->typeAtom) == saveLocationType) {
                if (o->deleted)
                    continue;
                sim.seams().map->placeObject(w, *player, o->x, o->y, sim.stepDivider.frame);
                player->linkId = o->linkId;
                o->linkId = 0;
                w.deleteObject(*o);
            } else if ((o->classes & MONSTER) && o->monsterData) {
                restoreReferences(refs, waypoints, *o, kept(o->id));
            } else if ((o->classes & DOOR) && !(o->classes & (ELEVATOR | ELEVATOR_SHAFT)) &&
                       o->doorCurrentSwing != o->doorDirection) {
                w.unlinkObject(*o);
            }
        }
        // Owners come back through the extents the saved map knew them by;
        // the player has taken over the save location's, so what it held
        // for him is his again. Last link first; a missing end drops it.
        if (!w.ownerLinks.empty()) {
            const ExtentIndex extents(w);
            for (auto link = w.ownerLinks.rbegin(); link != w.ownerLinks.rend(); ++link) {
                ServerObject* owner = extents.find(link->first);
                ServerObject* owned = extents.find(link->second);
                if (owner && owned)
                    w.changeOwner(owner, *owned);
            }
            w.ownerLinks.clear();
        }
        // After an exit the player brought the live migrants and Pixies
        // along: the saved map's copies of them go.
        if (w.pendingEventHasArg) {
            for (auto& [id, o] : w.objects) {
                if (kept(id) || o.destroyed() || !w.migrates(o).value_or(false))
                    continue;
                if ((o.classes & MONSTER) && (o.subclasses & monster_subclass::BOMBER))
                    for (std::uint32_t item : std::vector<std::uint32_t>(o.inventory))
                        if (ServerObject* glyph = w.objectById(item); glyph && atomName(glyph->typeAtom) == "Glyph")
                            w.deleteObject(*glyph);
                w.deleteObject(o);
            }
            for (auto& [id, o] : w.objects)
                if (!kept(id) && !o.destroyed() && w.isPlayersPixie(o))
                    w.deleteObject(o);
        }
    }
    std::vector<ServerObject*> creatures;
    for (ServerObject* o : followersOf(w, *player))
        if (o->classes & MONSTER)
            creatures.push_back(o);
    for (ServerObject* c : creatures) {
        if (c->monsterData && (c->monsterData->status & monster_status::SUMMONED)) {
            w.acquireCreature(*player, *c);
        } else if (c->subclasses & monster_subclass::MONITOR) {
            w.reportMonitoredCreature(*player, *c);
            w.monitor(*player, *c, 1);
        }
    }
    w.pendingEventHasArg = 0;
    w.restoring = 0;
}

} // namespace qor::server
