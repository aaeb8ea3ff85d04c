#pragma once

// The current player units, kept between calls and rebuilt only when the
// caller's key or the world's player generation changed.

#include "server/world/object_store.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qor::server {

class ObjectListCache {
public:
    // Handed out as const. A rebuild refills it in place when no caller
    // holds it any more (this cache's own reference is the only one), so a
    // steady frame whose object count changes allocates nothing for it;
    // while a caller holds it, the rebuild makes a fresh list instead.
    std::shared_ptr<std::vector<ServerObject*>> list;
    std::int32_t key = 0;
    std::int32_t generation = 0;

    // The player units in id order. A list handed out earlier stays valid
    // (with its old contents) for whoever still holds it.
    std::shared_ptr<const std::vector<ServerObject*>> get(ObjectStore& objects, std::int32_t key,
                                                          std::uint32_t playerGeneration);
};

} // namespace qor::server
