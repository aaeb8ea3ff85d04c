#include "qorsdl/src/menus/eye_animation.h"

namespace qorsdl {

EyeAnimation::EyeAnimation()
    : eyes{{
          {"BlinkEyeF", 184, 237, false, 120, 230, 105, 200, 1, 0, 0},
          {"BlinkEyeD", 126, 377, true, 100, 206, 105, 196, 3, 0, 0},
          {"BlinkEyeF", 455, 219, true, 100, 242, 87, 182, 5, 0, 0},
          {"BlinkEyeD", 569, 313, true, 100, 197, 105, 188, 7, 0, 0},
          {"BlinkEyeF", 548, 64, false, 80, 180, 132, 224, 8, 0, 0},
      }} {}

std::uint32_t EyeAnimation::roll() {
    random = random * 1103515245u + 12345u;
    return random >> 16;
}

void EyeAnimation::step() {
    for (Eye& e : eyes) {
        if (e.blink > 0)
            --e.blink;
        if (e.flicker > 0) {
            --e.flicker;
            e.blink = static_cast<int>(roll() % 61 + 60);
        }
        if (--e.countdown <= 0) {
            const std::uint32_t r = roll();
            if (e.closed) {
                e.closed = false;
                e.countdown = e.openMin + static_cast<int>(r % static_cast<std::uint32_t>(e.openMax - e.openMin + 1));
                e.blink = static_cast<int>(roll() % 31 + 60);
            } else {
                e.closed = true;
                e.countdown =
                    e.closedMin + static_cast<int>(r % static_cast<std::uint32_t>(e.closedMax - e.closedMin + 1));
            }
        } else if (!e.closed && e.flicker == 0 && e.blink == 0) {
            if (roll() % 101 >= 76)
                e.flicker = static_cast<int>(roll() % 5 + 4);
        }
    }
}

} // namespace qorsdl
