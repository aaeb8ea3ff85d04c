// Keeps a shortcut's modifier held for the frame that reads its key.
#pragma once

#include <SDL3/SDL_events.h>

#include <vector>

namespace qorsdl {

// A key pressed with Ctrl and let go with it between two frames (a quick
// hand, or a tool that types) reaches the interface as the key pressed
// with no modifier: the release of Ctrl came in the same frame, and Ctrl+A
// in a text field typed nothing and selected nothing. Once a modifier is
// let go in the frame a key was pressed, the further key events wait for
// the next frame, in their order.
class ChordKeeper {
public:
    // True when the event waits; false when it is to be fed now.
    bool holds(const SDL_Event& event);
    // At a frame's start: the events that waited, to be fed after the
    // frame read what came before them.
    std::vector<SDL_Event> frameStarted();

private:
    bool keyPressed_ = false; // a key other than a modifier, since the frame began
    std::vector<SDL_Event> waiting_;
};

} // namespace qorsdl
