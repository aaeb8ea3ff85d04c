#include "server/world/owner_id.h"

namespace qor::server {

std::atomic<std::uint64_t>& OwnerStamps::counter() {
    static std::atomic<std::uint64_t> stamp{0};
    return stamp;
}

std::atomic<std::uint64_t>& OwnerStamps::slot(std::uint32_t owner) {
    static std::atomic<std::uint64_t> stamps[kSlots] = {};
    return stamps[owner % kSlots];
}

} // namespace qor::server
