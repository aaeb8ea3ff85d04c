#pragma once

// An object's owner id. It reads and compares as the plain number; giving
// it an owner also stamps that owner in a table the whole process shares,
// so that the end-of-frame sweep can tell, without walking the store,
// whether any object may have been given a removed object as its owner
// since it last looked (an owner whose stamp is older owns only what the
// sweep found then). Stamps only rise; ids that share a place in the table
// share a stamp, which can only make the sweep look once too often.

#include <atomic>
#include <cstdint>

namespace qor::server {

class OwnerStamps {
public:
    // The latest stamp given.
    static std::uint64_t latest() { return counter().load(std::memory_order_acquire); }
    // Whether an object may have been given this owner after the stamp.
    static bool givenSince(std::uint32_t owner, std::uint64_t stamp) {
        return slot(owner).load(std::memory_order_acquire) > stamp;
    }
    static void given(std::uint32_t owner) {
        if (owner == 0)
            return;
        const std::uint64_t stamp = counter().fetch_add(1, std::memory_order_acq_rel) + 1;
        std::atomic<std::uint64_t>& s = slot(owner);
        std::uint64_t seen = s.load(std::memory_order_relaxed);
        while (seen < stamp && !s.compare_exchange_weak(seen, stamp, std::memory_order_acq_rel))
            ;
    }

private:
    static constexpr std::uint32_t kSlots = 1u << 16;
    static std::atomic<std::uint64_t>& counter();
    static std::atomic<std::uint64_t>& slot(std::uint32_t owner);
};

class OwnerId {
public:
    constexpr OwnerId() = default;
    explicit OwnerId(std::uint32_t id) : id_(id) { OwnerStamps::given(id); }
    OwnerId(const OwnerId& other) : id_(other.id_) { OwnerStamps::given(id_); }
    OwnerId& operator=(const OwnerId& other) {
        id_ = other.id_;
        OwnerStamps::given(id_);
        return *this;
    }
    OwnerId& operator=(std::uint32_t id) {
        id_ = id;
        OwnerStamps::given(id_);
        return *this;
    }
    operator std::uint32_t() const { return id_; }

private:
    std::uint32_t id_ = 0;
};

} // namespace qor::server
