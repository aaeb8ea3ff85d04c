#include "server/world/contact_log.h"

#include <algorithm>

namespace qor::server {

// Out of line: it runs a few times in a run, and inlined it would make every
// call that finds its pair pay for saving its registers.
[[gnu::noinline]] void ContactLog::grow() {
    std::vector<Slot> old = std::move(slots);
    slots.assign(std::max(firstSlots, old.size() * 2), Slot{});
    mask = slots.size() - 1;
    for (const Slot& s : old) {
        if (s.generation != generation)
            continue;
        std::size_t at = slotOf(s.key, mask);
        while (slots[at].generation == generation)
            at = (at + 1) & mask;
        slots[at] = s;
    }
}

// Puts the key into the table, which has room for it, unless it is there:
// whether it was new.
bool ContactLog::insertKey(std::uint64_t key) {
    for (std::size_t at = slotOf(key, mask);; at = (at + 1) & mask) {
        Slot& s = slots[at];
        if (s.generation != generation) {
            s.key = key;
            s.generation = generation;
            return true;
        }
        if (s.key == key)
            return false;
    }
}

bool ContactLog::addPair(std::uint32_t a, std::uint32_t b) {
    if ((used + 1) * 2 > slots.size())
        grow();
    if (!insertKey(pairKey(a, b)))
        return false;
    ++used;
    return true;
}

// Out of line, so that the inline search stays small. Unless the table must
// grow first (which moves the keys), the key goes into the slot the search
// stopped at, as insertKey would put it.
[[gnu::noinline]] void ContactLog::logNew(std::size_t at, std::uint64_t key, std::uint32_t a, std::uint32_t b, float x,
                                          float y) {
    if ((used + 1) * 2 > slots.size()) {
        grow();
        insertKey(key);
    } else {
        slots[at] = Slot{key, generation};
    }
    ++used;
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
