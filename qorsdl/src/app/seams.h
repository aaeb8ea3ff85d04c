#pragma once

// The part of the front end that later work brings: the legal screen. This
// build has none; start-up leaves its member empty and the start sequence
// goes on without it. The interface is the little that the application asks.

#include <SDL3/SDL.h>

namespace qorsdl {

class LegalScreen {
public:
    virtual ~LegalScreen() = default;
    virtual bool handleEvent(const SDL_Event& event) = 0;
};

} // namespace qorsdl
