#pragma once

// What a mod's scripts put into the host's log: each line cut to a few KB,
// and the lines a second bounded, so that a script can neither fill the
// disk of a host whose output goes to a file nor spend the log's cap before
// the host's own lines.

#include "qor/core/burst_rate.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor::modes::script {

inline constexpr std::size_t kMaxModLogLineBytes = 4096;

// The text cut to kMaxModLogLineBytes (never inside a UTF-8 sequence), with
// how long it was; the text itself when short enough.
std::string cutModLogLine(std::string_view text);

// A mod's lines over time: a burst of kBurst, then kPerSecond a second.
class ModLogRate {
public:
    static constexpr std::uint32_t kBurst = 100;
    static constexpr std::uint32_t kPerSecond = 20;

    // Whether a line may go out now (nanoseconds of a steady clock). When
    // lines were held back before it, dropped gives how many (and is reset).
    bool take(std::int64_t nowNs, std::uint64_t& dropped) { return rate_.take(nowNs / 1000000, dropped); }

private:
    BurstRate rate_{kBurst, kPerSecond};
};

} // namespace qor::modes::script
