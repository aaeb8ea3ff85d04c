#pragma once

// Finding a place where a character can stand near a point of the running
// map: the nearest open cell round the point, preferring cells the point or
// the players can walk to over cells behind walls. Reads the world only.

#include <cstdint>
#include <utility>
#include <vector>

namespace qor::server {

class World;

// The working data of one search; every call builds its own and frees it.
struct FreeSpotSearch {
    // Which cells a ring pass accepts by reach.
    enum class Reach : std::uint8_t {
        nearestInReach,        // reached from the point
        nearestInPlayersReach, // reached from players (or from the point, when players are there)
        nearestOpen,           // any open cell
    };
    static constexpr int cells = 256;
    // Reach marks of a quarter.
    static constexpr std::uint8_t unreached = 0, fromPoint = 1, fromPlayers = 2;

    std::vector<std::uint8_t> wallBits; // one per cell, index j * 256 + i
    std::vector<std::uint8_t> marks;    // one per quarter
    std::vector<std::int32_t> seeds;    // quarters of places where players are
    struct Circle {
        float x = 0, y = 0, radius = 0;
    };
    std::vector<Circle> obstacles;
    int rings = 0;
    std::int32_t cellX = 0, cellY = 0;
    float x = 0, y = 0;
    bool useObstacles = false;
    bool pointHoldsPlayers = false;
};

struct FreeSpot {
    bool found = false;
    float x = 0, y = 0;
};

// The quarter index of a point ((j * 256 + i) * 4 + quarter, quarters 0 top,
// 1 right, 2 bottom, 3 left), or -1 when its cell lies off the map.
std::int32_t quarterOf(float x, float y) noexcept;

// The wall bits of a wall shape (0..10): which half-diagonals from the
// centre it covers (1 top-left, 2 top-right, 4 bottom-right, 8 bottom-left);
// 0 for any other shape.
std::uint8_t wallShapeBits(std::int32_t shape) noexcept;

// A character may stand in cell (i, j) at (x, y): the cell is inside the
// map's border, holds no standing wall, and the point is on a floor tile
// when the map has floor tiles.
bool cellOpen(const World& world, std::int32_t i, std::int32_t j, float x, float y);
// cellOpen of the point's own cell.
bool isFreeSpot(const World& world, float x, float y);

// Marks with `mark` every unmarked quarter reachable from `start` without
// crossing a wall half-diagonal; nothing when start is -1 or already marked.
void floodMarks(const std::vector<std::uint8_t>& wallBits, std::vector<std::uint8_t>& marks, std::int32_t start,
                std::uint8_t mark);

// The point itself when it is free, else the centre of the nearest fitting
// cell within `rings` rings; found clear when there is none. `players` adds
// places where players are to the world's own.
FreeSpot findFreeSpot(const World& world, int rings, const std::vector<std::pair<float, float>>& players, float x,
                      float y);

} // namespace qor::server
