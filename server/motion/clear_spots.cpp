// A spot near a point that a straight line from the point reaches without
// crossing a wall: tries spiral inward from a random angle, and the point
// itself answers when none is clear.

#include "server/motion/motion_rules.h"
#include "server/motion/wall_grid.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/core/rounding.h"

namespace qor::server {

RayPoint World::clearPointNear(std::minstd_rand& stream, float x, float y, float radius) const {
    float angle = randomFloat(stream, -3.1415927f, 3.1415927f);
    float r = radius;
    for (int i = 0; i < 64; ++i) {
        angle += 1.8849557f;
        const float cx = x + static_cast<float>(qor::cosNearest(angle)) * r;
        const float cy = y + static_cast<float>(qor::sinNearest(angle)) * r;
        if (traceRay(ray_mode::Doors, nullptr, x, y, cx, cy))
            return {cx, cy};
        r -= radius / 64;
    }
    return {x, y};
}

void MotionRules::clearPointNear(World& world, std::minstd_rand& rng, float& x, float& y, float radius) {
    const RayPoint p = world.clearPointNear(rng, x, y, radius);
    x = p.x;
    y = p.y;
}

} // namespace qor::server
