#include "luau/script_output.h"

#include "qor/core/log_origin.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace qor::luau {

std::string cutOutputLine(std::string_view head, std::size_t size) {
    if (size <= kMaxOutputLineBytes && head.size() >= size)
        return std::string(head.substr(0, size));
    std::size_t end = std::min(kMaxOutputLineBytes, head.size());
    // Back to the start of a UTF-8 sequence, so the cut line stays valid.
    while (end > 0 && end < head.size() && (static_cast<unsigned char>(head[end]) & 0xC0) == 0x80)
        --end;
    return std::string(head.substr(0, end)) + "... (cut: " + std::to_string(size) + " bytes in all)";
}

bool OutputRate::take(std::int64_t nowMs, std::size_t bytes, std::uint64_t& heldBack) {
    constexpr std::int64_t kFullLines = std::int64_t{kBurstLines} * 1000;
    constexpr std::int64_t kFullBytes = std::int64_t{kBurstBytes} * 1000;
    if (!started_) {
        started_ = true;
        lastMs_ = nowMs;
        lines_ = kFullLines;
        bytes_ = kFullBytes;
    } else if (nowMs > lastMs_) {
        const std::int64_t passed = std::min<std::int64_t>(nowMs - lastMs_, 3600000);
        lines_ = std::min(kFullLines, lines_ + passed * kLinesPerSecond);
        bytes_ = std::min(kFullBytes, bytes_ + passed * kBytesPerSecond);
        lastMs_ = nowMs;
    }
    // A line longer than the burst waits for a full allowance, not for ever.
    const std::int64_t cost = static_cast<std::int64_t>(std::min<std::size_t>(bytes, kBurstBytes)) * 1000;
    if (lines_ < 1000 || bytes_ < cost) {
        ++held_;
        return false;
    }
    lines_ -= 1000;
    bytes_ -= cost;
    heldBack = held_;
    held_ = 0;
    return true;
}

namespace {

std::string scriptOutputDropped(std::uint64_t count) {
    return "(" + std::to_string(count) + " lines of script output dropped: its reader was behind)";
}

} // namespace

std::unique_ptr<LineQueue> scriptOutputQueue(LineQueue::Writer writer) {
    // The lines are a script's: the log holds them to the part of its room
    // a script may take.
    return std::make_unique<LineQueue>(
        [writer = std::move(writer)](const std::string& line) {
            qor::ScriptLogLines scripts;
            writer(line);
        },
        scriptOutputDropped);
}

void printToOutput(void*, std::string_view head, std::size_t size) {
    static std::mutex mutex;
    static OutputRate rate;
    static LineQueue output([](const std::string& line) { qor::writeLineTo(1, line); }, scriptOutputDropped);
    std::string line = cutOutputLine(head, size);
    std::uint64_t held = 0;
    {
        std::lock_guard lock(mutex);
        const auto now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        if (!rate.take(now, line.size() + 1, held))
            return;
    }
    if (held > 0)
        output.post("(" + std::to_string(held) + " lines of script output held back: too many)");
    output.post(std::move(line));
}

} // namespace qor::luau
