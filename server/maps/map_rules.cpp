// The map rules whose work the world core does: the end-of-frame removal.

#include "server/maps/map_rules.h"

#include "server/world/world.h"

namespace qor::server {

void MapRules::removeDeleted(World& world, std::minstd_rand& rng, const std::vector<std::uint32_t>* ids,
                             bool listIsCurrent) {
    world.sweepDeletedObjects(rng, ids, listIsCurrent);
}
} // namespace qor::server
