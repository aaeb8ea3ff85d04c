#pragma once

// What scripts print, on its way to a log or the standard output: each line
// cut to a few KB, the lines and the bytes a second bounded, and the writing
// done by a thread of its own. A script can then neither fill a disk or a
// log with its lines nor be held up by a slow reader of the output.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qor::luau {

inline constexpr std::size_t kMaxOutputLineBytes = 4096;

// The line whose first bytes are `head` and whose whole size is `size`: cut
// to kMaxOutputLineBytes (never inside a UTF-8 sequence, for which head holds
// a few bytes past that) and told its size, or the head itself when that is
// the whole line and short enough.
std::string cutOutputLine(std::string_view head, std::size_t size);

// One script's lines over time: a burst, then so many lines and so many
// bytes a second. A line past either bound is held back and counted.
class OutputRate {
public:
    static constexpr std::uint32_t kBurstLines = 100;
    static constexpr std::uint32_t kLinesPerSecond = 20;
    static constexpr std::uint32_t kBurstBytes = 64 * 1024;
    static constexpr std::uint32_t kBytesPerSecond = 4 * 1024;

    // Whether a line of `bytes` may go now (milliseconds of a steady clock).
    // When lines were held back before it, heldBack gives how many and the
    // count starts again.
    bool take(std::int64_t nowMs, std::size_t bytes, std::uint64_t& heldBack);

private:
    bool started_ = false;
    std::int64_t lastMs_ = 0;
    // What may go now, in thousandths of a line and of a byte.
    std::int64_t lines_ = 0;
    std::int64_t bytes_ = 0;
    std::uint64_t held_ = 0;
};

// Lines handed to a writer that may be slow (a pipe, a terminal, a full
// disk) without waiting for it: a thread of the queue's own writes them in
// order. Past kQueuedBytes waiting, a line is dropped, and the count of the
// dropped ones is written before the next line that goes.
class LineQueue {
public:
    using Writer = std::function<void(const std::string&)>;
    static constexpr std::size_t kQueuedBytes = 256 * 1024;

    explicit LineQueue(Writer writer, std::size_t queuedBytes = kQueuedBytes);
    // Waits a little for what is queued to be written, then leaves the
    // writer to finish on its own.
    ~LineQueue();
    LineQueue(const LineQueue&) = delete;
    LineQueue& operator=(const LineQueue&) = delete;

    // Never waits for the writer.
    void post(std::string line);
    // Whether everything posted so far was written within `wait`.
    bool written(std::chrono::milliseconds wait);
    // Lines dropped so far because the queue was full.
    std::uint64_t dropped() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Where print sends the lines of a script that has no log of its own: cut,
// bounded for the whole process as one script's lines are, and written to
// the standard output through a LineQueue. A print sink (setPrintSink).
void printToOutput(void* context, std::string_view head, std::size_t size);

} // namespace qor::luau
