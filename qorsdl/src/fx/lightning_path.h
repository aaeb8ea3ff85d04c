#pragma once

// The jagged path of a bolt between two world points, by recursive midpoint
// displacement. The same seed always gives the same path, so a bolt keeps its
// shape for as long as its seed does.

#include "qorsdl/src/fx/lines.h"

#include <cstdint>
#include <vector>

namespace qorsdl {

// Clears `out` and fills it with the path's segments from `start` to `end`,
// each starting where the previous one ended: 8 segments for short bolts up
// to 64 for long ones. Ends that are not finite give no segments.
void lightningPath(std::vector<Segment>& out, std::uint32_t seed, SDL_FPoint start, SDL_FPoint end);

} // namespace qorsdl
