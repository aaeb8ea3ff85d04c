#pragma once

// The parts of the front end that later work brings: the movie player and
// the legal screen. This build has none of them; start-up leaves their
// members empty and the start sequence goes on without them. The interfaces
// are the little that the application asks of each.

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <string>

namespace qorsdl {

class MoviePlayer {
public:
    virtual ~MoviePlayer() = default;
    // Whether a movie of that name can be played.
    virtual bool canPlay(const std::string& name) const = 0;
    // Plays the movie; `then` runs when it is over (at once when it can't play).
    virtual void play(const std::string& name, int skipFlag, std::function<void()> then) = 0;
    virtual bool playing() const = 0;
    // Moves the movie on to the time; runs `then` when it ends.
    virtual void advance(std::uint64_t ticks) = 0;
    virtual void draw(SDL_Renderer* renderer, int width, int height) = 0;
    virtual bool handleEvent(const SDL_Event& event) = 0;
};

class LegalScreen {
public:
    virtual ~LegalScreen() = default;
    virtual bool handleEvent(const SDL_Event& event) = 0;
};

} // namespace qorsdl
