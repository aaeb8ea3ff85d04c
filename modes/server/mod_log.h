#pragma once

// What a mod's scripts put into the host's log: each line cut to a few KB,
// and the lines a second bounded, so that a script can neither fill the
// disk of a host whose output goes to a file nor spend the log's cap before
// the host's own lines.

#include "luau/script_output.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qor::modes::script {

inline constexpr std::size_t kMaxModLogLineBytes = 4096;

// The text cut to kMaxModLogLineBytes (never inside a UTF-8 sequence), with
// how long it was; the text itself when short enough.
std::string cutModLogLine(std::string_view text);

// A mod's lines over time (qor.log, print and its errors together): a burst
// of kBurst, then kPerSecond a second, and no more bytes a second than
// luau::OutputRate lets a script write, however long its lines.
class ModLogRate {
public:
    static constexpr std::uint32_t kBurst = luau::OutputRate::kBurstLines;
    static constexpr std::uint32_t kPerSecond = luau::OutputRate::kLinesPerSecond;

    // Whether a line of `bytes` may go out now (nanoseconds of a steady
    // clock). When lines were held back before it, dropped gives how many
    // (and is reset).
    bool take(std::int64_t nowNs, std::size_t bytes, std::uint64_t& dropped) {
        return rate_.take(nowNs / 1000000, bytes, dropped);
    }

private:
    luau::OutputRate rate_;
};

// A mode's log function (its context's `log`) that hands each line to
// `writer` on a thread of its own: a slow reader of the host's output (a
// pipe, a terminal) never holds the thread that runs the mode's scripts.
// Lines past what the queue holds are dropped and counted. The writer logs
// them as a script's lines (qor::ScriptLogLines).
std::function<void(std::string_view)> queuedModLog(std::function<void(const std::string&)> writer);

} // namespace qor::modes::script
