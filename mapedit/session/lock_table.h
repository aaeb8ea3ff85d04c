#pragma once

// Which session member holds which element, and when it last took or
// refreshed the lock, in the clock of whoever keeps the table. A value:
// copies share nothing. Binary form "QXLK".

#include "mapedit/session/element_key.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qor::mapedit {

struct Lock {
    std::uint32_t holder = 0;
    std::uint64_t time = 0;

    bool operator==(const Lock&) const = default;
};

class LockTable {
public:
    std::map<ElementKey, Lock> locks;

    std::optional<std::uint32_t> holder(const ElementKey& key) const;
    // The first key, in key order, that someone other than id holds.
    std::optional<std::pair<ElementKey, std::uint32_t>> heldByOthers(std::uint32_t id, const ElementKeys& keys) const;
    // Takes every key that is free or already id's; returns those refused.
    ElementKeys take(std::uint32_t id, const ElementKeys& keys, std::uint64_t time);
    // Drops id's other locks first, then takes.
    ElementKeys holdOnly(std::uint32_t id, const ElementKeys& keys, std::uint64_t time);
    void release(std::uint32_t id, const ElementKeys& keys);
    void releaseAll(std::uint32_t id);
    void touch(std::uint32_t id, std::uint64_t time);
    ElementKeys heldBy(std::uint32_t id) const;
    // Drops locks older than maxAge before now; nothing while now is below
    // maxAge. Returns the holders whose locks went.
    std::set<std::uint32_t> expire(std::uint64_t now, std::uint64_t maxAge);

    bool operator==(const LockTable&) const = default;
};

std::vector<std::uint8_t> encodeLockTable(const LockTable& table);
// FormatError "lock table: ..." with the offset; a repeated key takes the
// later entry.
LockTable decodeLockTable(const std::uint8_t* data, std::size_t size);

} // namespace qor::mapedit
