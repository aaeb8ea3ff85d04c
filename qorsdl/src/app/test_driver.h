#pragma once

// Scripted input for a live game, so that a run can be watched doing what a
// player does: once armed (--spawn, --chat-test and the other test
// switches), the timed entries of --mouse-script and the line of
// --chat-test are pushed as SDL events, counted from the first frame in the
// game, and reach the program's routing as real input does.

#include <SDL3/SDL.h>

#include <cstdint>

namespace qorsdl {

class App;

// Once a frame with a live client.
void runGameTests(App& app);

// SDL events as a keyboard or a mouse makes them: a key down or up (its
// scancode from SDL when none is given), a pointer move (kind 0), a left
// (kinds 1, 2) or right (3, 4) button down (odd) or up (even).
SDL_Event keyEvent(SDL_Keycode key, SDL_Scancode scancode, bool down);
SDL_Event mouseEvent(std::uint32_t kind, float x, float y);

} // namespace qorsdl
