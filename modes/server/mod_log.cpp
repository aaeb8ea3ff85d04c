#include "modes/server/mod_log.h"

#include <algorithm>

namespace qor::modes::script {

std::string cutModLogLine(std::string_view text) {
    if (text.size() <= kMaxModLogLineBytes)
        return std::string(text);
    std::size_t end = kMaxModLogLineBytes;
    // Back to the start of a UTF-8 sequence, so the cut line stays valid.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "... (cut: " + std::to_string(text.size()) + " bytes in all)";
}

bool ModLogRate::take(std::int64_t nowNs, std::uint64_t& dropped) {
    constexpr std::int64_t kFull = static_cast<std::int64_t>(kBurst) * 1000;
    if (!started_) {
        started_ = true;
        lastNs_ = nowNs;
        allowance_ = kFull;
    }
    const std::int64_t elapsed = std::max<std::int64_t>(0, nowNs - lastNs_);
    lastNs_ = nowNs;
    // kPerSecond lines a second is kPerSecond thousandths a millisecond.
    allowance_ = std::min(kFull, allowance_ + std::min(kFull, elapsed / 1000000) * kPerSecond);
    if (allowance_ < 1000) {
        ++dropped_;
        return false;
    }
    allowance_ -= 1000;
    dropped = dropped_;
    dropped_ = 0;
    return true;
}

} // namespace qor::modes::script
