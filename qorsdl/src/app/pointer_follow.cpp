#include "qorsdl/src/app/pointer_follow.h"

#include <cctype>
#include <cmath>
#include <utility>

namespace qorsdl {
namespace {

// Less than half a point apart: the same place.
bool apart(std::array<float, 2> a, std::array<float, 2> b) {
    return std::fabs(a[0] - b[0]) >= 0.5f || std::fabs(a[1] - b[1]) >= 0.5f;
}

// The system's pointer moved by `moved` on one axis while the mouse reported
// `raw` (unscaled): the same hand movement when the direction agrees and the
// size is within what a system's acceleration (or the window's edge) makes
// of it.
bool explains(float raw, float moved) {
    const float slack = 2.0f;
    if (std::fabs(moved) <= slack)
        return true;
    if ((raw > 0) != (moved > 0))
        return false;
    return std::fabs(moved) <= 4.0f * std::fabs(raw) + slack && std::fabs(moved) + slack >= std::fabs(raw) / 2.0f;
}

} // namespace

bool placesPointer(std::string_view deviceName) {
    constexpr std::string_view test = "XTEST";
    for (std::size_t i = 0; i + test.size() <= deviceName.size(); ++i) {
        std::size_t k = 0;
        while (k < test.size() && std::toupper(static_cast<unsigned char>(deviceName[i + k])) == test[k])
            ++k;
        if (k == test.size())
            return true;
    }
    return false;
}

PointerStep pointerStep(PointerFollow& follow, std::array<float, 2> system, std::array<float, 2> drawn, float speed) {
    const bool moved = std::exchange(follow.moved, false);
    const bool placed = std::exchange(follow.placed, false);
    const std::array<float, 2> motion = std::exchange(follow.motion, {0, 0});
    const std::optional<std::array<float, 2>> last = follow.lastSystem;
    PointerStep step = PointerStep::none;
    if (apart(system, drawn)) {
        if (!moved || !last || placed) {
            step = PointerStep::adoptSystem;
        } else {
            const float s = speed > 0.001f ? speed : 1.0f;
            const bool handMove =
                explains(motion[0] / s, system[0] - (*last)[0]) && explains(motion[1] / s, system[1] - (*last)[1]);
            step = handMove ? PointerStep::moveSystem : PointerStep::adoptSystem;
        }
    }
    follow.lastSystem = step == PointerStep::moveSystem ? drawn : system;
    return step;
}

} // namespace qorsdl
