#include "server/combat/damage.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"

#include <cmath>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

void World::damageAt(Fight& ctx, int amount, int type, ServerObject* source, ServerObject* excluded, bool skipSource,
                     float x, float y, float outer, float inner) {
    const float reach = outer > inner ? outer : inner;
    const GridBox square{x - reach, y - reach, x + reach, y + reach};
    // A walk already running (a death that explodes inside another area
    // damage) finds nothing here: only the walls are hit.
    objectGrid.query(square, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if ((skipSource && &o == source) || &o == excluded)
            return true;
        const float dx = o.x - x, dy = o.y - y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > reach)
            return true;
        if (!seams->motion->traceRay(*this, 1, x, y, o.x, o.y))
            return true;
        int share = amount;
        if (d > inner)
            share = floatToInt32(static_cast<double>(amount) *
                                 (1.0 - (static_cast<double>(d) - inner) / (static_cast<double>(reach) - inner)));
        damage(ctx, o, source, 0, share, type);
        return true;
    });
    const int x0 = floatToInt32(x - reach) / 23, y0 = floatToInt32(y - reach) / 23;
    const int x1 = floatToInt32(x + reach) / 23, y1 = floatToInt32(y + reach) / 23;
    seams->combat->damageWallsInArea(ctx, x0, y0, x1, y1, amount, x, y, reach, source);
}

void World::blastTargets(Fight&, ServerObject*, float x, float y, float outer, float inner, float power) {
    const float reach = outer > inner ? outer : inner;
    const float strength = power * 10.0f;
    const GridBox square{x - outer, y - outer, x + outer, y + outer};
    auto push = [&](ServerObject& o) {
        if (o.hasFlag(DEAD | DESTROYED | NO_COLLIDE | ALLOW_OVERLAP) || o.deleted || o.hasClass(IMMOBILE))
            return true;
        // A mass of 0 or less (or not a number) from the tables would put
        // infinities into positions: such an object is not pushed.
        if (!(o.mass > 0))
            return true;
        if (!seams->motion->traceRay(*this, 0, x, y, o.x, o.y))
            return true;
        const float dx = o.x - x, dy = o.y - y;
        const float d = std::sqrt(dx * dx + dy * dy) + 0.1f;
        if (d > reach)
            return true;
        float force = d <= inner ? strength : strength * (1.0f - (d - inner) / (reach - inner));
        force /= o.mass;
        // Table values (masses, powers) may overflow the impulse or the sum
        // of several: an impulse that would not be finite is not given.
        const float ax = dx * force / d, ay = dy * force / d;
        const float sumX = o.pushX + ax, sumY = o.pushY + ay;
        if (!std::isfinite(sumX) || !std::isfinite(sumY))
            return true;
        o.pushX = sumX;
        o.pushY = sumY;
        if (!o.hasClass(MISSILE))
            seams->motion->queueContact(*this, o);
        return true;
    };
    if (objectGrid.query(square, ObjectGrid::CellList::Box, push))
        return;
    // Inside another walk: the same cells without visit marks, entries in use only.
    auto clamp = [](int c) { return c < 0 ? 0 : (c > gridCells - 1 ? gridCells - 1 : c); };
    const int cx0 = clamp(gridCellOf(square.minX)), cx1 = clamp(gridCellOf(square.maxX));
    const int cy0 = clamp(gridCellOf(square.minY)), cy1 = clamp(gridCellOf(square.maxY));
    std::vector<ServerObject*> seen;
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) {
            std::uint32_t v = objectGrid.cells[static_cast<std::size_t>(cx * gridCells + cy)][1];
            while (v != 0) {
                GridEntry& entry = objectGrid.entries[(v - 1) / 5];
                v = objectGrid.linkNext[v - 1];
                const GridBox& b = entry.box;
                if (!entry.inUse || !entry.object)
                    continue;
                if (!(b.minX < square.maxX && b.maxX > square.minX && b.minY < square.maxY && b.maxY > square.minY))
                    continue;
                bool already = false;
                for (ServerObject* s : seen)
                    already = already || s == entry.object;
                if (already)
                    continue;
                seen.push_back(entry.object);
                push(*entry.object);
            }
        }
}

} // namespace qor::server
