#include "qorsdl/src/ingame/hud_space.h"

#include <algorithm>

namespace qorsdl {

float hudScale(int w, int h) {
    const float s = std::min(static_cast<float>(w) / 800.0f, static_cast<float>(h) / 600.0f);
    return std::max(1.0f, s);
}

HudLayout hudLayout(int w, int h) {
    const float s = hudScale(w, h);
    return {s, static_cast<float>(w) / s, static_cast<float>(h) / s};
}

} // namespace qorsdl
