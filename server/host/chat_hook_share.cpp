#include "server/host/chat_hook_share.h"

#include <time.h>

#include <algorithm>

namespace qor::server {

bool ChatHookShare::open(std::uint32_t nowMs) {
    if (started_) {
        // The clock's 32-bit difference: a wrapped tick counts on.
        const std::int64_t passed = static_cast<std::uint32_t>(nowMs - lastMs_);
        left_ = std::min(kMostNs, left_ + passed * (kNsPerSecond / 1000));
    }
    started_ = true;
    lastMs_ = nowMs;
    if (left_ > 0)
        return true;
    ++dropped_;
    return false;
}

void ChatHookShare::charge(std::int64_t ns) {
    // A spent share is owed back at most one second's worth: a single
    // long call closes the hook for a second, not for as long as it took.
    left_ = std::max(left_ - std::max<std::int64_t>(ns, 0), -kMostNs);
}

std::int64_t ChatHookShare::threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

} // namespace qor::server
