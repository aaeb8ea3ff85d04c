#pragma once

// The live key bindings fed from the events: keys and mouse buttons down
// and up, wheel steps, and focus loss. Gives the controls that fired.

#include <SDL3/SDL.h>

#include <string>
#include <vector>

namespace qorsdl {

struct Process;

std::vector<std::string> bindingsEvent(Process& process, const SDL_Event& event);

// A key or button let go is let go whatever screen takes its event: a
// release that a window, a cinematic or a map change swallowed left the
// control held (a player who walked into a gate kept walking at the pointer
// into every level after it). Called before the event goes anywhere.
void releaseHeldInput(Process& process, const SDL_Event& event);

} // namespace qorsdl
