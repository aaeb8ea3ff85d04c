#pragma once

// The conditions that keep an action on a creature's stack alive: the walk
// that tests them once a frame and removes every action whose conditions
// fail, with everything above it.

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;
struct AiStackEntry;
struct Fight;
struct TurnSight;

// Walks the creature's stack from the top and prunes failed actions.
void aiCheckDependencies(Fight& ctx, ServerObject& creature);
// The same walk, its sight tests answered through the turn's kept answer.
void aiCheckDependencies(Fight& ctx, ServerObject& creature, TurnSight& sight);
// The creature or player behind the creature's last attacker (owners
// followed), or null.
ServerObject* attackerOf(World& world, const ServerObject& creature);
// The stamina a blow of an NPC's wielded weapon classes costs.
int staminaCost(std::uint32_t weaponClasses);

// Arguments of a stack entry read as floats and points.
float argumentFloat(const AiStackEntry& entry, bool second);
float argumentX(const AiStackEntry& entry, bool second);
float argumentY(const AiStackEntry& entry, bool second);

} // namespace qor::server
