#pragma once

// The glowing eyes of the menus' background: five eyes that open, close and
// blink at random, one step per 33 ms tick, all drawing from one generator.

#include <array>
#include <cstdint>
#include <string>

namespace qorsdl {

struct Eye {
    std::string image;
    int x = 0, y = 0;
    bool closed = false;
    int openMin = 0, openMax = 0;
    int closedMin = 0, closedMax = 0;
    int countdown = 0;
    int flicker = 0;
    int blink = 0; // ticks before an opened eye shows
};

struct EyeAnimation {
    EyeAnimation();
    std::array<Eye, 5> eyes;
    std::uint32_t random = 59365;

    // Steps the generator; its upper 16 bits.
    std::uint32_t roll();
    void step();
    bool shown(const Eye& eye) const { return !eye.closed && eye.blink == 0; }
};

} // namespace qorsdl
