#pragma once

// The walking and sight map that bots and the protocol client plan with: a
// grid of 256 x 256 square cells of 23 world units, one byte of bits a cell,
// and the links (transporters and elevators) that carry a walker from one
// point to another. Built once per map, refreshed with the live walls, and
// asked about single cells, straight lines and whole paths. One thread only.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace qor::map {
class MapFile;
}
namespace qor::things {
class ThingDb;
}

namespace qor::bot {

// The bits of a cell.
enum NavCell : std::uint8_t {
    Wall = 0x01,     // a wall stands in the cell as the map file has it
    Obstacle = 0x02, // a solid object covers the cell
    NoFloor = 0x04,  // no floor tile covers the cell
    Danger = 0x08,   // a dangerous object or floor: walking through costs more
    Closed = 0x10,   // live: a wall raised during play stands here
    Opened = 0x20,   // live: the cell's wall is destroyed or an open secret wall
    Window = 0x40,   // the cell's wall is a window: sight passes
};

// One way a walker is carried from a point to another.
struct NavLink {
    std::int32_t fromX = 0, fromY = 0; // where it is entered
    std::int32_t toX = 0, toY = 0;     // where it delivers
    float cost = 0;                    // its path cost
    std::uint32_t patience = 0;        // frames to wait at it before giving up
    std::uint8_t transporter = 0;      // 1 transporter (carried), 0 elevator

    bool operator==(const NavLink&) const = default;
};

// Cells (column, row) a path or a line treats as blocked.
using CellSet = std::set<std::pair<std::int32_t, std::int32_t>>;

// A waypoint in world units.
struct PathPoint {
    std::int32_t x = 0, y = 0;

    bool operator==(const PathPoint&) const = default;
};

class NavMap {
public:
    static constexpr int kSize = 256;
    static constexpr int kCellUnits = 23;
    // Points further out than this are not on any map: lines to them fail
    // and paths to them are empty (sampling them would take ages).
    static constexpr std::int32_t kFarLimit = 65536;

    // Empty, or exactly 65,536 bytes: cell (x, y) is byte y * 256 + x.
    std::vector<std::uint8_t> cells;
    std::vector<NavLink> links;

    // No grid.
    NavMap() = default;
    // The grid from the map's walls and windows; throws what reading the
    // WallMap section throws (a map without one has no walls).
    explicit NavMap(const qor::map::MapFile& map);

    // Marks Obstacle and Danger from the map's objects; throws what reading
    // the object table of contents or the object data throws.
    void build(const qor::map::MapFile& map, const qor::things::ThingDb& things);
    // Marks NoFloor and Danger from the floor; a map without a FloorMap is
    // all floor. Throws what reading the FloorMap throws.
    void applyFloor(const qor::map::MapFile& map);
    // Replaces the live bits (Closed, Opened); pairs off the grid are ignored.
    void setLiveWalls(const std::vector<std::pair<std::int32_t, std::int32_t>>& closed,
                      const std::vector<std::pair<std::int32_t, std::int32_t>>& opened);

    bool hasGrid() const { return !cells.empty(); }
    bool walkBlocked(int x, int y) const;
    bool sightBlocked(int x, int y) const;
    bool isDangerous(int x, int y) const;
    // The first link entered in the point's cell, or null.
    const NavLink* linkAt(PathPoint point) const;

    // Creates the grid when there is none, then sets or clears the bits of
    // one cell on the grid.
    void setCellBits(int x, int y, std::uint8_t mask, bool on);
    void setWall(int x, int y, bool on) { setCellBits(x, y, Wall, on); }
    void setObstacle(int x, int y, bool on) { setCellBits(x, y, Obstacle, on); }
    void setDangerous(int x, int y, bool on) { setCellBits(x, y, Danger, on); }
    void setWindow(int x, int y, bool on) { setCellBits(x, y, Window, on); }

    // Whether a straight line can be walked (sight false) or seen along.
    bool lineClear(PathPoint from, PathPoint to, bool sight, bool avoidDanger, const CellSet* avoid = nullptr) const;
    // The planned path, without the start point. `reached`, when given, is
    // set true on entry and false when the goal cannot be reached (the path
    // then leads to the reachable cell closest to it).
    std::vector<PathPoint> findPath(PathPoint from, PathPoint to, const CellSet* avoid = nullptr,
                                    bool* reached = nullptr) const;
    // The same into `out` (cleared first), which keeps its storage: with it a
    // planner that calls again and again allocates nothing.
    void findPath(PathPoint from, PathPoint to, const CellSet* avoid, bool* reached, std::vector<PathPoint>& out) const;

    // The cell index of a world coordinate: divided by 23 toward zero, then
    // held to 0..255.
    static int cellOf(std::int32_t coordinate) {
        std::int32_t c = coordinate / kCellUnits;
        return c < 0 ? 0 : (c > kSize - 1 ? kSize - 1 : static_cast<int>(c));
    }
    static bool onGrid(int x, int y) { return x >= 0 && x < kSize && y >= 0 && y < kSize; }

private:
    std::uint8_t at(int x, int y) const { return cells[static_cast<std::size_t>(y) * kSize + x]; }
    bool cellFails(int x, int y, bool sight, bool avoidDanger, const CellSet* avoid) const;
    bool freeCell(int x, int y, const CellSet* avoid) const;
    void markObject(float px, float py, bool circle, float r, float w, float h, float margin, std::uint8_t bit);
};

} // namespace qor::bot
