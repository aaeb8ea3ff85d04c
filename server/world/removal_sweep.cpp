// The end-of-frame removal of deleted objects: what they carried, what they
// owned, their generator, the indexes, the grid and the recycling of ids.

#include "server/world/world.h"

#include <algorithm>
#include <cassert>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

bool heldBy(const World& w, std::uint32_t id, std::uint32_t holder) {
    auto it = w.objects.find(id);
    return it != w.objects.end() && !it->second.deleted && it->second.holderId == holder;
}

void markDeletedDeep(World& w, ServerObject& o, int depth) {
    noteDeletion(w, o);
    if (depth > 64)
        return;
    for (std::uint32_t c : o.inventory)
        if (auto it = w.objects.find(c); it != w.objects.end() && !it->second.deleted && it->second.holderId == o.id)
            markDeletedDeep(w, it->second, depth + 1);
}

struct OwnedEntry {
    std::uint32_t owner;
    ServerObject* object;
};

// The sweep's working lists, kept from one sweep to the next so that a
// steady frame allocates nothing for them. Each sweep clears them before use
// and nothing the sweep calls sweeps again.
struct SweepBuffers {
    std::vector<std::uint32_t> list, savedOwners;
    std::vector<OwnedEntry> owned;
    std::vector<bool> visible;
};
thread_local SweepBuffers sweepBuffers;

} // namespace

void World::sweepDeletedObjects(std::minstd_rand& random, const std::vector<std::uint32_t>* deletedIds,
                                bool listIsCurrent) {
    // 1, 2. Last sweep's removals are released; their ids go free.
    for (auto& r : removals)
        if (r.object)
            objectGrid.releaseEntry(*r.object);
    removals.clear();
    freeObjectIds.insert(freeObjectIds.end(), idsToFree.begin(), idsToFree.end());
    idsToFree.clear();

    // 3. Carriers removed last frame: their leftovers are scattered.
    const bool hadCarriers = !pendingCarriers.empty();
    for (ServerObject& copy : pendingCarriers) {
        auto& inv = copy.inventory;
        inv.erase(std::remove_if(inv.begin(), inv.end(), [&](std::uint32_t c) { return !heldBy(*this, c, copy.id); }),
                  inv.end());
        if (inv.empty())
            continue;
        Fight ctx{*this, random, frame, thingDb, modifierTable, modeHooks};
        seams->item->dropAll(ctx, copy);
        for (std::uint32_t c : copy.inventory)
            if (heldBy(*this, c, copy.id))
                markDeletedDeep(*this, objects.at(c), 0);
    }
    pendingCarriers.clear();

    // 4, 6. The deleted ids.
    std::vector<std::uint32_t>& list = sweepBuffers.list;
    list.clear();
    if (!hadCarriers && deletedIds && listIsCurrent)
        list.assign(deletedIds->begin(), deletedIds->end());
    else
        collectDeletedIds(list);
    // A listed id the store lacks is passed over: sweeping the rest keeps
    // the world consistent.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](std::uint32_t id) {
                                  auto it = objects.find(id);
                                  const bool gone = it == objects.end() || !it->second.deleted;
                                  assert(it != objects.end() && "a deleted id is missing from the store");
                                  return gone;
                              }),
               list.end());
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    // Nothing deleted: every step below works on the list alone, or looks
    // through the store for the list's ids and finds none.
    if (list.empty()) {
        settlePendingDeletions();
        return;
    }
    auto isDeleted = [&](std::uint32_t id) { return std::binary_search(list.begin(), list.end(), id); };

    // 5. Carriers: their carried objects are dealt with next frame.
    for (std::uint32_t id : list) {
        const ServerObject& o = objects.at(id);
        for (std::uint32_t c : o.inventory)
            if (heldBy(*this, c, id)) {
                pendingCarriers.push_back(o);
                break;
            }
    }

    // 7. Watched creatures leave their players.
    for (std::uint32_t id : list) {
        ServerObject& o = objects.at(id);
        if (!(o.classes & MONSTER) || !(o.subclasses & monster_subclass::MONITOR))
            continue;
        ServerObject* owner = objectById(o.ownerId);
        if (owner && (owner->classes & PLAYER) && !ownedBy(*owner, o))
            releaseCreature(*owner, o);
    }

    // 8 to 10. Owned objects pass to the deleted owner's own owner.
    std::vector<std::uint32_t>& savedOwners = sweepBuffers.savedOwners;
    savedOwners.clear();
    for (std::uint32_t id : list)
        savedOwners.push_back(objects.at(id).ownerId);
    std::vector<OwnedEntry>& owned = sweepBuffers.owned;
    owned.clear();
    // The store is walked for owned objects only when a deleted object may
    // have been made an owner since the last walk; otherwise what that walk
    // found, as the objects stand now, is all they own.
    const bool mayOwnMore = !ownedSeenValid || std::any_of(list.begin(), list.end(), [&](std::uint32_t id) {
        return OwnerStamps::givenSince(id, ownedSeenStamp);
    });
    if (mayOwnMore) {
        ownedSeenStamp = OwnerStamps::latest();
        ownedSeen.clear();
        forEachStoredObject([&](ServerObject& o) {
            if (o.ownerId != 0 && o.ownerId != o.id)
                ownedSeen.emplace_back(o.ownerId, o.id);
        });
        std::sort(ownedSeen.begin(), ownedSeen.end());
        ownedSeenValid = true;
    }
    for (std::uint32_t id : list) {
        auto at = std::lower_bound(ownedSeen.begin(), ownedSeen.end(), std::pair<std::uint32_t, std::uint32_t>{id, 0});
        for (; at != ownedSeen.end() && at->first == id; ++at)
            if (auto it = objects.find(at->second);
                it != objects.end() && it->second.ownerId == id && it->second.id != id)
                owned.push_back({id, &it->second});
    }
    std::sort(owned.begin(), owned.end(), [](const OwnedEntry& a, const OwnedEntry& b) {
        if (a.owner != b.owner)
            return a.owner < b.owner;
        if (a.object->ownerSeq != b.object->ownerSeq)
            return a.object->ownerSeq > b.object->ownerSeq;
        return a.object->id > b.object->id;
    });
    for (std::uint32_t id : list) {
        ServerObject& o = objects.at(id);
        ServerObject* heir = o.ownerId ? objectById(o.ownerId) : nullptr;
        auto first = std::lower_bound(owned.begin(), owned.end(), id,
                                      [](const OwnedEntry& e, std::uint32_t v) { return e.owner < v; });
        for (auto it = first; it != owned.end() && it->owner == id; ++it)
            if (it->object->ownerId == id)
                changeOwner(heir, *it->object);
        clearOwner(o);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        ServerObject& o = objects.at(list[i]);
        o.ownerId = savedOwners[i];
        objectGrid.refreshPlainMark(o);
    }

    // 11. Which removals scripts can see.
    std::vector<bool>& visible = sweepBuffers.visible;
    visible.assign(list.size(), false);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ServerObject& o = objects.at(list[i]);
        if (!o.name)
            continue;
        if (o.holderId == 0) {
            visible[i] = (o.flags & ACTIVE) != 0;
        } else if (auto h = objects.find(o.holderId); h != objects.end() && !isDeleted(o.holderId)) {
            visible[i] = h->second.holderId == 0 && (h->second.flags & ACTIVE);
        }
    }

    // 12. Out of the store.
    removals.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::uint32_t id = list[i];
        auto it = objects.find(id);
        ServerObject& o = it->second;
        if (o.generatorId != 0) {
            if (auto g = objects.find(o.generatorId); g != objects.end() && g->second.generatorData) {
                if (g->second.generatorData->aliveCount > 0)
                    --g->second.generatorData->aliveCount;
            }
            o.generatorId = 0;
        }
        if (o.holderId == 0) {
            leftThisFrame.push_back(id);
        } else if (auto h = objects.find(o.holderId); h != objects.end() && !h->second.deleted) {
            auto& inv = h->second.inventory;
            inv.erase(std::remove(inv.begin(), inv.end(), id), inv.end());
        }
        if (id >= 16384 && id <= 32767)
            idsToFree.push_back(id);
        objectGrid.leaveUpdateList(o);
        if (o.playerData)
            ++playerListRevision;
        if (o.sentryData)
            ++sentryListRevision;
        if (o.listedKindData)
            ++kindListRevision;
        // A wall cell names its door by id: the object leaving may be the
        // door a wall ray meets there. A door on the ground takes its cell.
        noteDoorChange();
        if ((o.classes & DOOR) && o.holderId == 0)
            releaseDoorCell(o);
        // A fixed object of the map: clients draw it from their own map
        // until they are told it is gone.
        if ((o.classes & (IMMOBILE | CLIENT_PERSIST)) && o.holderId == 0 &&
            std::find(quietRemovals.begin(), quietRemovals.end(), id) == quietRemovals.end())
            if (const std::uint16_t wire = o.networkNumber(); wire & 0x7FFF) {
                goneStatics.push_back(wire);
                goneStaticsToTell.push_back(wire);
            }
        if (id <= 0xFFFF && id < objectIndex.size()) {
            objectIndex[id] = nullptr;
            objectIndexBits[id / 64] &= ~(std::uint64_t{1} << (id % 64));
        }
        Removal& removal = removals.emplace_back();
        removal.entry = objects.extract(it);
        removal.object = &removal.entry.mapped();
        removal.scriptVisible = visible[i];
    }
    quietRemovals.clear();
    settlePendingDeletions();
}

void World::settlePendingDeletions() {
    // What this sweep took out leaves the list; what it left (an id listed
    // by a caller's own list and not swept) stays for the next.
    std::erase_if(pendingDeletions, [&](std::uint32_t id) {
        const ServerObject* o = storedObject(id);
        return !o || !o->deleted;
    });
    std::sort(pendingDeletions.begin(), pendingDeletions.end());
    pendingDeletions.erase(std::unique(pendingDeletions.begin(), pendingDeletions.end()), pendingDeletions.end());
    deletionsBeforePending = deletionCount - static_cast<std::uint32_t>(pendingDeletions.size());
}

} // namespace qor::server
