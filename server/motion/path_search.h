#pragma once

// Creatures' way-finding: a breadth-first search over the 256 x 256 cells of
// the wall grid, and the routes along the map's waypoints.

#include "server/world/wall_records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace qor::server {

class ServerObject;
class World;
struct WallCell;

namespace nav_flag {
enum : std::uint16_t {
    FixedWalker = 0x0001,
    FixedFlier = 0x0002,
    Elevator = 0x0004,
    Shaft = 0x0008,
    Hole = 0x0010,
    Transporter = 0x0020,
    Portal = 0x003C,
    Waypoint = 0x0040,
    MovableWalker = 0x0100,
    MovableFlier = 0x0200,
    Fire = 0x0400,
};
}

struct NavCell {
    std::uint32_t searchStamp = 0;
    std::uint32_t obstacleStamp = 0;
    std::uint16_t flags = 0;
    std::uint8_t floor = 0; // 0 unknown, 1 safe, 2 unsafe
};

struct NavGrid {
    std::vector<NavCell> cells; // cell (i, j) at i * 256 + j
    // Each cell's floor as NavCell::floor holds it, worked out once the map's
    // floor is loaded (it never changes after) so that the first searches do
    // not work it out cell by cell; empty until then.
    std::vector<std::uint8_t> floorSafety;
    std::uint32_t searchId = 0;
    std::uint32_t obstacleGeneration = 0;
    std::uint32_t lastRefresh = 0;
    // How many cells carry the Waypoint mark; only buildNavGrid marks them,
    // so with none no search for a reachable waypoint can find one.
    std::size_t waypointCells = 0;
    // The ids of the doors noted in wall cells, read from the wall records
    // on first need and read again after World::noteDoorCell notes a door
    // (it clears doorsKnown). A door whose record has gone since stays
    // listed: the list may hold more doors than the cells, never fewer.
    std::vector<std::uint32_t> doorIds;
    bool doorsKnown = false;
    // The walking plans taken in planFrame and the cells their searches
    // took, whether a plan was refused for them, and the frames a walker
    // waits between plans while frames run out (takeWalkPlan).
    std::uint32_t planFrame = 0, plansThisFrame = 0, planNodes = 0;
    bool plansRanOut = false;
    std::uint32_t planWait = 10;
};

// The creatures' walking plans of one frame are bounded: when many see a
// player at once (the first frames after a load, a crowd meeting a party)
// the rest plan in the next frames instead of all in one long frame. A long
// search (a way far round, or none) counts for many: the frame's plans are
// also spent once their searches have taken as many cells as twenty full
// ones. Both bounds stand above what a busy frame of a crowded game plans
// (half its frames take fewer than 14,000 cells at 2,000 creatures), so
// they cut the bursts, not the steady walks. While frames run out, the wait
// between a walker's plans grows (from the ten frames it always is, by two
// a frame, to sixty) and shrinks again by one a frame once they do not, so
// that the walkers late in the update order, waiting longest, still plan.
// `sinceLastPlan` is the frames since the walker's last plan. False when
// the walker is to wait.
inline constexpr std::uint32_t walkPlansPerFrame = 64;
inline constexpr std::uint32_t walkPlanNodesPerFrame = 20 * 1024; // twenty of pathNodeLimit
inline constexpr std::uint32_t walkPlanWaitLeast = 10, walkPlanWaitMost = 60;
bool takeWalkPlan(World& world, std::uint32_t frame, std::uint32_t sinceLastPlan);

struct PathResult {
    std::vector<std::pair<float, float>> points;
    std::vector<std::uint32_t> portals;
    // 0 reached, 1 node limit or cut short, 2 ran out of cells or levels
    std::int32_t status = 2;
};

inline constexpr std::size_t pathNodeLimit = 1024;
inline constexpr std::size_t pathPointLimit = 31;

using CellPredicate = std::function<bool(int, int)>;

PathResult findPath(World& world, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, bool away,
                    float gx, float gy, const CellPredicate& predicate, int maxLevels);
PathResult pathTo(World& world, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, float x,
                  float y);
PathResult retreatPath(World& world, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, float x,
                       float y);
// The same searches writing into a result the caller keeps: its vectors are
// cleared, not freed, so a warm result makes a search allocate nothing.
void findPath(World& world, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, bool away, float gx,
              float gy, const CellPredicate& predicate, int maxLevels, PathResult& out);
void pathTo(World& world, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, float x, float y,
            PathResult& out);
void retreatPath(World& world, const ServerObject& mover, std::minstd_rand& rng, std::uint32_t frame, float x, float y,
                 PathResult& out);

// Cell tests.
void buildNavGrid(World& world);
// Works out every cell's floor safety for the searches; called once the
// map's floor is loaded.
void warmNavFloors(World& world);
int navWallCode(World& world, const ServerObject& mover, std::minstd_rand& rng, int x, int y);
// A search's start cell (x, y), moved off a cell whose wall blocks the
// mover: one cell along the axis the mover stands farther from the cell's
// centre on, toward its side.
void stepOffWall(World& world, const ServerObject& mover, std::minstd_rand& rng, int& x, int& y);
// The same for a cell whose wall record is at hand.
int navWallCodeOf(World& world, const ServerObject& mover, std::minstd_rand& rng, const WallCell& cell);
// Whether a wall test of any cell could draw a number (a shut door with an
// owner); false means every wall test leaves the generator as it was.
bool navWallMayDraw(World& world);
bool navCellPassable(World& world, const ServerObject& mover, int x, int y);
bool navFloorSafe(World& world, const ServerObject& mover, int x, int y);

// The searches' inner loops: navWallCode for a cell known to lie in the
// grid, its record found by the presence bit first, with the same draws.
inline int navWallCodeInGrid(World& world, const WallRecords& walls, const ServerObject& mover, std::minstd_rand& rng,
                             int x, int y) {
    const std::size_t i = WallRecords::gridIndex(x, y);
    return walls.gridHas(i) ? navWallCodeOf(world, mover, rng, *walls.gridRecord(i)) : -1;
}
// navFloorSafe answered from the cell `c` at (x, y) where its floor is
// known; `anyFloor` for a mover no floor can harm.
inline bool navFloorSafeAt(World& world, const ServerObject& mover, bool anyFloor, int x, int y, const NavCell& c) {
    return anyFloor || (c.floor ? c.floor == 1 : navFloorSafe(world, mover, x, y));
}
bool canUnlockDoor(const World& world, const ServerObject& mover, std::uint8_t lock);
int doorWallCode(const ServerObject& door);
bool segmentClear(World& world, const ServerObject& mover, float x1, float y1, float x2, float y2);

// Waypoint routes (1-based waypoint indexes).
bool waypointUsable(const World& world, std::uint32_t index, std::uint8_t mask);
std::uint32_t nearestWaypoint(World& world, std::uint8_t mask, bool needUsableLink, float x, float y);
std::uint32_t nearestReachableWaypoint(World& world, const ServerObject& mover, std::minstd_rand& rng, float x,
                                       float y);
std::vector<std::uint32_t> waypointRoute(World& world, std::uint32_t from, std::uint32_t to, std::size_t maxLength);
std::vector<std::uint32_t> routeBetween(World& world, const ServerObject& mover, std::minstd_rand& rng, float x,
                                        float y);
// The same into a list the caller keeps (cleared first): a warm list makes a
// route allocate nothing.
void waypointRoute(World& world, std::uint32_t from, std::uint32_t to, std::size_t maxLength,
                   std::vector<std::uint32_t>& route);
void routeBetween(World& world, const ServerObject& mover, std::minstd_rand& rng, float x, float y,
                  std::vector<std::uint32_t>& route);

} // namespace qor::server
