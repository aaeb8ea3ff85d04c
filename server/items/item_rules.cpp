// The item rules other libraries reach for a deleted object's holder and for
// a creature's spent weapon.

#include "server/items/item_rules.h"

#include "server/items/inventory.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <random>

namespace qor::server {

void ItemRules::takeOutForDeletion(World& world, ServerObject& holder, ServerObject& item) {
    // The taking-out draws nothing; its own stream keeps the world's intact.
    std::minstd_rand stream(1);
    const Items items{&world, world.thingDb, world.modifierTable, &stream, static_cast<std::int32_t>(world.frame)};
    items.takeOutOfInventory(holder, item);
}

void ItemRules::creatureUnequipsWeapon(Fight& fight, ServerObject& creature, ServerObject& weapon) {
    fight.world.unequipWeapon(fight.modifiers, creature, weapon);
}

} // namespace qor::server
