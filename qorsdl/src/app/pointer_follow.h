#pragma once
// The drawn pointer and the system's pointer kept together while the mouse
// is relative. Relative motion moves the drawn pointer at the game's speed;
// the system's pointer is then put under it, so the two never drift apart.
// A move of the system's pointer that the frame's relative motion does not
// explain (remote desktops, tablets and virtual machines move it to absolute
// positions) is taken as the drawn pointer's new place. So is every move of a
// pointer device that places the pointer rather than pushing it: the
// synthetic device through which remote desktops and automation tools move
// it reports its jumps as relative motion a hand move can't be told from.
#include <array>
#include <optional>
#include <string_view>

namespace qorsdl {

struct PointerFollow {
    // Where the system's pointer was left at the last step (window points).
    std::optional<std::array<float, 2>> lastSystem;
    // The relative motion since the last step, as the events gave it (at
    // the game's speed).
    std::array<float, 2> motion{0, 0};
    bool moved = false;
    // Some of that motion came from a device that places the pointer.
    bool placed = false;
};

enum class PointerStep {
    none,
    // The drawn pointer goes to the system's.
    adoptSystem,
    // The system's pointer goes under the drawn one.
    moveSystem,
};

// One step a frame: the system's and the drawn pointer's places in the
// window and the speed factor the relative motion was scaled by.
// Whether a pointer device of this name places the pointer where it is told
// (the X server's test device, which remote desktops and automation use).
bool placesPointer(std::string_view deviceName);

PointerStep pointerStep(PointerFollow& follow, std::array<float, 2> system, std::array<float, 2> drawn, float speed);

} // namespace qorsdl
