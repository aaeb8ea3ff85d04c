#pragma once

// Spells: casting by units, creatures, effects and glyphs; chants; magic walls.

#include "server/world/fight.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::map {
class MapFile;
}

namespace qor::server {

class ServerObject;
struct ScriptHandlerSlot;
class World;
class Simulation;
struct ContactEvent;
struct PlayerAnimationTable;
class ScriptHost;
struct MeleeBlow;
struct DurationSpell;
struct SpellCost;
struct WallHit;
// Old object id to new object id, the result of a map change.
using IdMap = std::unordered_map<std::uint32_t, std::uint32_t>;

class SpellSeams {
public:
    virtual ~SpellSeams() = default;

    // Creature spellcasting (creature_casting.cpp), an NPC's food search and
    // weapon attack.
    virtual bool aiCastPlan(Fight& fight, ServerObject& creature, int spell, ServerObject& target) = 0;
    virtual bool aiCastReaction(Fight& fight, ServerObject& creature) = 0;
    virtual bool aiCastProtection(Fight& fight, ServerObject& creature) = 0;
    virtual bool aiCastDisabling(Fight& fight, ServerObject& creature, ServerObject& enemy) = 0;
    virtual bool aiCastOffensive(Fight& fight, ServerObject& creature, ServerObject& enemy) = 0;
    virtual bool aiCastEscape(Fight& fight, ServerObject& creature) = 0;
    virtual void aiCastSpell(Fight& fight, ServerObject& creature, bool atLocation) = 0;
    virtual void aiReleaseSpell(Fight& fight, ServerObject& creature, int spell, ServerObject* target, float x,
                                float y) = 0;
    virtual bool castSpell(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target,
                           std::uint8_t power, float x, float y) = 0;
    // The same cast by a weapon's or armour's effect: no failure sound, and
    // magic missiles home on the given target.
    virtual bool castAsEffect(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target,
                              std::uint8_t power, float x, float y) = 0;
    // Spell requests: a summoning spell's mana for a player (the summon cost
    // table) and whether a player may control one more Bomber.
    virtual std::uint32_t summonManaCost(World&, std::uint32_t /*spell*/) { return 0; }
    virtual bool mayControlBomber(World&, const ServerObject& /*player*/) { return true; }
    // The glyph spells (detonate, cast and trigger a glyph); whether one worked.
    virtual bool glyphSpell(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target,
                            ServerObject& source, float x, float y) = 0;
    // A unit's own cast (the chant, map scripts); `pendingCost`, when given,
    // is the cost paid for it, which Cure Poison on oneself gives back.
    virtual bool castByUnit(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, float x,
                            float y, SpellCost* pendingCost) = 0;
    virtual void removeOwnedObjects(Fight& fight, ServerObject& unit) = 0;
    virtual void removeMagicWall(World& world, std::int32_t x, std::int32_t y) = 0;
    virtual void springGlyph(Fight& fight, ServerObject& glyph, ServerObject* target) = 0;
    virtual void restoreSavedWalls(World& world, ServerObject& player) = 0;
    // Player units: what their update, input and attacks reach in the spells,
    // abilities, game rules and floor (the chant's gestures 0 to 8).
    virtual void finishChant(Fight& ctx, ServerObject& unit) = 0;
    virtual void addGesture(Fight& ctx, ServerObject& unit, std::uint8_t gesture) = 0;
    virtual void castQueued(Fight& ctx, ServerObject& unit, bool newest, ServerObject* target) = 0;
    // Whether the unit aims a Force of Nature it has not yet let go.
    virtual bool aimingSpell(World&, const ServerObject& /*unit*/) { return false; }
    virtual void useStaff(Fight& ctx, ServerObject& holder, ServerObject& staff) = 0;
};

} // namespace qor::server
