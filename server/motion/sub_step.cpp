// Motion between full frames: when the simulation steps several times a
// frame, the steps in between move the moving objects part of the way along
// their velocity so that clients see smooth motion. The positions are
// provisional: the next full frame puts every moved object back at its
// frame-start position before anything else.

#include "server/motion/motion_rules.h"
#include "server/world/simulation.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

using namespace object_flag;

namespace {

// How far the shape reaches ahead of its centre.
float shapeReach(const ServerObject& o) {
    std::uint8_t kind = o.shapeKind;
    float radius = o.shapeRadius, width = o.shapeWidth, height = o.shapeHeight;
    if (o.altShape && o.altShape->inUse) {
        kind = o.altShape->kind;
        radius = o.altShape->radius;
        width = o.altShape->width;
        height = o.altShape->height;
    }
    if (kind == 2)
        return radius;
    if (kind == 3)
        return std::max(width, height) * 0.5f;
    return 0;
}

void tentativeMove(Simulation& sim, World& w, ServerObject& o, std::int32_t phase, std::int32_t steps) {
    float vx = o.vx, vy = o.vy;
    float dx = 0, dy = 0;
    if (sim.seams().player->predictPlayerMotion(w, o, dx, dy)) {
        vx = dx;
        vy = dy;
    }
    float tx = o.frameStartX, ty = o.frameStartY;
    if (phase > 0) {
        const auto p = static_cast<float>(phase), n = static_cast<float>(steps);
        tx = o.frameStartX + (p * vx) / n;
        ty = o.frameStartY + (p * vy) / n;
    }
    const float ox = tx - o.frameStartX, oy = ty - o.frameStartY;
    const auto length = static_cast<float>(std::sqrt(static_cast<double>(ox) * ox + static_cast<double>(oy) * oy));
    if (length > 0) {
        const float reach = shapeReach(o);
        const float ex = tx + (ox / length) * reach, ey = ty + (oy / length) * reach;
        std::uint32_t mode = (o.typeAtom && o.typeAtom->flameMark) ? 0x41u : 0x01u;
        if (o.flags & AIRBORNE)
            mode |= 0x04;
        if (!w.seams->motion->traceRay(w, mode, o.frameStartX, o.frameStartY, ex, ey))
            return;
    }
    w.subStepScratch.push_back({&o, o.x, o.y});
    o.x = tx;
    o.y = ty;
}

} // namespace

void MotionRules::subStep(Simulation& sim, std::uint32_t phase, std::uint32_t stepsPerFrame) {
    World& w = *sim.world;
    if ((w.flags & (world_flag::Paused | world_flag::Intermission)) || sim.resetRequested)
        return;
    const auto p = static_cast<std::int32_t>(phase), n = static_cast<std::int32_t>(stepsPerFrame);
    w.subStepScratch.clear();
    ObjectGrid& grid = w.objectGrid;
    for (std::uint32_t head : {grid.updateListHead, grid.missileListHead}) {
        for (std::uint32_t e = head; e != 0;) {
            ServerObject* o = grid.entries[e - 1].object;
            e = grid.entries[e - 1].listNext;
            if (o && o->subStepMotion == 1 && !(o->flags & DESTROYED) && o->holderId == 0)
                tentativeMove(sim, w, *o, p, n);
        }
    }
    for (const World::SubStepEntry& entry : w.subStepScratch) {
        ServerObject& o = *entry.object;
        // Still at its frame-start position it presses no deeper than there:
        // the probes are asked only after a move.
        const bool atStart = o.x == o.frameStartX && o.y == o.frameStartY;
        if (!atStart && (w.objectPressedDeeper(o) || w.wallPressedDeeper(o))) {
            o.x = entry.x;
            o.y = entry.y;
        }
        if (!(o.x == o.frameStartX && o.y == o.frameStartY))
            sim.subStepMoved.push_back(o.id);
    }
    w.subStepScratch.clear();
}

} // namespace qor::server
