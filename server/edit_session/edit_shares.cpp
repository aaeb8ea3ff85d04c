// The editors' shares of what the session sends: each member's edit bytes a
// second, kept across its joins, and the bound on all of them together.
#include "server/edit_session/director.h"

#include <algorithm>

namespace qor::server {

namespace {

// Credit filled for the time since `at`, up to `cap`.
void fill(std::int64_t& credit, std::uint32_t& at, std::uint32_t now, std::int64_t cap) {
    const std::int64_t elapsed = std::uint32_t(now - at);
    // Long enough to fill any share: no product that could overflow.
    credit = elapsed >= 1000 * 1000 ? cap : std::min(cap, credit + cap * elapsed / 1000);
    at = now;
}

} // namespace

std::int64_t EditSessionDirector::fillEditShare(Member& m) {
    std::int64_t editors = 0;
    for (const auto& [id, other] : members_)
        editors += other.role >= Editor ? 1 : 0;
    const std::int64_t share = config_.editBytesPerSecond / std::max<std::int64_t>(editors, 1);
    if (!m.editCreditStarted) {
        m.editCreditStarted = true;
        auto kept = keptEditShares_.find(m.name);
        if (kept != keptEditShares_.end()) {
            m.editCredit = std::min(kept->second.credit, share);
            m.editCreditAt = kept->second.at;
            m.editCreditSince = kept->second.since;
            keptEditShares_.erase(kept);
        } else {
            m.editCredit = share;
            m.editCreditAt = now_;
            m.editCreditSince = now_;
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
    if (!keptEditShares_.contains(m.name) && keptEditShares_.size() >= keptEditSharesLimit) {
        auto oldest = std::min_element(keptEditShares_.begin(), keptEditShares_.end(), [this](auto& a, auto& b) {
            return std::uint32_t(now_ - a.second.at) > std::uint32_t(now_ - b.second.at);
        });
        keptEditShares_.erase(oldest);
    }
    keptEditShares_[m.name] = {m.editCredit, m.editCreditAt, m.editCreditSince};
}

} // namespace qor::server
