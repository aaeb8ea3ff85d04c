#pragma once

// Creature minds: the AI frame, food, NPC weapon attacks, bomber glyphs.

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

class CreatureSeams {
public:
    virtual ~CreatureSeams() = default;

    // A bomber placed by a map without a glyph gets one carrying its spells.
    virtual void giveBomberGlyph(World& world, ServerObject& bomber) = 0;
    virtual void aiUpdate(Fight&, ServerObject&) = 0;
    virtual void burnAway(Fight&, ServerObject& /*zombie*/) {}
    virtual ServerObject* findFood(World& world, ServerObject& creature, float range) = 0;
    virtual bool npcWeaponAttack(Fight& fight, ServerObject& npc) = 0;
    virtual void aiStart(Fight&, ServerObject& /*creature*/) {}
    virtual bool incomingMissile(World&, const ServerObject& /*unit*/) { return false; }
};

} // namespace qor::server
