#include "luau/script_output.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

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

struct LineQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::string> lines;
    std::size_t queuedBytes = 0;
    std::size_t cap = 0;
    std::uint64_t droppedSince = 0;
    std::uint64_t droppedTotal = 0;
    std::uint64_t posted = 0;
    std::uint64_t done = 0;
    bool running = false;
    bool stopping = false;
    bool exited = false;
    std::atomic<bool> abandoned{false};
    Writer writer;
};

namespace {

void writeLine(LineQueue::State& s, const std::string& line) {
    if (s.abandoned.load(std::memory_order_relaxed))
        return;
    try {
        s.writer(line);
    } catch (...) {
        // A writer that fails loses its line, not the queue.
    }
}

void drain(std::shared_ptr<LineQueue::State> state) {
    LineQueue::State& s = *state;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return s.stopping || !s.lines.empty(); });
        if (s.lines.empty())
            break;
        std::deque<std::string> batch;
        batch.swap(s.lines);
        s.queuedBytes = 0;
        // Lines were dropped only once those queued before them had filled
        // the queue: their count follows them.
        const std::uint64_t dropped = s.droppedSince;
        s.droppedSince = 0;
        lock.unlock();
        for (const std::string& line : batch)
            writeLine(s, line);
        if (dropped > 0)
            writeLine(s, "(" + std::to_string(dropped) + " lines of script output dropped: its reader was behind)");
        lock.lock();
        s.done += batch.size();
        s.idle.notify_all();
    }
    s.exited = true;
    s.idle.notify_all();
}

} // namespace

LineQueue::LineQueue(Writer writer, std::size_t queuedBytes) : state_(std::make_shared<State>()) {
    state_->writer = std::move(writer);
    state_->cap = queuedBytes;
}

LineQueue::~LineQueue() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (!s.running)
        return;
    s.stopping = true;
    s.wake.notify_all();
    // A reader that never reads must not hold the program's end: after a
    // while the thread is left to finish its write on its own, and writes
    // nothing after it.
    if (!s.idle.wait_for(lock, std::chrono::milliseconds(500), [&] { return s.exited; }))
        s.abandoned = true;
}

void LineQueue::post(std::string line) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.stopping)
        return;
    if (s.queuedBytes + line.size() > s.cap) {
        ++s.droppedSince;
        ++s.droppedTotal;
        return;
    }
    if (!s.running) {
        try {
            std::thread(drain, state_).detach();
        } catch (const std::system_error&) {
            ++s.droppedSince;
            ++s.droppedTotal;
            return;
        }
        s.running = true;
    }
    s.queuedBytes += line.size();
    s.lines.push_back(std::move(line));
    ++s.posted;
    s.wake.notify_one();
}

bool LineQueue::written(std::chrono::milliseconds wait) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    return s.idle.wait_for(lock, wait, [&] { return s.done == s.posted; });
}

std::uint64_t LineQueue::dropped() const {
    std::lock_guard lock(state_->mutex);
    return state_->droppedTotal;
}

void printToOutput(void*, std::string_view head, std::size_t size) {
    static std::mutex mutex;
    static OutputRate rate;
    static LineQueue output([](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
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
