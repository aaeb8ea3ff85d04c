#include "server/maps/carried_objects.h"
#include "server/items/inventory.h"

#include "qor/core/byte_writer.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/object_copy.h"
#include "server/world/world.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

// Items of these classes are reported with their modifiers.

ServerObject* present(const World& world, std::uint32_t id) {
    return world.storedObject(id);
}

void translateIn(const IdMap& ids, std::uint32_t& id, RefKind kind) {
    id = translateRef(ids, id, kind);
}

void translateList(const IdMap& ids, std::vector<std::uint32_t>& list) {
    for (std::uint32_t& id : list)
        id = translateRef(ids, id, RefKind::Translate);
    list.erase(std::remove(list.begin(), list.end(), 0u), list.end());
}

// The player's state of the map being left.
void resetPlayerForNewMap(PlayerData& p) {
    p.pendingSpell.reset();
    p.chantStart = 0;
    p.chantHeld = 0;
    p.mapChangeMarks = {-1, -1};
    p.mapChangeCleared = 0;
    p.region = 0xDEADFACE;
    p.spellQueue.fill(0);
    p.spellQueueWord = 0;
    p.spellQueueCount = 0;
    p.monitored.erase(std::remove_if(p.monitored.begin(), p.monitored.end(),
                                     [](const MonitoredObject& m) { return m.id == 0 && m.kinds <= 3; }),
                      p.monitored.end());
}

// The renumbered item's reports to its holder's client: dropped under the
// old number, picked up under the new one, with its state.
void reportRenumbered(World& world, std::uint32_t oldId, const ServerObject& item, std::uint32_t holder) {
    auto queue = [&](std::vector<std::uint8_t> bytes) { world.queueMessage(std::move(bytes), 1, holder); };
    const std::uint32_t newId = item.id;
    queue(dropReport(oldId, item.typeId));
    queue(pickupReport(item));
    std::vector<std::uint8_t> m;
    if (item.maxHealth != 0) {
        m = {0x44};
        qor::appendU16(m, newId);
        qor::appendU16(m, item.health);
        qor::appendU16(m, item.maxHealth);
        queue(std::move(m));
    }
    if (item.maxCharges != 0) {
        m = {0x64};
        qor::appendU16(m, newId);
        m.push_back(item.charges);
        m.push_back(item.maxCharges);
        queue(std::move(m));
    }
    if (item.flags & EQUIPPED) {
        m = {0x60};
        qor::appendU16(m, newId);
        queue(std::move(m));
    }
}

std::vector<std::uint32_t> keptOnList(const World& old, std::uint32_t head,
                                      const std::unordered_set<std::uint32_t>& kept) {
    std::vector<std::uint32_t> out;
    const auto& entries = old.objectGrid.entries;
    // A list is at most as long as the entries: a damaged link cannot loop forever.
    for (std::size_t steps = 0; head != 0 && head <= entries.size() && steps < entries.size(); ++steps) {
        const GridEntry& e = entries[head - 1];
        if (e.object && kept.count(e.object->id))
            out.push_back(e.object->id);
        head = e.listNext;
    }
    return out;
}

} // namespace

std::uint32_t translateRef(const IdMap& ids, std::uint32_t id, RefKind kind) {
    if (kind == RefKind::Clear)
        return 0;
    if (id == 0)
        return 0;
    auto it = ids.find(id);
    if (it != ids.end())
        return it->second;
    return kind == RefKind::Translate ? 0 : 0xFFFFFFFFu;
}

std::vector<std::uint32_t> keptObjectIds(const World& old) {
    const bool arena = (old.flags & world_flag::Arena) != 0;
    std::vector<std::uint32_t> kept;
    std::unordered_set<std::uint32_t> seen;
    for (const auto& [id, o] : old.objects) {
        if ((o.flags & DESTROYED) || o.deleted)
            continue;
        bool keep = static_cast<bool>(o.playerData);
        if (!keep && o.holderId == 0) {
            if (!arena && (o.classes & MONSTER) && (o.subclasses & monster_subclass::MIGRATE)) {
                keep = true;
            } else if (!arena && atomName(o.typeAtom) == "Moonglow") {
                const ServerObject* owner = o.ownerId ? present(old, o.ownerId) : nullptr;
                keep = owner && (owner->classes & PLAYER);
            } else {
                keep = old.isPlayersPixie(o);
            }
        }
        if (keep) {
            kept.push_back(id);
            seen.insert(id);
        }
    }
    // Only players' belongings follow their carrier; the list grows as it is walked.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const ServerObject* o = present(old, kept[i]);
        if (!o || !o->playerData)
            continue;
        for (std::uint32_t item : o->inventory)
            if (seen.insert(item).second)
                kept.push_back(item);
    }
    return kept;
}

void remapObjectIds(const IdMap& ids, ServerObject& o) {
    translateIn(ids, o.holderId, RefKind::Translate);
    std::uint32_t owner = o.ownerId;
    translateIn(ids, owner, RefKind::Translate);
    o.ownerId = owner;
    translateIn(ids, o.spellTargetId, RefKind::Translate);
    o.referenceId = 0;
    o.homingTargetId = 0;
    if (o.altShape)
        translateIn(ids, o.altShape->objectId, RefKind::Translate);
    if (o.chakramData) {
        translateIn(ids, o.chakramData->target, RefKind::Translate);
        translateIn(ids, o.chakramData->lastHit, RefKind::Translate);
    }
    translateList(ids, o.inventory);
    if (PlayerData* p = o.playerData.get()) {
        translateIn(ids, p->weaponId, RefKind::Translate);
        translateIn(ids, p->spellObjectId, RefKind::Translate);
        for (MonitoredObject& m : p->monitored)
            translateIn(ids, m.id, RefKind::Translate);
        translateIn(ids, p->hostObjectId, RefKind::TranslateOrInvalid);
        p->cursorTarget = 0;
        p->harpoonTarget = 0;
        p->harpoonBolt = 0;
        p->movedBy[0] = 0;
        p->watchedId = 0;
        p->harpoonedBy = 0;
        p->questObjectIds = {};
        p->questObjectId = 0;
        p->markerIds = {};
        p->mapChangeWords = {};
    }
    if (MonsterData* m = o.monsterData.get()) {
        for (std::uint32_t& id : m->seen)
            translateIn(ids, id, RefKind::Translate);
        translateIn(ids, m->enemy, RefKind::Translate);
        translateIn(ids, m->lostEnemy, RefKind::Translate);
        translateIn(ids, m->chosenFoe, RefKind::Translate);
        translateIn(ids, m->soundSource, RefKind::Translate);
        translateIn(ids, m->weaponId, RefKind::Translate);
        m->bomberSetter = 0;
    }
}

CarriedObjects dropUncarried(Fight& oldCtx) {
    World& old = oldCtx.world;
    old.seams->item->cancelAllTrades(oldCtx);
    old.updateGrid();
    CarriedObjects carried;
    carried.kept = keptObjectIds(old);
    const std::unordered_set<std::uint32_t> kept(carried.kept.begin(), carried.kept.end());
    std::map<std::uint32_t, std::vector<std::uint32_t>> owned;
    std::vector<std::uint32_t> dropped;
    for (auto& [id, o] : old.objects) {
        if (!kept.count(id)) {
            noteDeletion(old, o);
            dropped.push_back(id);
        }
        if (o.ownerId != 0)
            owned[o.ownerId].push_back(id);
    }
    for (std::uint32_t x : dropped) {
        ServerObject& dropping = old.objects.at(x);
        ServerObject* upper = dropping.ownerId ? present(old, dropping.ownerId) : nullptr;
        if (auto it = owned.find(x); it != owned.end())
            for (std::uint32_t y : it->second)
                if (ServerObject* o = present(old, y); o && o->ownerId == x)
                    old.changeOwner(upper, *o);
        old.clearOwner(dropping);
        old.seams->team->leaveTeam(old, dropping);
    }
    return carried;
}

void carryObjects(World& old, World& next, CarriedObjects& c) {
    const std::unordered_set<std::uint32_t> kept(c.kept.begin(), c.kept.end());
    // The id table: an id free in the new world is kept (an object there
    // under the id counts even when it is destroyed); the others get fresh
    // ids that are not kept ids themselves.
    next.reservedIds = c.kept;
    c.ids.clear();
    c.newIds.clear();
    for (std::uint32_t id : c.kept)
        if (!next.objects.count(id))
            c.ids[id] = id;
    for (std::uint32_t id : c.kept) {
        if (!c.ids.count(id)) {
            std::uint32_t fresh;
            do
                fresh = next.newObjectId();
            while (kept.count(fresh));
            c.ids[id] = fresh;
        }
        c.newIds.push_back(c.ids[id]);
    }

    next.levelUpPlayerId = translateRef(c.ids, next.levelUpPlayerId, RefKind::Translate);
    next.levelUpEffectId = 0;
    next.pendingEvent.arg = 0;
    next.seams->team->carryTeams(old, next, c.ids);
    if (next.flags & world_flag::Solo)
        next.seams->lasting->carryLastingSpells(old, next, c.ids);

    c.updateList = keptOnList(old, old.objectGrid.updateListHead, kept);
    c.missileList = keptOnList(old, old.objectGrid.missileListHead, kept);

    for (std::size_t i = 0; i < c.kept.size(); ++i) {
        auto it = old.objects.find(c.kept[i]);
        if (it == old.objects.end())
            continue;
        ServerObject moved = std::move(it->second);
        moved.id = c.newIds[i];
        if (moved.decayFrame != 0) {
            moved.timer = moved.decayFrame;
            moved.decayFrame = 0;
        }
        remapObjectIds(c.ids, moved);
        if (moved.monsterData)
            moved.monsterData->nextScanFrame = 0;
        if (moved.playerData)
            resetPlayerForNewMap(*moved.playerData);
        // The grid entry belonged to the old world's grid.
        moved.gridEntry = 0;
        noteArrival(next, moved);
        next.placeKeptObject(std::move(moved), false);
    }

    for (std::uint32_t id : c.newIds)
        if (ServerObject* o = present(next, id)) {
            o->unplaced = 0;
            next.linkObject(*o, nullptr, o->x, o->y);
        }
    auto append = [&](const std::vector<std::uint32_t>& oldIds, bool missiles) {
        std::vector<ServerObject*> objects;
        for (std::uint32_t id : oldIds)
            if (ServerObject* o = present(next, c.ids[id]))
                objects.push_back(o);
        if (missiles)
            next.objectGrid.appendToMissileList(objects.data(), objects.size());
        else
            next.objectGrid.appendToUpdateList(objects.data(), objects.size());
    };
    append(c.updateList, false);
    append(c.missileList, true);
    next.seams->map->carryContactQueue(old, next, c.ids);

    next.reservedIds.clear();
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
        if (c.newIds[i] == c.kept[i])
            continue;
        const ServerObject* item = present(next, c.newIds[i]);
        if (!item || item->holderId == 0)
            continue;
        const ServerObject* holder = present(next, item->holderId);
        if (holder && holder->playerData)
            reportRenumbered(next, c.kept[i], *item, holder->id);
    }
}

void bringFollowers(Fight& ctx) {
    World& w = ctx.world;
    if (w.flags & world_flag::Arena)
        return;
    std::vector<std::uint32_t> players;
    for (const auto& [id, o] : w.objects)
        if (o.playerData)
            players.push_back(id);
    for (std::uint32_t pid : players) {
        ServerObject* player = present(w, pid);
        if (!player)
            continue;
        std::vector<ServerObject*> followers;
        for (auto& [id, o] : w.objects)
            if (o.ownerId == pid && id != pid && (o.classes & MONSTER) && (o.subclasses & monster_subclass::MIGRATE))
                followers.push_back(&o);
        std::sort(followers.begin(), followers.end(), [](const ServerObject* a, const ServerObject* b) {
            return a->ownerSeq != b->ownerSeq ? a->ownerSeq < b->ownerSeq : a->id < b->id;
        });
        for (ServerObject* c : followers) {
            float x = player->x, y = player->y;
            w.seams->motion->clearPointNear(w, ctx.rng, x, y, 50);
            w.seams->map->placeObject(w, *c, x, y, ctx.frame);
            if (MonsterData* m = c->monsterData.get()) {
                m->actionStartFrame = 0;
                aiClearActions(ctx, *c);
                m->enemy = 0;
                m->chosenFoe = 0;
                m->seenCount = 0;
                m->polygon = 0xDEADFACE;
            }
            c->referenceId = 0;
            if (AiStackEntry* e = aiPushAction(ctx, *c, ai::ACTION_ESCORT)) {
                e->setPointA(player->x, player->y);
                e->setWordB(player->id);
            }
            if (c->subclasses & (monster_subclass::NPC | monster_subclass::FEMALE_NPC))
                w.seams->item->setNpcColour(w, *c, 0);
        }
    }
}

} // namespace qor::server
