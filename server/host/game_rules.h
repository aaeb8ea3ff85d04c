#pragma once

// The rules the classic team modes share: scores and deaths, the game timer
// and its limit, the score limit, the winner and its message, and the reset
// of a game that has lost its opponents. Host thread only.

#include "server/world/fight.h"

#include <cstdint>
#include <vector>

namespace qor::server {

class ServerObject;
class World;

// 0 deathmatch, 1 elimination, 2 capture the flag, 3 King of the Realm,
// 4 flag ball, 5 quest: by the world's mode bits.
std::uint32_t modeIndex(std::uint32_t flags);
std::uint32_t timeLimit(const World& world);
std::uint32_t scoreLimit(const World& world);

void addPlayerScore(ServerObject& player, std::int32_t amount);
void reportLessons(World& world, const ServerObject& player);
std::vector<std::uint8_t> timerStatusMessage(const World& world, std::uint32_t frame);
void sendTimerStatus(World& world, std::uint8_t state, std::uint32_t frame);
void startTimer(World& world, std::uint32_t frame);
void maybeStartTimer(World& world, std::uint32_t frame);
void sendWinner(World& world, std::uint8_t opcode, std::uint16_t code, std::uint8_t how, std::uint32_t frame);

bool severalSidesInPlay(World& world);
std::uint32_t sidesInPlay(World& world);

void checkScoreLimit(Fight& fight);
void endGameByScore(Fight& fight);
void timerFrame(Fight& fight);
void resetRound(Fight& fight);

inline constexpr std::uint8_t kDeathmatchWinner = 0x58;
inline constexpr std::uint8_t kDeathmatchTeamWinner = 0x59;
inline constexpr std::uint8_t kFlagBallWinner = 0x56;
inline constexpr std::uint8_t kFlagWinner = 0x57;

} // namespace qor::server
