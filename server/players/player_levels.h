#pragma once

// A player's class numbers (maximum health and mana, strength, speed, mass,
// carry capacity) from the game data by class and level, the warrior's level
// abilities, experience and level-ups, and the gold in the purse.

#include "server/world/fight.h"

#include <cstdint>

namespace qor::things {
class GameData;
}

namespace qor::server {

class ServerObject;
class World;

// Sets the unit's class numbers for its class and level. `scales` gives the
// per-class scale rows; without it every scale is 1. Nothing without a record.
void setPlayerClassNumbers(ServerObject& unit, const qor::things::GameData* gameData, std::uint32_t gameFlags,
                           const World* scales);

// The abilities a warrior's levels 1 to min(levels, 10) bring. Without a world
// only the record changes.
void awardLevelAbilities(World* world, std::uint32_t gameFlags, ServerObject& unit, int levels, bool announce);

// One level more when the experience reaches the next "XPTable" step.
void levelUp(Fight& fight, ServerObject& unit);
// Moves a player's experience part of the way to `target`; the gain.
float catchUpExperience(Fight& fight, ServerObject& unit, float target);
// Experience for the player whose side killed `victim` (solo games).
void killExperience(Fight& fight, ServerObject& victim);

// Takes gold from the purse; a purse holding less is emptied.
void spendGold(ServerObject& unit, std::uint32_t amount);

} // namespace qor::server
