#include "server/world/object_copy.h"

#include "server/world/world.h"

namespace qor::server {

void noteArrival(World& world, const ServerObject& object) {
    if (object.deleted)
        world.noteDeletedId(object.id);
    if (object.playerData)
        ++world.playerListRevision;
    if (object.sentryData)
        ++world.sentryListRevision;
    if (object.listedKindData)
        ++world.kindListRevision;
}

ServerObject& enterCopy(World& world, const ServerObject& source) {
    ServerObject copy = source;
    copy.id = world.newObjectId();
    copy.gridEntry = 0;
    copy.unplaced = 1;
    noteArrival(world, copy);
    const std::uint32_t id = copy.id;
    ServerObject& stored = *world.objectSlot(id).first;
    stored = std::move(copy);
    world.newObjectIds.push_back(id);
    return stored;
}

} // namespace qor::server
