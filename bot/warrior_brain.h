#pragma once

// The warrior's brain: melee at its weapon's reach, a dodge when a strike or
// a charge comes, the berserker charge, harpoon and war cry, swings aimed one
// decision before they land, circling while the swing is not ready, and
// blocking missiles with a shield or a great sword.

#include "bot/player_brain.h"

#include <cstdint>

namespace qor::bot {

class WarriorBrain : public PlayerBrain {
public:
    WarriorBrain(std::uint32_t seed, const BrainSettings& settings);

    void updateRange(const WorldView& view) override;
    bool block(const WorldView& view, BotBody& body) override;
    void fight(const WorldView& view, BotBody& body, const SeenUnit& target) override;
    bool wantsGear(const WorldView& view) override;
    bool equipBest(const WorldView& view, BotBody& body) override;

    float engagementRange() const { return engagementRange_; }

private:
    bool useAbilities(const WorldView& view, BotBody& body, const SeenUnit& target, float distance, bool lineClear);
    void attack(const WorldView& view, BotBody& body, const SeenUnit& target, float distance);
    void keepDodging(const WorldView& view, BotBody& body);

    std::uint32_t chargeAimStep_ = 0;
    std::uint32_t lastAbilityFrame_ = 0;
    std::uint32_t lastAbilityCheck_ = 0;
    std::uint32_t lastSwing_ = 0;
    std::uint32_t swingAimStep_ = 0;
    std::uint8_t swingDir_ = 0;
    std::uint8_t swingError_ = 0; // the aim's error from the target's direction
    std::int32_t strafeSide_ = 1;
    std::uint32_t strafeUntil_ = 0;
    std::uint32_t dodgeUntil_ = 0;
    std::uint8_t dodgeDir_ = 0;
    bool threatSeen_ = false;
    std::uint32_t blockUntil_ = 0;
    std::uint16_t blockedMissile_ = 0;
};

} // namespace qor::bot
