#pragma once

// The resets of a player's record: a fresh record when a player is admitted
// or starts anew, the readying for play at a respawn or a new map, and the
// per-player step of a map change.

#include "server/world/fight.h"

#include <cstdint>

namespace qor::server {

class ServerObject;
class World;

void resetPlayerRecord(World& world, ServerObject& unit, std::uint8_t characterClass, std::uint32_t gameFlags,
                       std::int8_t level);
void readyPlayer(Fight& fight, ServerObject& unit, bool heal, bool keepKit);
void playerEntersMap(Fight& fight, ServerObject& unit, bool keepKit);

} // namespace qor::server
