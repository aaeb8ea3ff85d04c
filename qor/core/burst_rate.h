#pragma once

// Events over time held to a burst at once and so many a second after it,
// the ones past that held back and counted: what keeps a peer's or a
// script's flood from filling a log or spending a host's frames.

#include <cstdint>

namespace qor {

class BurstRate {
public:
    constexpr BurstRate(std::uint32_t burst, std::uint32_t perSecond) : burst_(burst), perSecond_(perSecond) {}

    // Whether one may go now (milliseconds of a steady clock). When some
    // were held back before it, heldBack gives how many and the count
    // starts again; a refusal counts one more held back.
    bool take(std::int64_t nowMs, std::uint64_t& heldBack);
    bool take(std::int64_t nowMs) {
        std::uint64_t ignored = 0;
        return take(nowMs, ignored);
    }
    // Whether take would let one go now, counting nothing.
    bool ready(std::int64_t nowMs);
    // Held back since the last one that went.
    std::uint64_t held() const { return held_; }

private:
    void refill(std::int64_t nowMs);

    std::uint32_t burst_;
    std::uint32_t perSecond_;
    bool started_ = false;
    std::int64_t lastMs_ = 0;
    // Events that may go now, in thousandths.
    std::int64_t allowance_ = 0;
    std::uint64_t held_ = 0;
};

} // namespace qor
