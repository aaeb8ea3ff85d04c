#include "server/world/contact_log.h"

#include <algorithm>

namespace qor::server {

namespace {

std::size_t slotOf(std::uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

} // namespace

void ContactLog::grow() {
    std::vector<Slot> old = std::move(slots);
    slots.assign(std::max<std::size_t>(1024, old.size() * 2), Slot{});
    const std::size_t mask = slots.size() - 1;
    for (const Slot& s : old) {
        if (s.generation != generation)
            continue;
        std::size_t at = slotOf(s.key, mask);
        while (slots[at].generation == generation)
            at = (at + 1) & mask;
        slots[at] = s;
    }
}

bool ContactLog::addPair(std::uint32_t a, std::uint32_t b) {
    const std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
    if ((used + 1) * 2 > slots.size())
        grow();
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = slotOf(key, mask);; at = (at + 1) & mask) {
        Slot& s = slots[at];
        if (s.generation != generation) {
            s = {key, generation};
            ++used;
            return true;
        }
        if (s.key == key)
            return false;
    }
}

void ContactLog::log(std::uint32_t a, std::uint32_t b, float x, float y) {
    if (keeping && addPair(a, b))
        contacts.push_back({a, b, x, y});
}

void ContactLog::clear() {
    contacts.clear();
    used = 0;
    if (++generation == 0) {
        // After 2^32 frames every slot's generation may be stale-equal: start over.
        std::fill(slots.begin(), slots.end(), Slot{});
        generation = 1;
    }
}

} // namespace qor::server
