#pragma once

// Sounds and effects the world sends its clients: recorded in the world by
// default (world_sounds.cpp), chosen per client by the game host.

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

class SoundSeams {
public:
    virtual ~SoundSeams() = default;

    // Sounds: the world's own recording by default (world_sounds.cpp).
    virtual void playSound(World&, const ServerObject& source, std::uint32_t sound) = 0;
    // A point effect message at an object for every client.
    virtual void pointEffect(World&, std::uint8_t /*code*/, const ServerObject&) {}
    virtual void playCreatureSound(World&, ServerObject& creature, int slot) = 0;
    // A hit's sound, by the target's damage sound and the materials; then a
    // blow on a wall of a kind (its index among the thing database's wall
    // kinds): one that wears a breakable wall, one on a wall that does not
    // break.
    virtual void hitSound(Fight&, ServerObject& /*target*/, ServerObject* /*source*/, ServerObject* /*weapon*/,
                          int /*type*/) {}
    virtual void wallHitSound(World&, const ServerObject& /*source*/, std::uint32_t /*kind*/) {}
    virtual void wallImpactEffect(World&, const ServerObject& /*source*/, std::uint32_t /*kind*/) {}
    virtual void playSoundAt(World&, std::string_view name, float x, float y) = 0;
    virtual void dropSound(World&, ServerObject& item, bool weapon) = 0;
    virtual void playSoundNamed(World&, const ServerObject& source, std::string_view name) = 0;
    virtual void shakeScreens(World&, float /*x*/, float /*y*/, int /*strength*/) {}
};

} // namespace qor::server
