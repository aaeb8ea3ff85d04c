#pragma once

// The in-game test driver of the command line's test switches, so that a run
// can be watched doing what a player does: once the game is up it arms itself
// (--spawn, --chat-test and the other test switches), then plays the input a
// switch asks for as real input (SDL events, counted from the first frame in
// the game, reaching the program's routing as real input does) and logs what
// it sees, one line per observation.

#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qorsdl {

struct LiveGame;

// The driver's own state over one program run.
struct GameTests {
    // Ticks of the first frame in the game (the test clock); 0 before it.
    std::uint64_t clockStart = 0;
    bool armed = false;
    bool holdPressed = false;
    std::uint64_t lastHoldLog = 0;
    // The line of the chat test, kept while the text event pointing at it waits.
    std::string chatText;
    // The pickup test's object and when it was clicked (ticks, 0 before).
    std::optional<std::uint16_t> pickupTarget;
    std::uint64_t pickupClickAt = 0;
};

// SDL events as a keyboard or a mouse makes them: a key down or up (its
// scancode from SDL when none is given), a pointer move (kind 0), a left
// (kinds 1, 2) or right (3, 4) button down (odd) or up (even).
SDL_Event keyEvent(SDL_Keycode key, SDL_Scancode scancode, bool down);
SDL_Event mouseEvent(std::uint32_t kind, float x, float y);

// Once a frame from the game frame; nothing until the client is in the game.
void runGameTests(LiveGame& game);

} // namespace qorsdl
