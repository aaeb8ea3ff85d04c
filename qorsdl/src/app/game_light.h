#pragma once

// The light of a live game's picture: the application's light grid, built
// once a frame from the client's world, the map and the effects, and handed
// to the map view and the effects through the map view's light interface.

#include "qorsdl/src/map_view/grid_lighting.h"

#include <cstdint>
#include <set>

namespace qorsdl {

struct LiveGame;

// The frame's light while the light switch is on and a map is shown, in a
// live game or alone: the grid is made on first use (with the per-pixel resources the
// settings hand out) and rebuilt for the camera at game time `time`. Null
// otherwise. `liveExtents` are the map's objects the client shows live this
// frame (their own lights are the live objects'), null for none.
LightGrid* buildFrameLight(LiveGame& game, const Camera& camera, double time,
                           const std::set<std::uint32_t>* liveExtents);
// Points the live scene at a map shown without a game (no world, the
// program's clock), for its lights and its sound loops.
void watchMapAlone(LiveGame& game, const Camera& camera);

} // namespace qorsdl
