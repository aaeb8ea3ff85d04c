#include "server/world/contact_log.h"

#include <algorithm>

namespace qor::server {

bool ContactLog::addPair(std::uint32_t a, std::uint32_t b) {
    const std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
    auto at = std::lower_bound(pairs.begin(), pairs.end(), key);
    if (at != pairs.end() && *at == key)
        return false;
    pairs.insert(at, key);
    return true;
}

void ContactLog::log(std::uint32_t a, std::uint32_t b, float x, float y) {
    if (keeping && addPair(a, b))
        contacts.push_back({a, b, x, y});
}

void ContactLog::clear() {
    pairs.clear();
    contacts.clear();
}

} // namespace qor::server
