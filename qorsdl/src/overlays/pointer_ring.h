#pragma once

// The thin flickering ring on the floor around the thing under the pointer:
// red shades for a creature or player that is not a friend, white and blue
// shades for anything else.

#include "qorsdl/src/map_view/view_interfaces.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <set>

namespace qorsdl {

struct TypeArt;

struct PointerRing {
    float x = 0, y = 0;       // world units
    float radius = 0;         // world units
    std::uint32_t colour = 0; // red in the low byte
    bool shown = false;
};

// A thing of these classes is hostile unless the host made it a friend.
bool hostileThing(std::uint32_t classes, const std::set<std::uint16_t>& friends, std::uint16_t id);
// The ring's radius: the box's mean side or the circle's radius, whole, plus 6.
float ringRadius(const TypeArt& art);
// The ring's colour for the thing `id` in game frame `frame`: the same on
// every client for the same frame, different from frame to frame.
std::uint32_t ringColour(std::uint16_t id, std::uint32_t frame, bool hostile);
// The ring around a thing at (x, y); none for a TRIGGER.
PointerRing ringAround(std::uint16_t id, float x, float y, const TypeArt& art, bool hostile, double frame);
// The segments of a band whose outer edge is `outerPixels` from the centre.
int ringSegments(float outerPixels);
// Three soft bands around the ring's radius, drawn as triangles.
void drawRing(SDL_Renderer* renderer, const Camera& camera, const PointerRing& ring);

} // namespace qorsdl
