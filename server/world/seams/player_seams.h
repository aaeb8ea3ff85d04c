#pragma once

// Player units: their frame, levels, kills, respawn and start, the camper alarm.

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

class PlayerSeams {
public:
    virtual ~PlayerSeams() = default;

    virtual void camperAlarm(World& world, std::uint32_t& camperCheckFrame) = 0;
    // The objects pass.
    virtual void updatePlayer(Fight& ctx, ServerObject& unit, const PlayerAnimationTable& table) = 0;
    // Experience for the player whose side killed the object.
    virtual void creditKill(Fight& fight, ServerObject& victim) = 0;
    // Unscaled class numbers and the record-only level abilities of a reset.
    virtual void setPlayerClassNumbers(World& world, ServerObject& unit, std::uint32_t gameFlags) = 0;
    virtual void awardLevelAbilities(std::uint32_t gameFlags, ServerObject& unit, int level) = 0;
    virtual void resetCamper(World& world, ServerObject& unit, std::uint32_t frame) = 0;
    // A spell granted to a player (by award, reward or book); whether it was.
    virtual bool grantSpell(World&, ServerObject& /*player*/, std::uint32_t /*spell*/, std::uint32_t /*levelStep*/,
                            bool /*firstAward*/, std::uint32_t /*fixedLevel*/) {
        return false;
    }
    // The start point the rules pick for a player; the default keeps its place.
    virtual void playerStart(Fight& ctx, ServerObject& player, float& x, float& y) = 0;
    virtual bool predictPlayerMotion(World& world, const ServerObject& player, float& dx, float& dy) = 0;
    // A player's blow; the default is World::meleeHit.
    virtual bool meleeHit(Fight& ctx, ServerObject& attacker, const MeleeBlow& blow) = 0;
    virtual void respawnPlayer(Fight& ctx, ServerObject& player) = 0;
    // A hammer's screen shake; the default is World::jiggle.
    virtual void jiggle(World& world, std::int32_t strength, float x, float y) = 0;
    // The material flags of the floor tile under a point, -1 without a tile
    // or a tile table; the default reads the world's floor.
    virtual std::int64_t floorMaterial(World& world, float x, float y) = 0;
};

} // namespace qor::server
