#include "server/world/contact_log.h"

#include <algorithm>

namespace qor::server {

namespace {

std::size_t slotOf(std::uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

} // namespace

// Out of line: it runs a few times in a run, and inlined it would make every
// call that finds its pair pay for saving its registers.
[[gnu::noinline]] void ContactLog::grow() {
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

namespace {

// Puts the key into the table, which has room for it, unless it is there:
// whether it was new. Shared by both callers and inlined in each, so that a
// pair already logged costs the probe and no more.
template <class Slots>
bool insertKey(Slots& slots, std::uint64_t key, std::uint32_t generation) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = slotOf(key, mask);; at = (at + 1) & mask) {
        auto& s = slots[at];
        if (s.generation != generation) {
            s.key = key;
            s.generation = generation;
            return true;
        }
        if (s.key == key)
            return false;
    }
}

std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
    return (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
}

} // namespace

bool ContactLog::addPair(std::uint32_t a, std::uint32_t b) {
    if ((used + 1) * 2 > slots.size())
        grow();
    if (!insertKey(slots, pairKey(a, b), generation))
        return false;
    ++used;
    return true;
}

namespace {

// Kept out of line: most calls meet a pair already logged, and the append's
// growth path would make every call pay for saving its registers.
[[gnu::noinline]] void append(std::vector<LoggedContact>& contacts, const LoggedContact& contact) {
    contacts.push_back(contact);
}

} // namespace

void ContactLog::log(std::uint32_t a, std::uint32_t b, float x, float y) {
    if (!keeping)
        return;
    if ((used + 1) * 2 > slots.size())
        grow();
    if (!insertKey(slots, pairKey(a, b), generation))
        return;
    ++used;
    append(contacts, {a, b, x, y});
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
