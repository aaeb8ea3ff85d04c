#pragma once

// The map's decals: pictures of the mod's assets laid on the floor, kept by
// the mode and told to the players' UIs of level 7 and above.

#include "modes/server/scripted_mode_impl.h"

#include <cstdint>
#include <vector>

namespace qor::modes::script {

// A Decal message (kind 14) of the decal, clamped on the way out: size
// 4-1024, spin -720..720, a non-zero period 100-60000, flags bits 0 and 1.
std::vector<std::uint8_t> makeDecalMessage(const Decal& decal);

// qor.decal(asset, x, y, opts?), qor.removeDecal(id), qor.clearDecals().
int qorDecal(lua_State* L);
int qorRemoveDecal(lua_State* L);
int qorClearDecals(lua_State* L);

} // namespace qor::modes::script
