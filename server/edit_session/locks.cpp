// The host's side of element locks: a member's request, held to its bound;
// the host's forced unlock; expiry; and the lock table's broadcasts. The
// wire has only the whole table, so the changes members' requests make
// are gathered into one table a frame, and at most a few a second.
#include "server/edit_session/director.h"

#include <algorithm>
#include <utility>

namespace qor::server {

using mapedit::SessionKind;

namespace {

// A lock's entry in the table's binary form: the key (kind, a, b, the
// name's count and the name), the holder and the time.
std::size_t entryBytes(const mapedit::ElementKey& key) {
    return 11 + key.name.size() + 4 + 8;
}

} // namespace

void EditSessionDirector::broadcastLockTable(SessionHost& host) {
    lockTableChanged_ = false;
    broadcast(host, SessionKind::LockList, mapedit::encodeLockTable(locks_));
}

void EditSessionDirector::sendChangedLockTable(SessionHost& host) {
    const auto now = static_cast<std::int64_t>(sessionClock());
    if (!lockTableChanged_ || !lockTables_.ready(now))
        return;
    lockTables_.take(now);
    broadcastLockTable(host);
}

void EditSessionDirector::onLock(SessionHost& host, std::uint8_t id, const mapedit::SessionLock& request) {
    const Member& m = members_.at(id);
    if (m.role < Editor)
        return sendTo(host, id, SessionKind::LockGrant, mapedit::encodeSessionLock({request.token, {}}));
    // A member's locks are every member's table: past its bound, in key
    // order, the keys are refused as those another holds are, and stay free.
    mapedit::ElementKeys wanted;
    std::size_t bytes = 0;
    for (const mapedit::ElementKey& key : request.keys) {
        bytes += entryBytes(key);
        if (wanted.size() == locksPerMember || bytes > lockBytesPerMember)
            break;
        wanted.insert(wanted.end(), key);
    }
    const std::uint64_t now = sessionClock();
    std::vector<std::pair<mapedit::ElementKey, std::uint64_t>> before;
    for (const auto& [key, lock] : locks_.locks)
        if (lock.holder == id)
            before.emplace_back(key, lock.time);
    const mapedit::ElementKeys refused = locks_.holdOnly(id, wanted, now);
    mapedit::ElementKeys granted;
    for (const mapedit::ElementKey& k : wanted)
        if (!refused.contains(k))
            granted.insert(granted.end(), k);
    // What the member holds now is what it was granted, each taken now.
    const bool same = before.size() == granted.size() &&
                      std::equal(before.begin(), before.end(), granted.begin(), [&](const auto& held, const auto& key) {
                          return held.first == key && held.second == now;
                      });
    sendTo(host, id, SessionKind::LockGrant, mapedit::encodeSessionLock({request.token, std::move(granted)}));
    if (!same)
        lockTableChanged_ = true;
}

void EditSessionDirector::forceUnlock(SessionHost& host, const mapedit::ElementKey& key) {
    locks_.locks.erase(key);
    broadcastLockTable(host);
}

void EditSessionDirector::expireLocks(SessionHost& host) {
    if (!locks_.expire(sessionClock(), config_.lockTimeoutMs).empty())
        broadcastLockTable(host);
}

} // namespace qor::server
