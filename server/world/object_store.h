#pragma once

// The world's store of objects by id, with its nodes taken from a pool. A
// map load places thousands of objects, and an allocation each was a large
// part of placing them; the pool hands out nodes from blocks of many and
// takes freed ones back for the next object or the next map. The allocator
// holds no state, so node handles move between stores (the trade store,
// loose entries, the removal sweep) as they did with the plain allocator.

#include "server/world/server_object.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <utility>

namespace qor::server {

namespace object_pool {
// A block of `size` bytes aligned to `align`, from the pool of that size.
void* take(std::size_t size, std::size_t align);
// Gives a block back to the pool it came from.
void give(void* block, std::size_t size, std::size_t align) noexcept;
// Blocks the pools hold, free and handed out (for the benchmarks).
struct Counts {
    std::size_t blocks = 0, free = 0;
};
Counts counts();
} // namespace object_pool

template <class T>
struct PooledAllocator {
    using value_type = T;
    PooledAllocator() noexcept = default;
    template <class U>
    PooledAllocator(const PooledAllocator<U>&) noexcept {} // NOLINT: converting, as allocators are
    T* allocate(std::size_t n) {
        if (n == 1)
            return static_cast<T*>(object_pool::take(sizeof(T), alignof(T)));
        return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{alignof(T)}));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n == 1)
            object_pool::give(p, sizeof(T), alignof(T));
        else
            ::operator delete (p, std::align_val_t{alignof(T)});
    }
    template <class U>
    bool operator==(const PooledAllocator<U>&) const noexcept {
        return true;
    }
};

using ObjectStore = std::map<std::uint32_t, ServerObject, std::less<std::uint32_t>,
                             PooledAllocator<std::pair<const std::uint32_t, ServerObject>>>;

} // namespace qor::server
