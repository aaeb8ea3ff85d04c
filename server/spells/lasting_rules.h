#pragma once

// The shipped rules behind LastingSeams.

#include "server/world/seams/lasting_seams.h"

namespace qor::server {

class LastingRules : public LastingSeams {
public:
    void spellsFrame(Fight& ctx) override;
    void lastingPass(Fight& fight) override;
    void endLastingOf(Fight& fight, ServerObject& caster, std::uint32_t spell) override;
    void stopLastingSpells(Fight& fight, ServerObject& caster, std::uint32_t spell) override;
    bool lastingShield(World&, std::uint32_t targetId, std::uint32_t& remaining) override;
    void setLastingShield(World&, std::uint32_t targetId, std::uint32_t remaining) override;
    int lastingBegin(Fight& fight, DurationSpell& record) override;
    int lastingFrame(Fight& fight, DurationSpell& record) override;
    void lastingEnd(Fight& fight, DurationSpell& record) override;
    bool drainShieldSpell(Fight& fight, ServerObject& target, int amount) override;
    bool lastingSpellEnding(World& world, std::uint32_t spellRecordId) override;
    void carryLastingSpells(World& old, World& next, const IdMap& ids) override;
    void stopChannelling(Fight& fight, ServerObject& unit) override;
};

} // namespace qor::server
