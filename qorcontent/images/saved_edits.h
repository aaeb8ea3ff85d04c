#pragma once

#include <cstddef>
#include <iterator>

namespace videotools {

// The slots where the edits now and those saved last differ: a slot in one
// of them only, or held in both with another value. Both maps are ordered
// by slot.
template <class Map>
std::size_t unsavedSlots(const Map& now, const Map& saved) {
    std::size_t count = 0;
    auto a = now.begin();
    auto b = saved.begin();
    while (a != now.end() || b != saved.end()) {
        if (b == saved.end() || (a != now.end() && a->first < b->first)) {
            ++count;
            ++a;
        } else if (a == now.end() || b->first < a->first) {
            ++count;
            ++b;
        } else {
            if (!(a->second == b->second))
                ++count;
            ++a;
            ++b;
        }
    }
    return count;
}

} // namespace videotools
