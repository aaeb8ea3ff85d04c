#pragma once

// The shipped rules behind AbilitySeams.

#include "server/world/seams/ability_seams.h"

namespace qor::server {

class AbilityRules : public AbilitySeams {
public:
    void abilitiesFrame(Fight& fight) override;
    bool abilityActive(World& world, const ServerObject& unit, std::uint32_t ability) override;
    void cancelAbilities(World& world, ServerObject& unit) override;
    void releaseHarpoon(World& world, ServerObject& holder, bool broken) override;
    void releaseHarpoon(Fight& fight, ServerObject& player, bool withSound) override;
    void resetAbility(World& world, ServerObject& player, int ability) override;
    void startAbility(Fight& fight, ServerObject& unit, std::uint32_t ability) override;
    void fireStaff(Fight& ctx, ServerObject& holder, ServerObject& staff) override;
    void throwWeapon(Fight& ctx, ServerObject& unit, ServerObject& weapon) override;
    void shoot(Fight& ctx, ServerObject& unit, ServerObject& weapon) override;
    std::int32_t activeAbility(World& world, const ServerObject& unit, std::uint32_t ability) override;
    void endAbility(World& world, ServerObject& unit, std::uint32_t ability) override;
    bool abilityAnimationStep(Fight& fight, ServerObject& unit, std::int32_t frames, std::int32_t delay,
                              bool& goesOn) override;
};

} // namespace qor::server
