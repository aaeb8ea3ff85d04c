// Deleting an object as the engine does: a carried object leaves its
// holder's inventory with the reports any taking-out sends, the lasting
// spells it cast stop, and it is marked for the end-of-frame removal.

#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <random>

namespace qor::server {

void World::deleteObject(ServerObject& object) {
    if (object.deleted)
        return;
    if (object.holderId != 0)
        if (ServerObject* holder = objectById(object.holderId))
            seams->item->takeOutForDeletion(*this, *holder, object);
    if (object.id != 0) {
        std::minstd_rand stream(1);
        // Spell 0: every lasting spell of this caster.
        Fight ctx{*this, stream, frame, thingDb, modifierTable, modeHooks};
        seams->lasting->stopLastingSpells(ctx, object, 0);
    }
    noteDeletion(*this, object);
}

} // namespace qor::server
