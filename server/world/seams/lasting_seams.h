#pragma once

// Lasting spells: the per-frame pass, each record's start, frame and end,
// shields and channelling.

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

class LastingSeams {
public:
    virtual ~LastingSeams() = default;

    // The chants of the frame, then the lasting spells' pass (spell_frame.cpp).
    virtual void spellsFrame(Fight& ctx) = 0;
    // The per-frame pass over the world's lasting spells.
    virtual void lastingPass(Fight& fight) = 0;
    // Spells and creatures.
    virtual void endLastingOf(Fight& fight, ServerObject& caster, std::uint32_t spell) = 0;
    // Every lasting spell of a caster (spell 0), or those of one spell.
    virtual void stopLastingSpells(Fight& fight, ServerObject& caster, std::uint32_t spell) = 0;
    virtual bool lastingShield(World&, std::uint32_t targetId, std::uint32_t& remaining) = 0;
    virtual void setLastingShield(World&, std::uint32_t targetId, std::uint32_t remaining) = 0;
    // Lasting spells: each spell's own start (0: it runs), frame (0: it goes
    // on) and end effects.
    virtual int lastingBegin(Fight& fight, DurationSpell& record) = 0;
    virtual int lastingFrame(Fight& fight, DurationSpell& record) = 0;
    virtual void lastingEnd(Fight& fight, DurationSpell& record) = 0;
    // Drains the target's Shield lasting spell; false when it has none.
    virtual bool drainShieldSpell(Fight& fight, ServerObject& target, int amount) = 0;
    virtual bool lastingSpellEnding(World& world, std::uint32_t spellRecordId) = 0;
    // The carried players' lasting spells of a solo game.
    virtual void carryLastingSpells(World& old, World& next, const IdMap& ids) = 0;
    virtual void stopChannelling(Fight& fight, ServerObject& unit) = 0;
};

} // namespace qor::server
