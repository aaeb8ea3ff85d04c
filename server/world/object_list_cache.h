#pragma once

// The current player units, kept between calls and rebuilt only when the
// world's player generation moved (a player unit came or went). Objects
// coming and going without a player record (missiles, effects) leave it be:
// a frame that spawns arrows walks the store for none of them.

#include "server/world/server_object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qor::server {

class World;

class ObjectListCache {
public:
    // Handed out as const. A rebuild refills it in place when no caller
    // holds it any more (this cache's own reference is the only one), so a
    // steady frame whose object count changes allocates nothing for it;
    // while a caller holds it, the rebuild makes a fresh list instead.
    std::shared_ptr<std::vector<ServerObject*>> list;
    std::uint32_t generation = 0;

    // The player units in id order. A list handed out earlier stays valid
    // (with its old contents) for whoever still holds it.
    std::shared_ptr<const std::vector<ServerObject*>> get(World& world, std::uint32_t playerGeneration);
};

} // namespace qor::server
