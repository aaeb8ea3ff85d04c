#pragma once

// "Lock to 30 FPS" (smoothing 3): the game is drawn once for each new game
// frame of the client, the host's thirty a second, and at least every 50 ms;
// a call between them draws nothing and rests a millisecond, so that the
// program neither spins nor draws the same frame twice.

#include <cstdint>

namespace qorsdl {

struct Lock30 {
    // The client's game frame last drawn, and the ticks (ms) of that draw.
    std::uint32_t frame = 0;
    std::uint64_t drawnAt = 0;

    // Whether the call at `nowMs` draws, with the client at game frame
    // `clientFrame`; a drawing call notes the frame and the time.
    bool draws(std::uint32_t clientFrame, std::uint64_t nowMs);
};

} // namespace qorsdl
