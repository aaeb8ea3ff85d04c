#pragma once

// The live key bindings fed from the events: keys and mouse buttons down
// and up, wheel steps, and focus loss. Gives the controls that fired.

#include <SDL3/SDL.h>

#include <string>
#include <vector>

namespace qorsdl {

class App;

std::vector<std::string> bindingsEvent(App& app, const SDL_Event& event);

} // namespace qorsdl
