#pragma once

#include <cstddef>
#include <vector>

namespace qor::server {

// A list a frame fills and clears again (candidates, contacts, the frame's
// sounds) holds about one entry per object of the world at most. Grown once
// to the world's count with room to spare, rather than doubled step by step
// as a crowd first gathers, it takes no allocation in a steady frame; only a
// world that grows past the room asks again.
template <class T>
void holdForObjects(std::vector<T>& list, std::size_t objects) {
    if (list.capacity() < objects)
        list.reserve(objects + objects / 4 + 16);
}

} // namespace qor::server
