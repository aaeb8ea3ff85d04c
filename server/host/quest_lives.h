#pragma once

// A quest player's extra lives: ankhs that give one (once per player and
// ankh), a death that spends one, the game over with its penalty when none
// is left, and the keys a leaving player hands on. Host thread only.

#include "server/world/fight.h"

#include <cstdint>
#include <optional>
#include <random>
#include <utility>

namespace qor::server {

class ServerObject;
class World;

void pickUpAnkh(Fight& fight, ServerObject& ankh, ServerObject* other);
void questPlayerDied(Fight& fight, ServerObject& player);
void questDeathPenalty(Fight& fight, ServerObject& player);
void loseRandomArmour(Fight& fight, ServerObject& player);
void revokeRandomSpell(Fight& fight, ServerObject& player);
void passOnKeys(Fight& fight, ServerObject& player);

// Marks a quest marker reached and tells every client to clear it.
void queueClearMarker(World& world, ServerObject& marker);
// MSG_GAUNTLET with a sub-code and a one-byte value (sent as u16) for a player.
void queueGauntletByte(World& world, const ServerObject& player, std::uint8_t subCode, std::uint8_t value);
std::pair<float, float> freeSpotNear(World& world, std::minstd_rand& rng, const ServerObject& object);

} // namespace qor::server
