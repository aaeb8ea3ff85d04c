#pragma once

// The shapes a drag selects with: a box, a box turned 45 degrees, a lasso.

#include "mapedit/grid/grid_geometry.h"

#include <cstdint>
#include <vector>

namespace qor::mapedit {

struct Region {
    static constexpr std::int32_t box = 0;
    static constexpr std::int32_t box45 = 1;
    static constexpr std::int32_t lasso = 2; // and any kind above

    std::int32_t kind = box;
    // Boxes use the first point (where the drag began) and the last (where
    // it is now); a lasso is the closed polygon of all of them.
    std::vector<WorldPoint> points;

    bool operator==(const Region&) const = default;
};

// Edges count as inside a box; a lasso follows the even-odd rule.
bool regionContains(const Region& region, WorldPoint p);
// The closed outline to draw.
std::vector<WorldPoint> regionOutline(const Region& region);

} // namespace qor::mapedit
