#include "server/world/object_list_cache.h"

#include "server/world/server_object.h"

namespace qor::server {

std::shared_ptr<const std::vector<ServerObject*>> ObjectListCache::get(ObjectStore& objects, std::int32_t wantedKey,
                                                                       std::uint32_t playerGeneration) {
    const auto gen = static_cast<std::int32_t>(playerGeneration);
    if (!list || wantedKey != key || gen != generation) {
        if (!list || list.use_count() > 1)
            list = std::make_shared<std::vector<ServerObject*>>();
        list->clear();
        for (auto& [id, object] : objects)
            if (object.playerData)
                list->push_back(&object);
        key = wantedKey;
        generation = gen;
    }
    return list;
}

} // namespace qor::server
