#pragma once

// The map's objects that come back in network games: weapons, armour,
// wands, other items and monsters placed by the map, recorded while the map
// loads and worked once a frame. Quests and solo maps have none.

#include "server/world/fight.h"

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;

inline constexpr std::uint32_t kRespawnDelay = 900; // frames

void addRespawnEntry(World& world, const ServerObject& object);
// Drops the last entry of the object, keeping the others in order.
void removeRespawnEntry(World& world, std::uint32_t objectId);
void respawnFrame(Fight& fight);

} // namespace qor::server
