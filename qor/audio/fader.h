#pragma once
// A value ramped towards a target at a fixed speed per millisecond of the
// clock the caller passes. Values sit in the upper 16 bits; gains run 0 to
// 16384 (1.0).

#include <algorithm>
#include <cstdint>

namespace qor::audio {

struct Fader {
    static constexpr std::uint32_t kSnap = 0x1;
    static constexpr std::uint32_t kChanged = 0x2;

    std::uint32_t flags = kSnap | kChanged;
    std::int32_t current = 0;
    std::int32_t target = 0;
    std::int32_t speed = 0;
    std::uint32_t longestStep = 0;
    std::uint64_t lastStep = 0;

    static Fader make(std::int32_t value, std::int32_t speedPerMs, std::uint32_t longestStepMs, std::uint64_t now) {
        Fader f;
        f.current = value * 65536;
        f.target = f.current;
        f.speed = speedPerMs;
        f.longestStep = longestStepMs;
        f.lastStep = now;
        return f;
    }

    std::uint16_t value() const { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(current) >> 16); }

    void step(std::uint64_t now) {
        if (current == target) {
            return;
        }
        if ((flags & kSnap) != 0) {
            current = target;
        } else {
            const std::uint64_t elapsed = std::min<std::uint64_t>(now - lastStep, longestStep);
            lastStep = now;
            const std::uint32_t allowance = static_cast<std::uint32_t>(elapsed) * static_cast<std::uint32_t>(speed);
            const std::int64_t c = current;
            const std::int64_t t = target;
            current = static_cast<std::int32_t>(c < t ? std::min<std::int64_t>(c + allowance, t)
                                                      : std::max<std::int64_t>(c - allowance, t));
        }
        flags |= kChanged;
    }

    void snapTo(std::int32_t value) {
        flags |= kSnap;
        target = value * 65536;
        if (current != target) {
            current = target;
            flags |= kChanged;
        }
    }

    // Target and snap only: the value follows at the next step.
    void snapTargetTo(std::int32_t value) {
        flags |= kSnap;
        target = value * 65536;
    }

    void rampTo(std::int32_t value, std::uint64_t now) {
        flags &= ~kSnap;
        if (current == target) {
            lastStep = now;
        }
        target = value * 65536;
    }
};

} // namespace qor::audio
