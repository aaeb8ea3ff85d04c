#pragma once

// Counts the sub-steps of the world's frames: a frame is 1 to 4 sub-steps,
// and a change of the count takes effect at the start of a frame.

#include <cstdint>

namespace qor::server {

class StepClock {
public:
    std::int32_t period = 1;
    std::int32_t pendingPeriod = 1;
    std::uint32_t frame = 0;
    std::int32_t phase = 0;

    void start(int n);
    void setPeriod(int n);
    // The phase before the tick; at phase 0 the pending period is taken and,
    // with advance, the frame number grows.
    std::int32_t tick(bool advance);
};

} // namespace qor::server
