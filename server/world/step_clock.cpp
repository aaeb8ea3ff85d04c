#include "server/world/step_clock.h"

#include <algorithm>

namespace qor::server {

void StepClock::start(int n) {
    period = pendingPeriod = std::clamp(n, 1, 4);
    frame = 0;
    phase = 0;
}

void StepClock::setPeriod(int n) {
    pendingPeriod = std::clamp(n, 1, 4);
    if (phase == 0)
        period = pendingPeriod;
}

std::int32_t StepClock::tick(bool advance) {
    const std::int32_t before = phase;
    if (phase == 0) {
        period = pendingPeriod;
        if (advance)
            ++frame;
    }
    phase = phase + 1 < period ? phase + 1 : 0;
    return before;
}

} // namespace qor::server
