#pragma once

// Health, poison and enchantments, armour weight and the breakable walls.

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

class CombatSeams {
public:
    virtual ~CombatSeams() = default;

    // The per-object frame: poison, enchantments, poison damage.
    virtual void statusEffects(Fight&, ServerObject&) = 0;
    virtual void curePoison(World&, ServerObject&) = 0;
    virtual void clearEnchantments(World&, ServerObject&) = 0;
    // Hits and deaths: what the abilities, spells, items and game host add.
    // The value of an armour piece with its materials; the default is its
    // type's armour value in the modifier table.
    virtual float armourWeight(Fight& ctx, const ServerObject& item) = 0;
    // Walls: the hits on the wall cells of a box near a point (whether any
    // cell was taken).
    // The default runs the breakable-wall rules (walls.cpp).
    virtual bool damageWallsInArea(Fight& ctx, int x0, int y0, int x1, int y1, int amount, float px, float py,
                                   float radius, ServerObject* source) = 0;
};

} // namespace qor::server
