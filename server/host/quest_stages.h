#pragma once

// The quest's stages: who takes part, the tallies each player gathers in a
// stage, what the host does when a stage's map has been loaded (the map
// variant, the generators, the one exit kept, the bosses, the loot) and the
// difficulty that follows the stage and the number of players. Host thread
// only.

#include "server/world/fight.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class ServerObject;
class World;

// Player units not being destroyed, in id order.
std::vector<ServerObject*> livePlayers(World& world);
// Player units with player data, not being destroyed, whose quest state is 1.
std::uint32_t questPlayerCount(World& world);
// Room for one more: at most five players (not being destroyed or removed) take part.
bool questHasRoom(World& world);
// Whether a unit takes part: player data, not being destroyed, quest state 1.
bool takesPart(const ServerObject& unit);

void resetQuestTallies(World& world, ServerObject& player);
void addQuestKill(ServerObject& player);
void addQuestSecret(ServerObject& player);
void addQuestExit(ServerObject& player);

// The world's stage, which the loot and the generators read too.
void setQuestStage(World& world, std::uint32_t stage);
// The stage a warp gate leads to: the next multiple of five up to 20.
std::uint32_t warpTargetStage(std::uint32_t stage);
// The type's last "HEALTH" line as a base-10 integer, 0 when missing.
std::int32_t typeHealth(const qor::things::ThingDb* things, const ServerObject& object);
// A scaled health as the u16 it is kept in: at least 1, at most 65535 (NaN gives 1).
std::uint16_t saturatedHealth(double value);
// A generator's most-alive count doubled at a hard-core stage, at most 255.
std::uint8_t doubledMostAlive(std::uint8_t count);

void startQuestStage(Fight& fight, std::string_view mapName);
std::vector<std::uint32_t> setUpQuestMap(Fight& fight, std::int32_t variant);
std::uint32_t spawnQuestBoss(Fight& fight, bool dodariz, float x, float y);

void updateQuestDifficulty(World& world);
void applyQuestDifficulty(World& world, const qor::things::ThingDb* things, std::span<const std::uint32_t> excluded);
void questDifficultyTick(Fight& fight);

} // namespace qor::server
