#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace qorsdl {

// One object's momentary state, filled by the caller each frame.
struct AnimState {
    std::uint8_t facing = 0;   // 8-way facing code 0..8 (4 is not a direction)
    std::uint8_t state = 0;    // monster or player animation state
    std::uint32_t variant = 0; // picks a static image or a slave animation's frame
    std::uint16_t phase = 0;   // keeps like objects out of step
    double now = 0;            // game frames, 30 a second
    double start = 0;          // when the current one-shot or fading animation began
    bool animating = false;
    std::int32_t flags = 0;
};

// The frame number of an animation of `count` frames (below count; 0 for an
// empty one) by its kind and rate at the state's clock.
std::size_t animFrameIndex(std::uint8_t kind, std::size_t count, std::uint8_t rate, const AnimState& state);
std::size_t partFrameIndex(std::uint8_t kind, std::size_t count, std::uint8_t rate, const AnimState& state);
// The direction slot (0..7) of a facing code: 0..3 as they are, 5..8 one
// lower, 4 and anything above 8 slot 6.
int facingSlot(std::uint8_t facing);
// The (x, y) offset about 32 pixels long of 32-direction entry index mod 32,
// entry 0 pointing up-left.
std::pair<int, int> facingOffset(std::size_t index);

} // namespace qorsdl
