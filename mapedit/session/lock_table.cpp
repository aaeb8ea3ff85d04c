#include "mapedit/session/lock_table.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"

#include <cstring>

namespace qor::mapedit {

namespace {
constexpr char magic[4] = {'Q', 'X', 'L', 'K'};
// kind, a, b, the name's count, holder, time: an entry's least size.
constexpr std::uint64_t smallestEntry = 11 + 4 + 8;
} // namespace

std::optional<std::uint32_t> LockTable::holder(const ElementKey& key) const {
    auto it = locks.find(key);
    if (it == locks.end())
        return std::nullopt;
    return it->second.holder;
}

std::optional<std::pair<ElementKey, std::uint32_t>> LockTable::heldByOthers(std::uint32_t id,
                                                                            const ElementKeys& keys) const {
    for (const ElementKey& key : keys) {
        auto it = locks.find(key);
        if (it != locks.end() && it->second.holder != id)
            return std::pair{key, it->second.holder};
    }
    return std::nullopt;
}

ElementKeys LockTable::take(std::uint32_t id, const ElementKeys& keys, std::uint64_t time) {
    ElementKeys refused;
    for (const ElementKey& key : keys) {
        auto [it, fresh] = locks.try_emplace(key, Lock{id, time});
        if (fresh)
            continue;
        if (it->second.holder == id)
            it->second.time = time;
        else
            refused.insert(key);
    }
    return refused;
}

ElementKeys LockTable::holdOnly(std::uint32_t id, const ElementKeys& keys, std::uint64_t time) {
    std::erase_if(locks, [&](const auto& entry) { return entry.second.holder == id && !keys.contains(entry.first); });
    return take(id, keys, time);
}

void LockTable::release(std::uint32_t id, const ElementKeys& keys) {
    for (const ElementKey& key : keys) {
        auto it = locks.find(key);
        if (it != locks.end() && it->second.holder == id)
            locks.erase(it);
    }
}

void LockTable::releaseAll(std::uint32_t id) {
    std::erase_if(locks, [&](const auto& entry) { return entry.second.holder == id; });
}

void LockTable::touch(std::uint32_t id, std::uint64_t time) {
    for (auto& [key, lock] : locks)
        if (lock.holder == id)
            lock.time = time;
}

ElementKeys LockTable::heldBy(std::uint32_t id) const {
    ElementKeys keys;
    for (const auto& [key, lock] : locks)
        if (lock.holder == id)
            keys.insert(keys.end(), key);
    return keys;
}

std::set<std::uint32_t> LockTable::expire(std::uint64_t now, std::uint64_t maxAge) {
    std::set<std::uint32_t> holders;
    if (now < maxAge)
        return holders;
    const std::uint64_t oldest = now - maxAge;
    std::erase_if(locks, [&](const auto& entry) {
        if (entry.second.time >= oldest)
            return false;
        holders.insert(entry.second.holder);
        return true;
    });
    return holders;
}

std::vector<std::uint8_t> encodeLockTable(const LockTable& table) {
    ByteWriter w;
    w.putBytes(magic, 4);
    w.putU32(static_cast<std::uint32_t>(table.locks.size()));
    for (const auto& [key, lock] : table.locks) {
        putElementKey(w, key);
        w.putU32(lock.holder);
        w.putU32(static_cast<std::uint32_t>(lock.time));
        w.putU32(static_cast<std::uint32_t>(lock.time >> 32));
    }
    return std::move(w.bytes);
}

LockTable decodeLockTable(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "lock table");
    if (std::memcmp(r.take(4).data(), magic, 4) != 0)
        r.fail("not a lock table");
    const std::uint64_t count = r.checkCount(r.u32(), smallestEntry);
    LockTable table;
    for (std::uint64_t i = 0; i < count; ++i) {
        ElementKey key = readLockTableKey(r);
        Lock lock;
        lock.holder = r.u32();
        lock.time = r.u64();
        table.locks.insert_or_assign(std::move(key), lock);
    }
    r.expectEnd();
    return table;
}

} // namespace qor::mapedit
