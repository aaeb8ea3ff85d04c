#include "qorsdl/src/app/pointer_follow.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qorsdl {
namespace {

// Less than half a point apart: the same place.
bool apart(std::array<float, 2> a, std::array<float, 2> b) {
    return std::fabs(a[0] - b[0]) >= 0.5f || std::fabs(a[1] - b[1]) >= 0.5f;
}

// The system's pointer moved by `moved` on one axis while the device
// reported `raw` counts: the same hand movement when the direction agrees
// and the size is within what a system's acceleration makes of it.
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

PointerPlace pointerStep(PointerFollow& follow, std::array<float, 2> system,
                         std::optional<std::array<float, 2>> relative, float speed, bool systemAcceleration,
                         std::array<float, 2> window) {
    const bool handMoved = relative && ((*relative)[0] != 0 || (*relative)[1] != 0);
    const auto adopt = [&] {
        follow.left = system;
        return PointerPlace{system, false};
    };
    if (!follow.left || !handMoved)
        return adopt();
    const std::array<float, 2> last = *follow.left;
    const std::array<float, 2> moved{system[0] - last[0], system[1] - last[1]};
    // Something else placed the pointer in the same step (or the screen's
    // edge held it): the system's place is the one aimed at.
    if (!explains((*relative)[0], moved[0]) || !explains((*relative)[1], moved[1]))
        return adopt();
    const float s = speed > 0.001f ? speed : 1.0f;
    PointerPlace place;
    for (int i = 0; i < 2; ++i) {
        const auto axis = static_cast<std::size_t>(i);
        const float by = (systemAcceleration ? moved[axis] : (*relative)[axis]) * s;
        place.at[axis] = std::clamp(last[axis] + by, 0.0f, std::max(window[axis] - 1.0f, 0.0f));
    }
    place.warp = apart(place.at, system);
    follow.left = place.at;
    return place;
}

} // namespace qorsdl
