#include "qor/core/line_queue.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#else
#include <cstdio>
#endif

namespace qor {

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
    DroppedLine droppedLine;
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
        if (dropped > 0 && s.droppedLine)
            writeLine(s, s.droppedLine(dropped));
        lock.lock();
        s.done += batch.size();
        s.idle.notify_all();
    }
    s.exited = true;
    s.idle.notify_all();
}

} // namespace

LineQueue::LineQueue(Writer writer, DroppedLine dropped, std::size_t queuedBytes) : state_(std::make_shared<State>()) {
    state_->writer = std::move(writer);
    state_->droppedLine = std::move(dropped);
    state_->cap = queuedBytes;
}

LineQueue::~LineQueue() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (!s.running)
        return;
    s.stopping = true;
    s.wake.notify_all();
    // After a while the thread is left to finish its write on its own, and
    // writes nothing after it.
    if (!s.idle.wait_for(lock, std::chrono::milliseconds(500), [&] { return s.exited; }))
        s.abandoned = true;
}

bool LineQueue::post(std::string line) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.stopping)
        return false;
    if (s.queuedBytes + line.size() > s.cap) {
        ++s.droppedSince;
        ++s.droppedTotal;
        return false;
    }
    if (!s.running) {
        try {
            std::thread(drain, state_).detach();
        } catch (const std::system_error&) {
            ++s.droppedSince;
            ++s.droppedTotal;
            return false;
        }
        s.running = true;
    }
    s.queuedBytes += line.size();
    s.lines.push_back(std::move(line));
    ++s.posted;
    s.wake.notify_one();
    return true;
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

void writeLineTo(int descriptor, std::string_view line) {
#if defined(__unix__) || defined(__APPLE__)
    // One write for the line and its break where the system takes it whole,
    // so that lines of two writers don't run into each other.
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = ::write(descriptor, text.data() + at, text.size() - at);
        if (n > 0)
            at += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return;
    }
#else
    std::FILE* out = descriptor == 1 ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
#endif
}

} // namespace qor
