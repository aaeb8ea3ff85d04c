#pragma once

// The map script: the handlers the world fires and the script host a new
// world runs.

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

class ScriptSeams {
public:
    virtual ~ScriptSeams() = default;

    // Object records and creature buffs (object_sections.h, buff_restore.h):
    // whether the map script has a function of exactly that name; a spell
    // cast as an effect (whether it worked); the remaining value of the
    // first running Shield spell on a target, and setting it; whether the
    // local player's minimap knows the obelisk of an extent (bit 0x8000 set).
    virtual bool scriptHasFunction(World&, std::string_view /*name*/) { return false; }
    // The default hands it to the world's map script host, when there is one.
    virtual void runScriptHandler(Fight& ctx, ScriptHandlerSlot& slot, std::uint32_t caller, std::uint32_t self) = 0;
    // Creature AI: a polygon's enter handler (1-based index; the monster or
    // the player one), a creature picking up and using an item.
    virtual void runPolygonHandler(Fight&, std::uint32_t /*polygon*/, bool /*monsterEnter*/, std::uint32_t /*other*/) {}
    // Map load and change, end of frame and the host's services: the calls
    // into teams, quests, modes, saves, AI, spells and items.
    // The map script host of a new world from the compiled script's bytes;
    // throws qor::FormatError when the script reader refuses them. The
    // default runs the map script machine (map_entry.cpp).
    virtual std::unique_ptr<ScriptHost> makeScriptHost(World& world, std::span<const std::uint8_t> compiled,
                                                       std::uint32_t seed) = 0;
    virtual std::optional<std::int32_t> runTouchScript(Fight& ctx, ScriptHandlerSlot& slot, std::uint32_t caller,
                                                       std::uint32_t self) = 0;
    // A chapter screen whose fade the host client finished shows now.
    virtual void showFadedChapterScreen(World& world) = 0;
};

} // namespace qor::server
