// The editors' shares of what the session sends: each member's edit bytes a
// second, kept across its joins (by its name and by its address, so that a
// new name renews nothing), and the bound on all of them together.
#include "server/edit_session/director.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qor::server {

namespace {

// Credit filled for the time since `at`, up to `cap`.
void fill(std::int64_t& credit, std::uint32_t& at, std::uint32_t now, std::int64_t cap) {
    const std::int64_t elapsed = std::uint32_t(now - at);
    // Long enough to fill any share: no product that could overflow.
    credit = elapsed >= 1000 * 1000 ? cap : std::min(cap, credit + cap * elapsed / 1000);
    at = now;
}

// The keys a leaving member's share is kept under: its name, and its
// peer's address when known. Names and addresses can't be mistaken for each
// other: an address key begins with a character no name holds.
std::vector<std::string> shareKeys(const std::string& name, std::uint32_t address) {
    std::vector<std::string> keys{name};
    if (address != 0)
        keys.push_back(std::string(1, '\0') + std::to_string(address));
    return keys;
}

// The two shares as one that gives no more than either: the lower credit,
// filled from the later time, standing since the later start.
void keepTheLesser(std::int64_t& credit, std::uint32_t& at, std::uint32_t& since, std::int64_t otherCredit,
                   std::uint32_t otherAt, std::uint32_t otherSince, std::uint32_t now) {
    credit = std::min(credit, otherCredit);
    at = std::uint32_t(now - at) < std::uint32_t(now - otherAt) ? at : otherAt;
    since = std::uint32_t(now - since) < std::uint32_t(now - otherSince) ? since : otherSince;
}

} // namespace

std::int64_t EditSessionDirector::fillEditShare(Member& m) {
    std::int64_t editors = 0;
    for (const auto& [id, other] : members_)
        editors += other.role >= Editor ? 1 : 0;
    const std::int64_t share = config_.editBytesPerSecond / std::max<std::int64_t>(editors, 1);
    if (!m.editCreditStarted) {
        m.editCreditStarted = true;
        m.editCredit = share;
        m.editCreditAt = now_;
        m.editCreditSince = now_;
        bool found = false;
        for (const std::string& key : shareKeys(m.name, m.address)) {
            auto kept = keptEditShares_.find(key);
            if (kept == keptEditShares_.end())
                continue;
            if (!found) {
                m.editCredit = std::min(kept->second.credit, share);
                m.editCreditAt = kept->second.at;
                m.editCreditSince = kept->second.since;
                found = true;
            } else {
                keepTheLesser(m.editCredit, m.editCreditAt, m.editCreditSince, kept->second.credit, kept->second.at,
                              kept->second.since, now_);
            }
            keptEditShares_.erase(kept);
        }
    }
    fill(m.editCredit, m.editCreditAt, now_, share);
    if (!sessionEditCreditStarted_) {
        sessionEditCreditStarted_ = true;
        sessionEditCredit_ = config_.editBytesPerSecond;
        sessionEditCreditAt_ = now_;
    }
    fill(sessionEditCredit_, sessionEditCreditAt_, now_, config_.editBytesPerSecond);
    return share;
}

bool EditSessionDirector::editBytesLeft(Member& m, std::uint64_t bytes) {
    const std::int64_t share = fillEditShare(m);
    if (bytes <= static_cast<std::uint64_t>(std::max<std::int64_t>(m.editCredit, 0)))
        return true;
    // Past its share only from a full share it has had a while, and while
    // the session owes nothing: editors who all go past theirs at once take
    // turns, one op at a time.
    return m.editCredit >= share && std::uint32_t(now_ - m.editCreditSince) >= editShareStandingMs &&
           sessionEditCredit_ >= config_.editBytesPerSecond;
}

void EditSessionDirector::chargeEditBytes(Member& m, std::uint64_t bytes) {
    fillEditShare(m);
    m.editCredit -= static_cast<std::int64_t>(bytes);
    sessionEditCredit_ -= static_cast<std::int64_t>(bytes);
}

void EditSessionDirector::keepEditShare(const Member& m) {
    if (!m.editCreditStarted)
        return;
    for (const std::string& key : shareKeys(m.name, m.address)) {
        KeptEditShare share{m.editCredit, m.editCreditAt, m.editCreditSince};
        if (auto kept = keptEditShares_.find(key); kept != keptEditShares_.end()) {
            // Another member from the same address left owing more: what
            // the next one under it gets is no more than either left.
            keepTheLesser(share.credit, share.at, share.since, kept->second.credit, kept->second.at, kept->second.since,
                          now_);
        } else if (keptEditShares_.size() >= keptEditSharesLimit) {
            auto oldest = std::min_element(keptEditShares_.begin(), keptEditShares_.end(), [this](auto& a, auto& b) {
                return std::uint32_t(now_ - a.second.at) > std::uint32_t(now_ - b.second.at);
            });
            keptEditShares_.erase(oldest);
        }
        keptEditShares_[key] = share;
    }
}

} // namespace qor::server
