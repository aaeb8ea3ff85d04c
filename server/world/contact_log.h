#pragma once

// The contact step's log: each pair of objects that touched in a frame, once,
// with the point of its first contact.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::server {

struct LoggedContact {
    std::uint32_t a = 0, b = 0;
    float x = 0, y = 0;
};

class ContactLog {
public:
    bool keeping = false; // the contact step keeps a log this frame
    std::vector<LoggedContact> contacts;

    // Inserts the pair; false when it was there already.
    bool addPair(std::uint32_t a, std::uint32_t b);
    // Logs the contact unless its pair is logged already. Most calls meet a
    // pair already logged (each pass meets each touching pair again, from
    // both sides), so finding it is inline and only a new pair calls out.
    void log(std::uint32_t a, std::uint32_t b, float x, float y) {
        if (!keeping)
            return;
        const std::uint64_t key = pairKey(a, b);
        const Slot* table = slots.data();
        std::size_t at = slotOf(key, mask);
        for (; table[at].generation == generation; at = (at + 1) & mask)
            if (table[at].key == key)
                return;
        logNew(at, key, a, b, x, y);
    }
    void clear();

private:
    // The frame's pairs: an open-addressed set of keys (min << 32) | max,
    // linear probing over a power-of-two table. A slot holds a key of this
    // frame only when its generation is the current one, so clearing is one
    // increment and a steady frame allocates nothing; the table doubles when
    // half full. There is always a table, so a search needs no test for one.
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t generation = 0;
    };
    static constexpr std::size_t firstSlots = 1024;
    std::vector<Slot> slots = std::vector<Slot>(firstSlots);
    std::size_t mask = firstSlots - 1; // slots.size() - 1
    std::uint32_t generation = 1;
    std::size_t used = 0;

    void grow();
    bool insertKey(std::uint64_t key);
    // Logs a pair the search did not find; `at` is the free slot where the
    // search stopped, which is where an insertion would put the key.
    void logNew(std::size_t at, std::uint64_t key, std::uint32_t a, std::uint32_t b, float x, float y);

    static std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
        return (static_cast<std::uint64_t>(a < b ? a : b) << 32) | (a < b ? b : a);
    }
    static std::size_t slotOf(std::uint64_t key, std::size_t mask) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
};

} // namespace qor::server
