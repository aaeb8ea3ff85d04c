#pragma once

// The warriors' five abilities (Berserker Charge, War Cry, Harpoon, Tread
// Lightly, Eye of the Wolf): the world's list of running abilities, the
// recharge counters in each player's record, the requests with their
// refusals, what each ability does at its start and on its frames, and the
// harpoon letting go. Other classes use abilities only when the game mode
// marked their record (`allClasses`). Everything runs on the host thread.

#include "server/world/spell_records.h"

#include <cstdint>
#include <utility>

namespace qor::server {

class ServerObject;
class World;
struct Fight;
struct PlayerData;

namespace ability {
enum : std::uint32_t {
    BerserkerCharge = 1,
    WarCry = 2,
    Harpoon = 3,
    TreadLightly = 4,
    EyeOfTheWolf = 5,
};
}

// Reasons of a refused request (MSG_INFORM sub-message 2).
namespace ability_refusal {
enum : std::uint8_t {
    Busy = 2,
    Unknown = 3,
    CarriesFlag = 5,
    CannotAct = 6,
    Overburdened = 7,
};
}

// A warrior, or a player whose record the mode gave abilities.
bool usesAbilities(const ServerObject& player);
// The player's level of an ability (0: not known).
std::uint8_t abilityLevel(const PlayerData& player, std::uint32_t ability);

bool abilityActive(const World& world, const ServerObject& player, std::uint32_t ability);
std::int32_t activeAbility(const World& world, const ServerObject& player, std::uint32_t ability);
bool abilityKnown(const World& world, const PlayerData& player, std::uint32_t ability);

// A player's request; refusals are told to its client, never thrown.
void startAbility(Fight& fight, ServerObject& player, std::uint32_t ability);
void abilityEffect(Fight& fight, ServerObject& player, std::uint32_t ability);
// One frame of the War Cry or Berserker Charge animation; `previousStep` is
// the animation step shown before this frame. The result: whether an ability
// drove the frame, and whether its animation has more frames.
std::pair<bool, bool> abilityStep(Fight& fight, ServerObject& player, std::uint32_t previousStep, std::int32_t frames,
                                  std::int32_t rate);
// Once per world step: recharges count down, running abilities end by time.
void abilityTick(Fight& fight);

void endAbility(World& world, ServerObject& player, std::uint32_t ability);
void cancelAbilities(World& world, ServerObject& player);
void resetAbility(World& world, ServerObject& player, std::uint32_t ability);
void releaseHarpoon(World& world, ServerObject& player, bool withSound);

} // namespace qor::server
