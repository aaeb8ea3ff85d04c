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
    bool keeping = false;             // the contact step keeps a log this frame
    std::vector<std::uint64_t> pairs; // sorted keys (min << 32) | max
    std::vector<LoggedContact> contacts;

    // Inserts the pair; false when it was there already.
    bool addPair(std::uint32_t a, std::uint32_t b);
    void log(std::uint32_t a, std::uint32_t b, float x, float y);
    void clear();
};

} // namespace qor::server
