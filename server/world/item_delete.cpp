// Deleting an object as the engine does: a carried object leaves its
// holder's inventory with the reports any taking-out sends, the lasting
// spells it cast stop, and it is marked for the end-of-frame removal.

#include "server/world/fight.h"
#include "server/items/inventory.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <random>

namespace qor::server {

void World::deleteObject(ServerObject& object) {
    if (object.deleted)
        return;
    // The taking-out draws nothing; its own stream keeps the world's intact.
    std::minstd_rand stream(1);
    if (object.holderId != 0)
        if (ServerObject* holder = objectById(object.holderId)) {
            const Items items{this, thingDb, modifierTable, &stream, static_cast<std::int32_t>(frame)};
            items.takeOutOfInventory(*holder, object);
        }
    if (object.id != 0) {
        // Spell 0: every lasting spell of this caster.
        Fight ctx{*this, stream, frame, thingDb, modifierTable, modeHooks};
        seams->stopLastingSpells(ctx, object, 0);
    }
    noteDeletion(*this, object);
}

} // namespace qor::server
