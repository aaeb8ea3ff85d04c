#include "server/host/chat_hook_share.h"

#include <time.h>

#include <algorithm>

namespace qor::server {

bool ChatHookShare::open(std::uint8_t sender, std::uint32_t nowMs, std::size_t senders) {
    const std::int64_t n = static_cast<std::int64_t>(std::max<std::size_t>(senders, 1));
    const std::int64_t most = kMostNs / n;
    auto [it, fresh] = shares_.try_emplace(sender);
    Share& share = it->second;
    if (fresh) {
        share.left = most;
    } else {
        // The clock's 32-bit difference: a wrapped tick counts on.
        const std::int64_t passed = static_cast<std::uint32_t>(nowMs - share.lastMs);
        share.left = std::min(most, share.left + passed * (kNsPerSecond / 1000) / n);
    }
    share.most = most;
    share.lastMs = nowMs;
    if (share.left > 0)
        return true;
    ++dropped_;
    return false;
}

void ChatHookShare::charge(std::uint8_t sender, std::int64_t ns) {
    auto it = shares_.find(sender);
    if (it == shares_.end())
        return;
    // A spent share is owed back at most one second's worth: a single
    // long call closes the hook to its sender for a second, not for as
    // long as it took.
    Share& share = it->second;
    share.left = std::max(share.left - std::max<std::int64_t>(ns, 0), -share.most);
}

std::int64_t ChatHookShare::threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

} // namespace qor::server
