#pragma once

// Maps: entering a map, the end of each frame, placing objects, the
// end-of-frame removal and what a map change carries over.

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

class MapSeams {
public:
    virtual ~MapSeams() = default;

    // Map loading: builds the new world from the map (the default loads an
    // empty world of that name).
    virtual void enterMap(Simulation& sim, const qor::map::MapFile& map, std::string_view mapName) = 0;
    // The end of every world frame, and the motion of the sub-steps between.
    virtual void endFrame(Simulation& sim) = 0;
    // The end-of-frame removal; the default is World::sweepDeletedObjects.
    virtual void removeDeleted(World& world, std::minstd_rand& rng, const std::vector<std::uint32_t>* ids,
                               bool flag) = 0;
    // The contact queue's entries of carried objects; the default, with no
    // queue, takes every carried object off it.
    virtual void carryContactQueue(World& old, World& next, const IdMap& ids) = 0;
    // Places an object at a point, and teleports it there without the
    // teleport's guards (the shipped rules place it as World::placeObject
    // does; map_entry.cpp).
    virtual void placeObject(World& world, ServerObject& object, float x, float y, std::uint32_t frame) = 0;
    virtual void teleport(World& world, ServerObject& object, float x, float y, std::uint32_t frame) {
        placeObject(world, object, x, y, frame);
    }
};

} // namespace qor::server
