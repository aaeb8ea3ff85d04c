#pragma once

// The per-frame life of a player's unit on the host: regeneration, hurt
// sounds, the step of its action state, its input, walking, running and
// jumping, and the motion the sub-steps expect of it.

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;
struct PlayerAnimationTable;
struct PlayerAnimationTiming;

// Whether a player unit may move now: not frozen or held, not trading in a
// quest, not shooting a crossbow.
bool playerCanMove(const ServerObject& unit, World& world);

// The summed weight of what a unit carries (ids naming nothing count 0).
std::uint32_t carriedWeight(const ServerObject& unit, const World& world);

// The displacement a player unit is expected to make over the coming frame,
// when it can be told.
struct PlayerMotion {
    bool known = false;
    float dx = 0, dy = 0;
};

// Turns a confused unit's facing by its 40-frame wobble.
void confusedWobble(ServerObject& unit, std::uint32_t now);

} // namespace qor::server
