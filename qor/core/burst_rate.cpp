#include "qor/core/burst_rate.h"

#include <algorithm>

namespace qor {

void BurstRate::refill(std::int64_t nowMs) {
    const std::int64_t full = static_cast<std::int64_t>(burst_) * 1000;
    if (!started_) {
        started_ = true;
        lastMs_ = nowMs;
        allowance_ = full;
    }
    // A clock that goes back gives nothing and takes nothing.
    const std::int64_t elapsed = std::clamp<std::int64_t>(nowMs - lastMs_, 0, full);
    lastMs_ = std::max(lastMs_, nowMs);
    // perSecond events a second are perSecond thousandths a millisecond.
    allowance_ = std::min(full, allowance_ + elapsed * perSecond_);
}

bool BurstRate::ready(std::int64_t nowMs) {
    refill(nowMs);
    return allowance_ >= 1000;
}

bool BurstRate::take(std::int64_t nowMs, std::uint64_t& heldBack) {
    if (!ready(nowMs)) {
        ++held_;
        return false;
    }
    allowance_ -= 1000;
    heldBack = held_;
    held_ = 0;
    return true;
}

} // namespace qor
