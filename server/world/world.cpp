#include "server/world/world.h"

#include "server/world/simulation.h"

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

void World::removeDeletedObjects(const std::vector<std::uint32_t>* ids) {
    std::minstd_rand fallback;
    sweepDeletedObjects(rng ? *rng : fallback, ids, true);
}

std::shared_ptr<const std::vector<ServerObject*>> World::playerObjects() {
    return playerListCache.get(objects, static_cast<std::int32_t>(objects.size()), playerListRevision);
}

const std::vector<ServerObject*>& World::playersBySlot(std::vector<ServerObject*>& out) {
    if (framePlayers)
        return *framePlayers;
    const auto players = playerObjects();
    out.assign(players->begin(), players->end());
    std::stable_sort(out.begin(), out.end(), [](const ServerObject* a, const ServerObject* b) {
        return a->playerData->slot < b->playerData->slot;
    });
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

void WorldSeams::removeDeleted(World& world, std::minstd_rand& rng, const std::vector<std::uint32_t>* ids,
                               bool listIsCurrent) {
    world.sweepDeletedObjects(rng, ids, listIsCurrent);
}

} // namespace qor::server
