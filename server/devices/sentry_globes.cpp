#include "server/devices/sentry_globes.h"

#include "server/world/world.h"

#include "qor/core/rounding.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

thread_local std::vector<std::uint32_t> struck;

bool beamMayHit(const World& w, const ServerObject& o) {
    if (o.hasClass(MISSILE) || o.hasFlag(BELOW | NO_COLLIDE) || o.deleted)
        return false;
    if (o.hasFlag(SHORT))
        return (w.flags & world_flag::Quest) && o.hasClass(MONSTER) && !o.hasFlag(DEAD);
    return o.maxHealth != 0 || o.takesDamage || o.hasClass(MONSTER | PLAYER);
}

} // namespace

void sentryGlobeUpdate(Fight& ctx, ServerObject& globe) {
    World& w = ctx.world;
    if (!globe.sentryData) {
        globe.sentryData.make();
        ++w.sentryListRevision;
    }
    auto& [beamAngle, restAngle, turnRate] = globe.sentryData->values;
    if (!globe.hasFlag(ENABLED)) {
        beamAngle = restAngle;
        return;
    }
    const double a = beamAngle;
    float endX = globe.x + static_cast<float>(qor::cosNearest(a)) * 600;
    float endY = globe.y + static_cast<float>(qor::sinNearest(a)) * 600;
    // Angles from a map record that are not numbers (or grew past any) give
    // no beam: the globe does nothing rather than aim at no point.
    if (!std::isfinite(endX) || !std::isfinite(endY))
        return;
    w.seams->motion->rayWallPoint(w, 5, globe.x, globe.y, endX, endY);
    globe.targetX = endX;
    globe.targetY = endY;
    beamAngle += turnRate;

    struck.clear();
    const GridBox box{std::min(globe.x, endX), std::min(globe.y, endY), std::max(globe.x, endX),
                      std::max(globe.y, endY)};
    const float sx = endX - globe.x, sy = endY - globe.y;
    const float lengthSq = sx * sx + sy * sy;
    w.objectGrid.query(box, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if (&o == &globe || !beamMayHit(w, o) || lengthSq <= 0)
            return true;
        // The foot of the perpendicular from the centre must lie on the beam.
        const float t = ((o.x - globe.x) * sx + (o.y - globe.y) * sy) / lengthSq;
        if (t < 0 || t > 1)
            return true;
        const float dx = globe.x + t * sx - o.x, dy = globe.y + t * sy - o.y;
        if (dx * dx + dy * dy < o.shapeRadius * o.shapeRadius)
            struck.push_back(o.id);
        return true;
    });
    ServerObject* source = w.owningPlayer(&globe);
    for (std::uint32_t id : struck) {
        ServerObject* o = w.objectById(id);
        if (o == nullptr)
            continue;
        w.damage(ctx, *o, source, globe.id, 500, 16); // "DAMAGE_ZAP_RAY"
        w.playSound(298, *o);                         // "SentryRayHit"
    }
}

} // namespace qor::server
