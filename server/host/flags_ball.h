#pragma once

// Capture the flag and flag ball: the flags' and the ball's statuses and
// their messages, the flags' touches, drops and returns, the ball's
// carrying, throws, goals and resets. Host thread only.

#include "server/world/fight.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qor::server {

class ServerObject;
class World;

inline constexpr std::uint32_t kFlagReturnDelay = 900; // frames a dropped flag lies
inline constexpr std::uint32_t kBallIdleReset = 600;   // frames an untouched ball waits
inline constexpr std::uint32_t kRefusalRepeat = 45;    // frames between refusal texts
inline constexpr int kBallKnockDamage = 30;
// The thing database marks the spells that end when their holder takes a
// flag or the ball with this bit of the spell record's flags.
inline constexpr std::uint32_t kSpellEndsOnCarry = 0x80000000u;

// MSG_INFORM: the sub-code, then each value as 32 bits; queued for every client.
void informValues(World& world, std::uint8_t sub, std::initializer_list<std::uint32_t> values);

void sendFlagStatus(World& world, std::uint8_t team, std::uint8_t state, std::uint8_t colour, std::uint16_t holder);
std::vector<std::uint8_t> flagStatusMessage(const World& world, std::uint8_t team);
void sendBallStatus(World& world, std::uint8_t state, std::uint16_t holder);
std::vector<std::uint8_t> ballStatusMessage(const World& world);

void placeAtHome(Fight& fight, ServerObject& object, float x, float y);
void flagUpdate(Fight& fight, ServerObject& flag);
void flagCollide(Fight& fight, ServerObject& flag, ServerObject* other);
void flagDropped(Fight& fight, ServerObject& dropper, ServerObject& flag);
void endCarryEnchantments(Fight& fight, ServerObject& player);

ServerObject* ballOf(World& world, const ServerObject& player);
ServerObject* randomBallStart(Fight& fight);
bool resetBall(Fight& fight, ServerObject* old);
void ballUpdate(Fight& fight, ServerObject& ball);
void ballCollide(Fight& fight, ServerObject& ball, ServerObject* other);
void setBallHolder(Fight& fight, ServerObject& ball, ServerObject* toucher);
bool throwBall(Fight& fight, ServerObject& player);
void knockBallLoose(Fight& fight, ServerObject* attacker, ServerObject& victim, int damage);
void homeBaseCollide(Fight& fight, ServerObject& goal, ServerObject* other);
void flagGoal(Fight& fight, ServerObject& flag, ServerObject& other);
void prepareMapChange(Fight& fight);
// The ball a player holds let go where it is (status loose).
void releaseBall(Fight& fight, ServerObject& player);
// The flags a player holds, and with `crowns` the crowns it wears, dropped:
// where it stands with `whereItStands`, else at a clear point near it.
void dropCarriedFlags(Fight& fight, ServerObject& player, bool crowns, bool whereItStands);

// The ball record's fields.
struct BallRecord {
    std::uint32_t holder = 0;
    std::uint8_t team = 0;
    std::uint32_t touchFrame = 0;
    std::uint32_t possessionStart = 0;
    std::uint32_t possessionDuration = 0;
    float resetSpeed = 0;
};
BallRecord ballRecord(const ServerObject& ball);
void storeBallRecord(ServerObject& ball, const BallRecord& record);

} // namespace qor::server
