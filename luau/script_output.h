#pragma once

// What scripts print, on its way to a log or the standard output: each line
// cut to a few KB, the lines and the bytes a second bounded, and the writing
// done by a thread of its own. A script can then neither fill a disk or a
// log with its lines nor be held up by a slow reader of the output.

#include "qor/core/line_queue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qor::luau {

using qor::LineQueue;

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

// A queue of a script's lines to `writer` (qor::LineQueue): each written as
// a script's line (qor::ScriptLogLines), its dropped lines told as script
// output's.
std::unique_ptr<LineQueue> scriptOutputQueue(LineQueue::Writer writer);

// Where print sends the lines of a script that has no log of its own: cut,
// bounded for the whole process as one script's lines are, and written to
// the standard output through a LineQueue. A print sink (setPrintSink).
void printToOutput(void* context, std::string_view head, std::size_t size);

} // namespace qor::luau
