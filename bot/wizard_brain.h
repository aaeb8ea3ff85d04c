#pragma once

// The wizard: death ray, fireballs and missiles; slow, confuse, fumble, pull
// and push; shield and haste; it teleports out of trouble and toward far
// goals, and drains mana from obelisks with a spell.

#include "bot/caster_brain.h"

namespace qor::bot {

class WizardBrain : public CasterBrain {
public:
    WizardBrain(std::uint32_t seed, const BrainSettings& settings, std::uint8_t style);

    bool travel(const WorldView& view, BotBody& body, float x, float y, float stop) override;
    bool canDrain(const WorldView& view, const ObeliskSpot& source) override;
    bool drainAt(const WorldView& view, BotBody& body, const ObeliskSpot& source, float distance) override;

    const std::array<std::uint32_t, 15>& spellSets() const override;
    std::uint32_t attackSpell(const WorldView& view, const SeenUnit& target, float distance) override;
    std::uint32_t controlSpell(const WorldView& view, const SeenUnit& target, float distance) override;
    std::optional<SpellChoice> rescueSpell(const WorldView& view, const SeenUnit* target) override;
    std::uint32_t buffSpell(const WorldView& view) override;
    float lowHealthShare() const override { return 0.35f; }

private:
    std::optional<Point> safeSpot(const WorldView& view, const SeenUnit& target) const;
    bool teleportTo(const WorldView& view, BotBody& body, Point at);

    std::uint32_t travelFrame_ = 0;
    std::uint32_t lastTravelCheck_ = 0;
    std::uint32_t lastDrainFrame_ = 0;
};

} // namespace qor::bot
