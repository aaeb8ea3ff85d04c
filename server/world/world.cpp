#include "server/world/world.h"

#include "server/world/simulation.h"
#include "server/world/sound_rules.h"

#include <algorithm>
#include <stdexcept>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

World::World() {
    if (!seams->complete())
        throw std::logic_error("world: the world's rules are not installed (installShippedSeams)");
}
World::~World() = default;

void noteDeletion(World& world, ServerObject& object) {
    object.deleted = 1;
    world.noteDeletedId(object.id);
}

void World::collectDeletedIds(std::vector<std::uint32_t>& out) {
    out.clear();
    auto marked = [&](std::uint32_t id) {
        const ServerObject* o = storedObject(id);
        return o && o->deleted;
    };
    if (pendingDeletions.size() == deletionCount - deletionsBeforePending) {
        for (std::uint32_t id : pendingDeletions)
            if (marked(id))
                out.push_back(id);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return;
    }
    forEachStoredObject([&](ServerObject& o) {
        if (o.deleted)
            out.push_back(o.id);
    });
}

void World::removeDeletedObjects(const std::vector<std::uint32_t>* ids) {
    std::minstd_rand fallback;
    sweepDeletedObjects(rng ? *rng : fallback, ids, true);
}

std::shared_ptr<const std::vector<ServerObject*>> World::playerObjects() {
    // The list is read again only when a player record comes or goes: an
    // object with one coming into the store or leaving it raises the
    // generation, and any record made or ended counts (player_data.h). Objects
    // without one (missiles, effects) coming and going leave the list as it
    // is. The odd factor keeps steps of the two from cancelling.
    const std::uint32_t mark = PlayerRecordCount::total() * 2654435761u + playerListRevision;
    return playerListCache.get(*this, mark);
}

const std::vector<ServerObject*>& World::rayObjects() {
    if (rayObjectsValid && rayObjectsCount == objects.size() && rayObjectsRevision == sentryListRevision)
        return rayObjectsCache;
    rayObjectsCache.clear();
    for (auto& [id, o] : objects)
        if (o.sentryData)
            rayObjectsCache.push_back(&o);
    rayObjectsCount = objects.size();
    rayObjectsRevision = sentryListRevision;
    rayObjectsValid = true;
    return rayObjectsCache;
}

ServerObject* World::ballHeldBy(std::uint32_t ownerId) {
    if (!ballIdsValid || ballIdsRevision != kindListRevision) {
        ballIdsCache.clear();
        for (auto& [id, o] : objects)
            if (o.listedKindData)
                ballIdsCache.push_back(id);
        ballIdsRevision = kindListRevision;
        ballIdsValid = true;
    }
    for (std::uint32_t id : ballIdsCache) {
        ServerObject* o = storedObject(id);
        if (o && o->listedKindData && o->ownerId == ownerId && !o->destroyed())
            return o;
    }
    return nullptr;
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

// The installed seams: until a set is installed, the sounds' own rules and
// the game host's do-nothing ones.

namespace {

WorldSeams& installed() {
    static SoundRules sounds;
    static TeamSeams teams;
    static ModeSeams modes;
    static QuestSeams quests;
    static WorldSeams seams = [] {
        WorldSeams s;
        s.sound = &sounds;
        s.team = &teams;
        s.mode = &modes;
        s.quest = &quests;
        return s;
    }();
    return seams;
}

} // namespace

bool WorldSeams::complete() const {
    return sound && motion && combat && device && creature && player && item && spell && lasting && ability &&
           collision && map && script && team && mode && quest;
}

const WorldSeams& installedSeams() {
    return installed();
}

void installSeams(const WorldSeams& seams) {
    if (!seams.complete())
        throw std::invalid_argument("world seams: a concern without rules");
    installed() = seams;
}

} // namespace qor::server
