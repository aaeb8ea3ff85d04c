#pragma once

// The wall tool's settings, the brush a placement is made with, and the
// geometry of its strokes: the lattice cell under a point and the diagonal
// walk from one cell to another.

#include "mapedit/commands/wall_commands.h"
#include "mapedit/grid/grid_geometry.h"

#include "qor/map/wall_lists.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qorsdl::editor {

enum class WallMode : std::int32_t {
    Draw = 0,
    Place = 1,
    Line = 2,
    Rectangle = 3,
    Outline = 4,
    Erase = 5,
    Properties = 6
};

// None is kept between runs.
struct WallSettings {
    WallMode mode = WallMode::Draw;
    std::int32_t material = 0;
    // 0..12; 11 and 12 are the window forms of 0 and 1.
    std::int32_t facing = 0;
    bool autoFacing = true;
    bool smartDraw = false;
    bool autoVariation = true;
    std::int32_t variationFrom = 0;
    std::int32_t variationTo = 0;
    bool minimapFromPolygons = true;
    std::int32_t minimapGroup = 100;
    bool window = false;
    bool breakable = false;
    bool secret = false;
    qor::map::SecretWall secretRecord;
    bool replaceExisting = true;
    bool refaceOnErase = true;
    bool recomputeEdges = true;
};

// The placement of the settings; Shift held draws as Smart Draw.
qor::mapedit::WallPlacement wallBrush(const WallSettings& settings, std::uint32_t strokeCounter, bool shiftHeld);

// "0  SW-NE" to "12 window NW-SE"; null above 12 or below 0.
const char* facingName(int facing);

using qor::mapedit::wallCellUnder;

// The diagonal walk after `from` up to `to` (at most 600 steps); along a row
// or a column it zigzags, first toward -1.
std::vector<qor::mapedit::Cell> wallPath(qor::mapedit::Cell from, qor::mapedit::Cell to);

} // namespace qorsdl::editor
