#pragma once

// The end of a quest stage: players leaving through the exit (with the
// countdown that hurries the others along), warp gates that jump ahead,
// soul gates, late joiners, a player leaving the game, and the messages
// with which each stage begins. Host thread only.

#include "server/world/fight.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::server {

class ServerObject;
class World;

bool allExited(World& world);
bool allMayWarp(World& world);

// MSG_INFORM sub-code 15: a string-table key for one player (its id) or all (0).
void queueInformText(World& world, std::uint32_t recipient, std::string_view key);

void playerEntersExit(Fight& fight, ServerObject& exit, ServerObject& player);
void startExitCountdown(Fight& fight);
void questTimeUp(Fight& fight);
void questPlayerLeft(Fight& fight);
void questPlayerLeaving(Fight& fight, ServerObject& player);
void questFrame(Fight& fight);
void setWarpGates(Fight& fight, bool on);
void returnFromWarp(Fight& fight, ServerObject& player);
void soulGateCollide(Fight& fight, ServerObject& gate, ServerObject* other);
std::optional<std::pair<float, float>> soulGateRespawnPoint(Fight& fight, ServerObject& player);
void joinQuest(Fight& fight, ServerObject& player);
// A watcher who takes part, into play beside where the party arrives (the
// soul gate touched last, else the start) at a clear point away from
// whoever stands there. False, with him still watching, while his client
// is not yet in the game or he waits at an exit or a warp gate.
bool bringLateJoinerIn(Fight& fight, ServerObject& player);
void announceQuestStage(Fight& fight);

void clearSlotCaches(World& world, std::uint8_t slot);
void expireVacatedSlots(Fight& fight);

std::vector<std::uint8_t> briefingMessage(World& world, std::uint8_t subCode, bool warped);
std::vector<std::uint8_t> levelWonMessage(World& world, const ServerObject& recipient);
std::uint32_t questScore(World& world, const ServerObject& player);

} // namespace qor::server
