#pragma once

// The in-game test driver of the command line's test switches: once the game
// is up it arms itself, then plays the input a switch asks for as real input
// (SDL events) and logs what it sees, one line per observation.

#include <SDL3/SDL.h>

#include <cstdint>

namespace qorsdl {

class App;

// The driver's own state over one program run.
struct GameTests {
    // Ticks of the first frame in the game (the test clock); 0 before it.
    std::uint64_t clockStart = 0;
    bool armed = false;
    bool holdPressed = false;
    std::uint64_t lastHoldLog = 0;
};

// A pointer event: kind 0 a move, odd kinds a button press, even ones a
// release; button 1 (left) for kinds below 3, else button 3 (right).
SDL_Event mouseEvent(std::uint32_t kind, float x, float y);

// Once a frame from the game frame; nothing until the client is in the game.
void runGameTests(App& app);

} // namespace qorsdl
