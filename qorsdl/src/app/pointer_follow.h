#pragma once
// The drawn pointer outside the 3D view's mouse look: the system's pointer,
// so that every absolute move (remote desktops, tablets, virtual machines
// and automation tools place the pointer) shows where it was aimed. A device
// that moves the pointer relatively (a mouse) keeps the game's speed: its
// raw motion is scaled and the system's pointer is put at the scaled place.
#include <array>
#include <optional>
#include <string_view>

namespace qorsdl {

struct PointerFollow {
    // Where the drawn pointer was left at the last step (window points,
    // with the fraction the scaled motion gave it).
    std::optional<std::array<float, 2>> left;
};

struct PointerPlace {
    // The drawn pointer's place (window points).
    std::array<float, 2> at{0, 0};
    // The system's pointer is to be put there.
    bool warp = false;
};

// Whether a pointer device of this name places the pointer where it is told
// (the X server's test device, which remote desktops and automation use).
bool placesPointer(std::string_view deviceName);

// One step a frame: the system's pointer's place in the window; the raw
// counts that devices moving relatively gave since the last step (none:
// none moved, or none can be read here); the speed factor (window points a
// count); whether the system's own acceleration is kept (the system's move
// is scaled, not the raw counts); the window's size.
PointerPlace pointerStep(PointerFollow& follow, std::array<float, 2> system,
                         std::optional<std::array<float, 2>> relative, float speed, bool systemAcceleration,
                         std::array<float, 2> window);

} // namespace qorsdl
