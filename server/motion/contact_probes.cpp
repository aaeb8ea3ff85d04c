// Probes that tell whether a circle object now presses deeper into the walls
// or into other objects than it did at the start of the frame, so that a
// tentative move can be taken back; nothing is pushed or reported.

#include "server/motion/contact_rules.h"
#include "server/world/world.h"

#include <cmath>
#include <random>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

// The deepest wall reach of the circle centred at (x, y); -1 when it touches
// nothing, and `covered` false when its box covers no wall cell.
float wallDepthAt(World& world, const ServerObject& o, float x, float y, bool& covered) {
    float depth = -1;
    const WallCellRange cells = wallCellsUnder(shapeBox(o, x, y));
    covered = !cells.empty();
    if (!covered)
        return depth;
    for (std::int32_t cy = cells.y0; cy <= cells.y1; ++cy)
        for (std::int32_t cx = cells.x0; cx <= cells.x1; ++cx)
            if (world.wallRecords.gridHas(WallRecords::gridIndex(cx, cy))) // open floor has no wall shape
                probeCircleWall(world, o, x, y, cx, cy, depth);
    return depth;
}

float distance(float ax, float ay, float bx, float by) {
    const double dx = static_cast<double>(ax) - bx, dy = static_cast<double>(ay) - by;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

constexpr std::uint32_t sightClasses = PLAYER | TRIGGER | FIRE;

} // namespace

bool World::wallPressedDeeper(const ServerObject& o) {
    if (o.shapeKind != 2 || (o.flags & ALLOW_OVERLAP) || (o.classes & IMMOBILE) || !takesContacts(o))
        return false;
    bool covered = false;
    const float now = wallDepthAt(*this, o, o.x, o.y, covered);
    if (!(now > 0))
        return false;
    float before = wallDepthAt(*this, o, o.frameStartX, o.frameStartY, covered);
    if (!covered)
        before = -0.99f;
    return before + 0.01f < now;
}

bool World::objectPressedDeeper(const ServerObject& o) {
    if (o.shapeKind != 2 || (o.flags & ALLOW_OVERLAP) || (o.classes & MISSILE))
        return false;
    if (objectGrid.queryDepth > 0)
        return false;
    bool deeper = false;
    objectGrid.query(shapeBox(o, o.x, o.y), ObjectGrid::CellList::Box, [&](ServerObject& b) {
        if (&b == &o || !canCollide(o, b))
            return true;
        if ((b.classes & (DOOR | ELEVATOR | ELEVATOR_SHAFT)) || (b.flags & ALLOW_OVERLAP))
            return true;
        if ((o.classes & (MONSTER | PLAYER)) && (b.flags & NO_PUSH_CHARACTERS))
            return true;
        if ((o.classes & sightClasses) && (b.classes & sightClasses) && !rayClear(*this, 0, o.x, o.y, b.x, b.y))
            return true;
        if (b.shapeKind == 2) {
            const float reach = o.shapeRadius + b.shapeRadius;
            const float now = reach - distance(o.x, o.y, b.x, b.y);
            const float before = reach - distance(o.frameStartX, o.frameStartY, b.x, b.y);
            deeper = now > 0 && now > before + 0.01f;
        } else if (b.shapeKind == 3) {
            if (qor::server::boxCrossesSegment(b, b.x, b.y, o.x, o.y))
                return true;
            static std::minstd_rand spare;
            std::minstd_rand& random = rng ? *rng : spare;
            const float now =
                circleBoxDepth(b.x, b.y, b.shapeWidth, b.shapeHeight, o.x, o.y, o.shapeRadius, random).depth;
            const float before = circleBoxDepth(b.x, b.y, b.shapeWidth, b.shapeHeight, o.frameStartX, o.frameStartY,
                                                o.shapeRadius, random)
                                     .depth;
            deeper = now > 0 && now > before + 0.01f;
        }
        return !deeper;
    });
    return deeper;
}

} // namespace qor::server
