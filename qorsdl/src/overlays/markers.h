#pragma once

// The markers painted after the world from what the live sprites queued this
// frame: the team's name over items of a team's material, and the health
// changes rising over the things they happened to.

#include "qorsdl/src/live/live_scene.h"

namespace qorsdl {

// The name of the first team whose colour code the item's team material
// names, in green over each queued item; needs fonts, the name-plate switch
// and game flag 0x80.
void drawTeamItemNames(const Camera& camera, const LiveScene& scene, bool namePlates);

// Each recent health change of a thing drawn this frame, rising 2 units a
// frame for 31 frames over a black outline: gains green, the local player's
// losses red, anyone else's yellow.
void drawDamageNumbers(const Camera& camera, const LiveScene& scene);
// The colour of a change of `delta` (red in the low byte).
std::uint32_t damageColour(std::int32_t delta, bool localPlayer);

} // namespace qorsdl
