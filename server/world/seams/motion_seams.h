#pragma once

// Motion and sight: the contact step, sub-steps, doors, rays through the wall
// grid and the sight tests, spots to stand on and the floor under a point.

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

class MotionSeams {
public:
    virtual ~MotionSeams() = default;

    virtual void subStep(Simulation& sim, std::uint32_t phase, std::uint32_t stepsPerFrame) = 0;
    virtual void doorFrame(Fight& ctx, ServerObject& door) = 0;
    virtual void settleOrRequest(World& world, ServerObject& object) = 0;
    virtual void contactStep(Fight& ctx, std::vector<ContactEvent>& events) = 0;
    virtual bool takesContacts(const ServerObject& object) = 0;
    virtual void queueContact(World& world, ServerObject& object) = 0;
    virtual void updateSecretWalls(World& world) = 0;
    // Whether no wall of the kinds the mask selects stands on the segment
    // (the walls' own ray test, wall_grid.cpp).
    virtual bool traceRay(World& world, std::uint32_t mask, float x0, float y0, float x1, float y1) = 0;
    // Sight, sounds and combat rules.
    virtual bool canSee(World& world, const ServerObject& viewer, const ServerObject& target) = 0;
    // Whether the point (px, py) lies in the object's box (turned 45 degrees)
    // placed about (cx, cy); the contact rules own the shape test.
    virtual bool boxCrossesSegment(const ServerObject& box, float cx, float cy, float px, float py) = 0;
    // The wall test with the first wall cell met (-1 when none).
    virtual bool traceRayHit(World& world, std::uint32_t mask, float x0, float y0, float x1, float y1,
                             WallHit& hit) = 0;
    // The wall test that also moves (x1, y1) back to where the segment first
    // meets a wall; whether it met none. The default sees no walls.
    virtual bool rayWallPoint(World& world, std::uint32_t mask, float x0, float y0, float& x1, float& y1) = 0;
    virtual void pushAway(World& world, ServerObject& object, float fromX, float fromY, float strength) = 0;
    // A spot with a clear line from (x, y) within the radius (clear_spots.cpp).
    virtual void clearPointNear(World& world, std::minstd_rand& rng, float& x, float& y, float radius) = 0;
    // The no-teleport bit of the floor tile under a point.
    virtual bool tileBit(World& world, float x, float y) = 0;
    // Contacts: whether a flying monster may touch this transporter, hole,
    // elevator or shaft. The list belongs to the creature minds, which keep
    // none yet: a flyer passes over every one of them until they do (the
    // default stands for that empty list).
    virtual bool flyerMayTouch(World&, const ServerObject& /*flyer*/, std::uint32_t /*id*/) { return false; }
};

} // namespace qor::server
