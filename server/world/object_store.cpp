// The pools behind the object store: one per node size, each a free list
// threaded through its blocks, grown a slab at a time and never shrunk, so
// a block handed out stays valid whichever thread frees it. Built with the
// address sanitizer, every block is its own allocation, so that a use after
// free is still caught.

#include "server/world/object_store.h"

#include "qor/core/sanitizers.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace qor::server::object_pool {

namespace {

// Enough for a map's objects in a few slabs without holding much past a
// small map.
constexpr std::size_t slabBlocks = 256;

struct Pool {
    std::size_t size = 0, align = 0;
    void* free = nullptr; // each free block's first bytes hold the next
    std::size_t blocks = 0, freeCount = 0;
};

struct Pools {
    std::mutex lock;
    std::vector<Pool> pools;
    std::vector<std::pair<void*, std::size_t>> slabs; // kept for the program's life
};

Pools& pools() {
    // Never destroyed: objects of static worlds may be freed after it would be.
    static Pools* p = new Pools;
    return *p;
}

Pool& poolFor(Pools& all, std::size_t size, std::size_t align) {
    for (Pool& p : all.pools)
        if (p.size == size && p.align == align)
            return p;
    all.pools.push_back({size, align, nullptr, 0, 0});
    return all.pools.back();
}

std::size_t stride(std::size_t size, std::size_t align) {
    const std::size_t a = std::max(align, alignof(void*));
    return (std::max(size, sizeof(void*)) + a - 1) / a * a;
}

} // namespace

void* take(std::size_t size, std::size_t align) {
#if defined(QOR_ADDRESS_SANITIZER)
    return ::operator new (size, std::align_val_t{align});
#else
    Pools& all = pools();
    std::lock_guard hold(all.lock);
    Pool& p = poolFor(all, size, align);
    if (!p.free) {
        const std::size_t step = stride(size, align);
        const std::size_t a = std::max(align, alignof(void*));
        auto* slab = static_cast<unsigned char*>(::operator new (step* slabBlocks, std::align_val_t{a}));
        all.slabs.emplace_back(slab, a);
        // Threaded so that blocks go out in address order.
        for (std::size_t i = slabBlocks; i-- > 0;) {
            void* block = slab + i * step;
            *static_cast<void**>(block) = p.free;
            p.free = block;
        }
        p.blocks += slabBlocks;
        p.freeCount += slabBlocks;
    }
    void* block = p.free;
    p.free = *static_cast<void**>(block);
    --p.freeCount;
    return block;
#endif
}

void give(void* block, std::size_t size, std::size_t align) noexcept {
    if (!block)
        return;
#if defined(QOR_ADDRESS_SANITIZER)
    (void)size;
    ::operator delete (block, std::align_val_t{align});
#else
    Pools& all = pools();
    std::lock_guard hold(all.lock);
    Pool& p = poolFor(all, size, align);
    *static_cast<void**>(block) = p.free;
    p.free = block;
    ++p.freeCount;
#endif
}

Counts counts() {
    Pools& all = pools();
    std::lock_guard hold(all.lock);
    Counts c;
    for (const Pool& p : all.pools) {
        c.blocks += p.blocks;
        c.free += p.freeCount;
    }
    return c;
}

} // namespace qor::server::object_pool
