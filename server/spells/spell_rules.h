#pragma once

// The shipped rules behind SpellSeams.

#include "server/world/seams/spell_seams.h"

namespace qor::server {

class SpellRules : public SpellSeams {
public:
    bool aiCastPlan(Fight& fight, ServerObject& creature, int spell, ServerObject& target) override;
    bool aiCastReaction(Fight& fight, ServerObject& creature) override;
    bool aiCastProtection(Fight& fight, ServerObject& creature) override;
    bool aiCastDisabling(Fight& fight, ServerObject& creature, ServerObject& enemy) override;
    bool aiCastOffensive(Fight& fight, ServerObject& creature, ServerObject& enemy) override;
    bool aiCastEscape(Fight& fight, ServerObject& creature) override;
    void aiCastSpell(Fight& fight, ServerObject& creature, bool atLocation) override;
    void aiReleaseSpell(Fight& fight, ServerObject& creature, int spell, ServerObject* target, float x,
                        float y) override;
    bool castSpell(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, std::uint8_t power,
                   float x, float y) override;
    bool castAsEffect(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, std::uint8_t power,
                      float x, float y) override;
    bool glyphSpell(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, ServerObject& source,
                    float x, float y) override;
    bool castByUnit(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, float x, float y,
                    SpellCost* pendingCost) override;
    void removeOwnedObjects(Fight& fight, ServerObject& unit) override;
    void removeMagicWall(World& world, std::int32_t x, std::int32_t y) override;
    void springGlyph(Fight& fight, ServerObject& glyph, ServerObject* target) override;
    void restoreSavedWalls(World& world, ServerObject& player) override;
    void finishChant(Fight& ctx, ServerObject& unit) override;
    void addGesture(Fight& ctx, ServerObject& unit, std::uint8_t gesture) override;
    void castQueued(Fight& ctx, ServerObject& unit, bool newest, ServerObject* target) override;
    void useStaff(Fight& ctx, ServerObject& holder, ServerObject& staff) override;
    std::uint32_t summonManaCost(World& world, std::uint32_t spell) override;
    bool mayControlBomber(World& world, const ServerObject& player) override;
    bool aimingSpell(World& world, const ServerObject& unit) override;
};

} // namespace qor::server
