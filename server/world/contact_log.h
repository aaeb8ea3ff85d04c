#pragma once

// The contact step's log: each pair of objects that touched in a frame, once,
// with the point of its first contact.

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
    void log(std::uint32_t a, std::uint32_t b, float x, float y);
    void clear();

private:
    // The frame's pairs: an open-addressed set of keys (min << 32) | max,
    // linear probing over a power-of-two table. A slot holds a key of this
    // frame only when its generation is the current one, so clearing is one
    // increment and a steady frame allocates nothing; the table doubles when
    // half full.
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t generation = 0;
    };
    std::vector<Slot> slots;
    std::uint32_t generation = 1;
    std::size_t used = 0;

    void grow();
};

} // namespace qor::server
