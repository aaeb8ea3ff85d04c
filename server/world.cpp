#include "server/world.h"

#include "server/simulation.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

World::World() = default;
World::~World() = default;

void noteDeletion(World& world, ServerObject& object) {
    object.deleted = 1;
    ++world.deletionCount;
}

void World::deleteObject(ServerObject& object) {
    if (object.deleted)
        return;
    noteDeletion(*this, object);
}

void World::removeDeletedObjects(const std::vector<std::uint32_t>* ids) {
    // Ids taken out at the last run become reusable now, one frame late.
    freeObjectIds.insert(freeObjectIds.end(), idsToFree.begin(), idsToFree.end());
    idsToFree.clear();
    std::vector<std::uint32_t> scanned;
    if (!ids) {
        for (auto& [id, o] : objects)
            if (o.deleted)
                scanned.push_back(id);
        ids = &scanned;
    }
    for (std::uint32_t id : *ids) {
        auto it = objects.find(id);
        if (it == objects.end() || !it->second.deleted)
            continue;
        ServerObject& o = it->second;
        if (o.holderId != 0) {
            if (auto h = objects.find(o.holderId); h != objects.end()) {
                auto& inv = h->second.inventory;
                inv.erase(std::remove(inv.begin(), inv.end(), id), inv.end());
            }
        }
        objectGrid.leaveUpdateList(o);
        eraseObject(id);
        if (id >= 16384 && id <= 32767)
            idsToFree.push_back(id);
    }
}

std::shared_ptr<const std::vector<ServerObject*>> World::playerObjects() {
    return playerListCache.get(objects, static_cast<std::int32_t>(objects.size()), playerListRevision);
}

const std::vector<ServerObject*>& World::playersBySlot(std::vector<ServerObject*>& out) {
    if (framePlayers)
        return *framePlayers;
    const auto players = playerObjects();
    out.assign(players->begin(), players->end());
    std::sort(out.begin(), out.end(),
              [](const ServerObject* a, const ServerObject* b) { return a->playerData->slot < b->playerData->slot; });
    return out;
}

void World::queueMessage(std::vector<std::uint8_t> bytes, std::uint8_t reliable, std::uint32_t target) {
    clientMessages.push_back({std::move(bytes), reliable, target});
}

bool World::addContactPair(std::uint32_t a, std::uint32_t b) {
    return contactLog.addPair(a, b);
}

void World::logContact(std::uint32_t a, std::uint32_t b, float x, float y) {
    contactLog.log(a, b, x, y);
}

// Default seams.

WorldSeams& defaultSeams() {
    static WorldSeams seams;
    return seams;
}

void WorldSeams::enterMap(Simulation& sim, const qor::map::MapFile&, std::string_view mapName) {
    auto next = sim.makeWorld();
    next->mapName = std::string(mapName);
    sim.replaceWorld(std::move(next));
}

void WorldSeams::removeDeleted(World& world, std::minstd_rand&, const std::vector<std::uint32_t>* ids, bool) {
    world.removeDeletedObjects(ids);
}

} // namespace qor::server
