#include "server/world/object_list_cache.h"

#include "server/world/world.h"

namespace qor::server {

std::shared_ptr<const std::vector<ServerObject*>> ObjectListCache::get(World& world, std::uint32_t playerGeneration) {
    if (!list || playerGeneration != generation) {
        if (!list || list.use_count() > 1)
            list = std::make_shared<std::vector<ServerObject*>>();
        list->clear();
        world.forEachStoredObject([&](ServerObject& object) {
            if (object.playerData)
                list->push_back(&object);
        });
        generation = playerGeneration;
    }
    return list;
}

} // namespace qor::server
