#pragma once

// The live key bindings fed from the events: keys and mouse buttons down
// and up, wheel steps, and focus loss. Gives the controls that fired.

#include <SDL3/SDL.h>

#include <string>
#include <vector>

namespace qorsdl {

struct Process;

std::vector<std::string> bindingsEvent(Process& process, const SDL_Event& event);

} // namespace qorsdl
