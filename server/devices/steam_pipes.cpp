#include "server/devices/steam_pipes.h"

#include "server/world/directions.h"
#include "server/world/world.h"

#include <cmath>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr float reach = 400;

// The objects whose grid box touches the area, each once. Inside another
// query the cells are walked without visit stamps: an object is taken at
// the first cell of its box only.
template <class Visit>
void forEachInArea(ObjectGrid& grid, const GridBox& area, Visit&& visit) {
    if (grid.query(area, ObjectGrid::CellList::Box, [&](ServerObject& o) {
            visit(o);
            return true;
        }))
        return;
    const auto clamp = [](int c) { return c < 0 ? 0 : (c > gridCells - 1 ? gridCells - 1 : c); };
    const int x0 = clamp(gridCellOf(area.minX)), x1 = clamp(gridCellOf(area.maxX));
    const int y0 = clamp(gridCellOf(area.minY)), y1 = clamp(gridCellOf(area.maxY));
    for (int cy = y0; cy <= y1; ++cy) {
        for (int cx = x0; cx <= x1; ++cx) {
            std::uint32_t v = grid.cells[static_cast<std::size_t>(cx * gridCells + cy)][1];
            while (v != 0) {
                const std::uint32_t e = (v - 1) / 5;
                const std::uint32_t slot = (v - 1) % 5;
                GridEntry& entry = grid.entries[e];
                v = grid.linkNext[v - 1];
                const GridBox& b = entry.box;
                if (slot == 1 && b.minX < area.maxX && b.maxX > area.minX && b.minY < area.maxY && b.maxY > area.minY)
                    visit(*entry.object);
            }
        }
    }
}

// The span of the area along one axis: ahead of the pipe on the side its
// step points to, both sides when the step is 0 along that axis.
void span(float at, int step, float& lo, float& hi) {
    lo = step > 0 ? at : at - reach;
    hi = step < 0 ? at : at + reach;
}

} // namespace

void blowUpdate(Fight& ctx, ServerObject& pipe) {
    if (!pipe.hasFlag(ENABLED))
        return;
    const DirectionStep step = directionStep(static_cast<std::uint8_t>(pipe.facing));
    GridBox area;
    span(pipe.x, step.x, area.minX, area.maxX);
    span(pipe.y, step.y, area.minY, area.maxY);
    forEachInArea(ctx.world.objectGrid, area, [&](ServerObject& o) { blowPush(ctx, pipe, o); });
}

void blowPush(Fight& ctx, const ServerObject& pipe, ServerObject& o) {
    if (o.destroyed() || o.deleted || o.hasClass(IMMOBILE))
        return;
    // A mass of 0 or less (or not a number) from the tables would put
    // infinities into the push: such an object is not pushed.
    if (!(o.mass > 0))
        return;
    const float ex = o.x - pipe.x, ey = o.y - pipe.y;
    const float dist = std::sqrt(ex * ex + ey * ey) + 0.1f;
    if (!(dist < reach))
        return;
    const std::uint8_t facing = static_cast<std::uint8_t>(pipe.facing);
    const DirectionStep step = directionStep(facing);
    const auto sign = [](float v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    // The ratio is always |ey| / |ex|, whichever axis the pipe blows along.
    const float ratio = std::fabs(ey) / std::fabs(ex);
    bool inCone = false;
    switch (3 * step.y + step.x) {
        case 0:
            inCone = true;
            break;
        case 1:
        case -1: // along x: within about 15 degrees of the x axis
            inCone = sign(ex) == step.x && ratio <= 0.2679f;
            break;
        case 3:
        case -3: // along y: within about 20 degrees of the x axis on the blowing side
            inCone = sign(ey) == step.y && ratio <= 0.3732f;
            break;
        default: // diagonal: the range is empty, so such a pipe pushes nothing
            inCone = sign(ex) == step.x && sign(ey) == step.y && ratio >= 0.5773f && ratio <= 0.1732f;
            break;
    }
    if (!inCone)
        return;
    // The pipe must perceive the object: a blinded pipe perceives nothing,
    // an invisible object only where sight allows it, then the line of sight.
    if (!ctx.world.canPerceive(pipe, o, 0))
        return;
    const float left = reach - dist;
    const float strength = left * left * left * 0.0000005f / o.mass;
    const DirectionVector d = directionVector(facing);
    o.pushX += d.x * strength;
    o.pushY += d.y * strength;
}

} // namespace qor::server
