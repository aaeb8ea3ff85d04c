#include "server/saves/solo_map_entry.h"

#include "server/saves/save_location.h"
#include "server/world/handler_atom.h"
#include "server/world/monster_data.h"
#include "server/world/simulation.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

bool live(const ServerObject& o) {
    return !o.destroyed() && o.deleted == 0;
}

// A creature's references as the saved map left them, made ids of live
// objects again; one that came along (nothing pending) drops every one.
void restoreReferences(const ExtentIndex& refs, ServerObject& creature) {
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
    m.soundSource = fresh(pending ? m.pendingLinks->soundSource : 0, m.soundSource);
    m.lostEnemy = fresh(pending ? m.pendingLinks->lostEnemy : 0, m.lostEnemy);
    m.chosenFoe = fresh(pending ? m.pendingLinks->chosenFoe : 0, m.chosenFoe);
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
        for (ServerObject* o : looseObjects(w, false)) {
            if (atomName(o->typeAtom) == saveLocationType) {
                if (o->deleted)
                    continue;
                sim.seams().map->placeObject(w, *player, o->x, o->y, sim.stepDivider.frame);
                player->linkId = o->linkId;
                o->linkId = 0;
                w.deleteObject(*o);
            } else if ((o->classes & MONSTER) && o->monsterData) {
                restoreReferences(refs, *o);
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
            auto kept = [&keep](std::uint32_t id) { return std::find(keep.begin(), keep.end(), id) != keep.end(); };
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
}

} // namespace qor::server
