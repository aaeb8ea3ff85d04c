#pragma once

// What the Map panel's mouse input keeps from frame to frame, and the
// mouse of one frame as Dear ImGui reports it.

#include "mapedit/grid/grid_geometry.h"
#include "mapedit/grid/selection.h"
#include "mapedit/selection/region.h"

#include <array>
#include <cstdint>
#include <utility>

namespace qorsdl::editor {

// The kind of drag under way; the editor's drag mode holds it.
enum class Gesture : std::int32_t { Idle = 0, Pan = 1, Region = 2, Move = 3, CopyArea = 4 };

// Buttons are left (0), right (1) and middle (2).
struct MouseFrame {
    std::array<float, 2> pos{0, 0};
    std::array<float, 2> delta{0, 0};
    float wheel = 0;
    std::array<bool, 3> clicked{};
    std::array<bool, 3> down{};
    std::array<bool, 3> released{};
    bool ctrl = false;
    bool shift = false;
    bool alt = false;

    static MouseFrame fromImGui();
};

struct MapGestures {
    std::array<float, 2> pressScreen{0, 0};
    qor::mapedit::WorldPoint pressWorld;
    // Moved more than 3 pixels since the left press.
    bool dragged = false;
    // At the left press: 1 Shift, 2 Ctrl.
    std::uint32_t modifiers = 0;
    qor::mapedit::Region region;
    qor::mapedit::Selection pressPick;
    qor::mapedit::WorldPoint moveAnchor;
    qor::mapedit::WorldPoint moveOffset;
    // The whole-cell shift the moved walls and tiles get, for the overlays.
    std::pair<int, int> moveShift{0, 0};
    // Snap the moved anchor to whole cells (a door) rather than the grid.
    bool cellSnap = false;
    // An x below 0: no right press pending.
    std::array<float, 2> rightPress{-1, -1};
    bool rightDragged = false;
    // A right click without a drag over the map, for a tool to take.
    bool toolRightClick = false;
    // The map's context menu opens this frame.
    bool openMenu = false;
};

} // namespace qorsdl::editor
