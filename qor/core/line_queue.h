#pragma once

// Lines handed to a writer that may be slow or stuck (a pipe nobody reads, a
// stopped terminal, a full disk) without waiting for it: a thread of the
// queue's own writes them in order, holding no lock while it writes. Past
// what the queue holds a line is dropped and counted, and the count is
// written after the lines that were queued before it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qor {

class LineQueue {
public:
    using Writer = std::function<void(const std::string&)>;
    // The line that tells how many lines were dropped.
    using DroppedLine = std::function<std::string(std::uint64_t)>;
    static constexpr std::size_t kQueuedBytes = 256 * 1024;

    explicit LineQueue(Writer writer, DroppedLine dropped, std::size_t queuedBytes = kQueuedBytes);
    // Waits a little for what is queued to be written, then leaves the
    // writer to finish on its own: a reader that never reads does not hold
    // the program's end.
    ~LineQueue();
    LineQueue(const LineQueue&) = delete;
    LineQueue& operator=(const LineQueue&) = delete;

    // Never waits for the writer. False when the line was dropped.
    bool post(std::string line);
    // Whether everything posted so far was written within `wait`.
    bool written(std::chrono::milliseconds wait);
    // Lines dropped so far because the queue was full.
    std::uint64_t dropped() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Writes the line and a line break to a file descriptor (1: the standard
// output, 2: the standard error) by the system's own writes, past the C
// library's buffers and their locks: a write that never returns holds no
// lock another thread's output takes, and leaves nothing behind for the
// program's exit to flush (which would wait for the reader too). A failed
// write loses the rest of its line.
void writeLineTo(int descriptor, std::string_view line);

} // namespace qor
