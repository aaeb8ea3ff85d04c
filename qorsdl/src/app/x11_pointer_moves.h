#pragma once

// Where the X server has the pointer, and how far the devices that move it
// relatively (mice, touchpads) were pushed, read on a connection of our own:
// the two in one reading, so that a step can tell a hand's move from a
// place given to the pointer (a warp from a remote desktop, a script or a
// virtual machine's tools, which no device's raw motion comes with).
// Outside X11, or without the input extension, there is no reading.

#include <array>
#include <optional>

namespace qorsdl {

struct X11PointerReading {
    // The pointer's place relative to the window asked about.
    std::array<float, 2> inWindow{0, 0};
    // The raw counts of devices that move relatively since the last
    // reading (0, 0: none moved).
    std::array<float, 2> relative{0, 0};
};

// The reading for the X window `x11Window` (its number as SDL gives it).
std::optional<X11PointerReading> readX11Pointer(unsigned long x11Window);

} // namespace qorsdl
