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

} // namespace qor::server
