#pragma once

// The wall grid's plain geometry: cells of 23 units, the eleven wall shapes
// made of parts of a cell's two diagonals, the modes of the ray test, the
// 32-step circle offsets that doors and sight use, and the cell of a world
// coordinate. The operations on a world's wall records are World members
// (wall_grid.cpp); this header needs no world, only the wall record.
//
// Door fields: a door's present swing is `doorCurrentSwing` and the swing it
// rests at when shut is `doorDirection`; the door is moving (and blocks no
// ray) while the two differ.

#include "qor/core/directions.h"
#include "server/world/map_state.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qor::server {

class World;

inline constexpr float wallCellSize = 23.0f;
// 1/23 in single precision: world coordinates become wall cells through it.
inline constexpr float wallCellScale = 0.04347826f;

// The wall cell of a world coordinate: the product with wallCellScale
// truncated toward zero; NaN, infinities and products outside the 32-bit
// range give INT32_MIN, a cell outside every grid.
std::int32_t wallCellOf(double coordinate) noexcept;

// One diagonal of a wall shape: the range of the x offset from the cell's
// left edge (0 to 23) that the wall covers on it.
struct WallDiagonal {
    bool present = false;
    float from = 0, to = 0;
};

// A shape: the covered part of the main diagonal (from the cell's top-left
// corner (23 cx, 23 cy) to (23 cx + 23, 23 cy + 23)) and of the cross diagonal
// (from (23 cx + 23, 23 cy) to (23 cx, 23 cy + 23)).
struct WallShape {
    WallDiagonal main, cross;
};

inline constexpr int wallShapeCount = 11;
inline constexpr std::array<WallShape, wallShapeCount> wallShapes{{
    {{false, 0, 0}, {true, 0, 23}},         // 0 straight along the cross diagonal
    {{true, 0, 23}, {false, 0, 0}},         // 1 straight along the main diagonal
    {{true, 0, 23}, {true, 0, 23}},         // 2 cross
    {{true, 0, 11.5f}, {true, 0, 23}},      // 3 T pieces
    {{true, 0, 23}, {true, 11.5f, 23}},     // 4
    {{true, 11.5f, 23}, {true, 0, 23}},     // 5
    {{true, 0, 23}, {true, 0, 11.5f}},      // 6
    {{true, 0, 11.5f}, {true, 11.5f, 23}},  // 7 corners
    {{true, 11.5f, 23}, {true, 11.5f, 23}}, // 8
    {{true, 11.5f, 23}, {true, 0, 11.5f}},  // 9
    {{true, 0, 11.5f}, {true, 0, 11.5f}},   // 10
}};

// Modes of World::traceRay and World::wallHitInCell.
namespace ray_mode {
enum : std::uint32_t {
    Doors = 0x01,           // cells holding a door are tested
    WindowsPass = 0x04,     // windows do not block
    NearWindowsPass = 0x08, // windows within 60 units of the start do not block
    SightOnly = 0x40,       // only kinds with the sight-blocking flag block
    TouchOpenedPass = 0x80, // secret walls that open on touch do not block
};
}

// Modes of World::wallShapeAt.
namespace shape_mode {
enum : std::uint32_t {
    Doors = 0x10,   // a shut door blocks
    Windows = 0x40, // a window blocks
    AnyDoor = 0x80, // gates block like doors
};
}

// Per-kind flags of the wall kinds (World::wallMaterialFlags).
namespace wall_kind_flag {
enum : std::uint32_t {
    BlocksSight = 0x1,
    NeverBlocks = 0x2,
};
}

// Secret wall flags (WallCell::secretFlags).
namespace secret_flag {
enum : std::uint8_t {
    Scripted = 0x1,
    OpensOnTouch = 0x2,
    MovesAlone = 0x4,
    TimerOpens = 0x8,
};
}

// Secret wall states (WallCell::state) and the step of a fully open wall.
namespace secret_state {
enum : std::uint8_t { Shut = 1, Closing = 2, Open = 3, Opening = 4 };
inline constexpr std::uint8_t openStep = 23;
// A secret wall stops blocking once it is open beyond this step.
inline constexpr std::uint8_t blockingStep = 11;
} // namespace secret_state

// The shape a wall record with no door blocks with, or -1: none while broken
// or opened past blocking, nor a window unless windows block.
[[gnu::always_inline]] inline std::int32_t shapeOfWall(const WallCell& c, bool windowsBlock) noexcept {
    if (c.broken || (c.window && !windowsBlock) || (c.secret && c.openness > secret_state::blockingStep))
        return -1;
    return c.facing;
}

// The sound of a secret wall opening or closing: its wall kind's own, or the
// common one.
std::string_view secretWallSound(const World& world, const WallCell& cell, bool opening);

// A segment from (x1, y1) to (x2, y2).
struct Segment {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct RayPoint {
    float x = 0, y = 0;
};

// Where a ray met a wall: the nearest hit point and the cell.
struct RayHit {
    float x = 0, y = 0;
    std::int32_t cellX = 0, cellY = 0;
};

// The offset of a 32-step direction round a circle of 32 units: entry i is
// (round(32 cos t), round(32 sin t)) with t = 225 + 11.25 i degrees, halves
// away from zero (entry 0 (-23, -23), 4 (0, -32), 12 (32, 0), 16 (23, 23)).
// The index is taken modulo 32.
qor::DirectionStep circleOffset32(std::uint32_t index) noexcept;

} // namespace qor::server
