#pragma once

// Creatures get back the enchantments and poison their records carry once a
// map or a save is loaded and every object of it exists: giving an
// enchantment casts its spell, which needs the whole world in place.

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class World;

// Reads the buffs and poison of each creature the map placed from its own
// map record and applies them. Never throws: a creature whose type or
// record cannot be read is passed over.
void restoreCreatureBuffs(World& world, const qor::things::ThingDb& things);

} // namespace qor::server
