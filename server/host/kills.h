#pragma once

// Kills and deaths per mode (deathmatch, King of the Realm, elimination),
// elimination's lives and late joiners, and sudden death at the end of an
// elimination round. Host thread only.

#include "server/world/fight.h"

#include <cstdint>
#include <vector>

namespace qor::server {

class ServerObject;
class World;

void scoreKill(Fight& fight, ServerObject& victim, ServerObject* killer, ServerObject* assistant);
void addDeath(Fight& fight, ServerObject& player);
bool outOfLives(const World& world, const ServerObject& player);
bool lateJoinAllowed(World& world, std::uint32_t frame);
void markLateJoiners(Fight& fight);
void eliminationFrame(Fight& fight);
void checkSuddenDeath(Fight& fight);
void startSuddenDeath(Fight& fight);
void suddenDeathDrain(Fight& fight, ServerObject& player);
void resetSuddenDeath(Fight& fight);
void checkLastSide(Fight& fight);
// MSG_INFORM 14, the death announcement: killer, assistant and victim ids
// (0 for none), what killed it and how.
std::vector<std::uint8_t> killMessage(std::uint16_t killer, std::uint16_t assistant, std::uint16_t victim,
                                      std::uint16_t kind, std::uint8_t byKind);
// Whether a player carries a crown.
bool isKing(World& world, const ServerObject& player);

} // namespace qor::server
