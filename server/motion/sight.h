#pragma once

// The geometry of sight: whether two segments cross and the foot of a point
// on a segment. Detection, line of sight, sides and the target searches are
// World members (sight.cpp).

#include "server/motion/wall_grid.h"

namespace qor::server {

// Whether segments a and b cross (touching counts except where b's first
// end lies on a's line); NaN coordinates never cross.
bool segmentsCross(const Segment& a, const Segment& b) noexcept;

// The foot (qx, qy) of point (px, py) on the segment's line; true when it
// lies within the segment's bounding box. A segment of length 0 gives false
// and a NaN foot.
bool projectOntoSegment(const Segment& segment, float px, float py, float& qx, float& qy) noexcept;

// Bits of World::canDetect and World::spellTarget.
namespace detect_flag {
enum : std::uint32_t { IgnoreInvisible = 0x1 };
}
namespace target_flag {
enum : std::uint32_t { EnemiesOnly = 0x20 };
}

} // namespace qor::server
