#include "server/world/object_list_cache.h"

#include "server/world/server_object.h"

namespace qor::server {

std::shared_ptr<const std::vector<ServerObject*>> ObjectListCache::get(std::map<std::uint32_t, ServerObject>& objects,
                                                                       std::int32_t wantedKey,
                                                                       std::uint32_t playerGeneration) {
    const auto gen = static_cast<std::int32_t>(playerGeneration);
    if (!list || wantedKey != key || gen != generation) {
        auto fresh = std::make_shared<std::vector<ServerObject*>>();
        for (auto& [id, object] : objects)
            if (object.playerData)
                fresh->push_back(&object);
        list = std::move(fresh);
        key = wantedKey;
        generation = gen;
    }
    return list;
}

} // namespace qor::server
