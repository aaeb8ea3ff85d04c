// Foes about a player through the world's object grid.

#include "modes/tide/foe_search.h"

#include "server/world/world.h"

#include <algorithm>

namespace qor::server {

bool isFoe(World& world, ServerObject& player, ServerObject& object) {
    if (!object.monsterData || object.destroyed() || object.deleted || (object.flags & object_flag::DEAD) ||
        object.health == 0 || &object == &player)
        return false;
    return world.isEnemy(player, object);
}

namespace {

// Visits the foes strictly within the range; visit returns false to stop.
template <class Visit>
void forFoesWithin(World& world, ServerObject& player, float range, Visit&& visit) {
    const float px = player.x, py = player.y;
    const float limit = range * range;
    const GridBox square{px - range, py - range, px + range, py + range};
    world.objectGrid.query(square, ObjectGrid::CellList::Box, [&](ServerObject& o) {
        const float dx = o.x - px, dy = o.y - py;
        const float d2 = dx * dx + dy * dy;
        if (!(d2 < limit) || !isFoe(world, player, o))
            return true;
        return visit(o, d2);
    });
}

} // namespace

NearFoes nearestFoes(World& world, ServerObject& player, float range) {
    NearFoes near;
    forFoesWithin(world, player, range, [&near](ServerObject& o, float d2) {
        if (near.count < NearFoes::kMost) {
            near.foes[near.count++] = {&o, d2};
            return true;
        }
        std::size_t farthest = 0;
        for (std::size_t i = 1; i < near.count; ++i)
            if (near.foes[i].distanceSquared > near.foes[farthest].distanceSquared)
                farthest = i;
        if (d2 < near.foes[farthest].distanceSquared)
            near.foes[farthest] = {&o, d2};
        return true;
    });
    std::sort(near.foes.begin(), near.foes.begin() + static_cast<std::ptrdiff_t>(near.count),
              [](const NearFoes::Foe& a, const NearFoes::Foe& b) { return a.distanceSquared < b.distanceSquared; });
    return near;
}

bool anyFoeNear(World& world, ServerObject& player, float range) {
    bool found = false;
    forFoesWithin(world, player, range, [&found](ServerObject&, float) {
        found = true;
        return false;
    });
    return found;
}

bool inSight(const World& world, const ServerObject& from, const ServerObject& to) {
    return world.traceRay(5, nullptr, from.x, from.y, to.x, to.y);
}

} // namespace qor::server
