// Which objects a missile may touch, and the creature's threat test built on
// it: the nearest missile flying at a creature that could hit it.

#include "server/creatures/missile_touch.h"

#include "server/creatures/sensing.h"
#include "server/world/directions.h"
#include "server/world/world.h"

#include <array>
#include <cmath>
#include <utility>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t missileMagic = 1u << 1;
constexpr std::size_t threatLimit = 32;

} // namespace

std::uint8_t missileCanHit(World& w, const ServerObject& missile, const ServerObject& other) {
    if (other.classes & MISSILE)
        return 0;
    if (missile.deleted || other.deleted || missile.destroyed() || other.destroyed())
        return 0;
    if (missile.collides == 0 || other.collides == 0)
        return 0;
    if (other.flags & NO_COLLIDE)
        return 0;
    if (other.flags & MISSILE_HIT)
        return other.collides;
    if (((missile.flags & (BELOW | SHORT)) && (other.flags & AIRBORNE)) ||
        ((other.flags & (BELOW | SHORT)) && (missile.flags & AIRBORNE)))
        return 0;
    if (((missile.flags | other.flags) & NO_COLLIDE_OWNER) && w.sameSide(missile, other))
        return 0;
    ServerObject* owner = presentObject(w, missile.ownerId);
    if (owner && !(missile.subclasses & missileMagic) && (owner->classes & MONSTER) && (other.classes & MONSTER)) {
        ServerObject& target = const_cast<ServerObject&>(other);
        const bool hostile = w.isEnemy(*owner, target) && !w.sameSide(*owner, other);
        return hostile ? other.collides : 0;
    }
    return other.collides;
}

ServerObject* World::incomingMissile(ServerObject& c) {
    const DirectionVector dir = directionVector(static_cast<std::uint8_t>(c.facing));
    // Missiles that pass every test but sight, nearest kept when there are
    // more than fit; sight is tested after the walk (it walks the grid itself).
    std::array<std::pair<float, ServerObject*>, threatLimit> found{};
    std::size_t count = 0;
    const GridBox box{c.x - 100, c.y - 100, c.x + 100, c.y + 100};
    // Missiles keep only their centre entry in the grid; the query walks only
    // the cells that hold one and passes the other objects there without
    // reading them.
    objectGrid.queryMissiles(box, [&](ServerObject& m) {
        const float dx = m.x - c.x, dy = m.y - c.y;
        const float d2 = dx * dx + dy * dy;
        if (!(d2 <= 10000.0f) || !(m.classes & MISSILE) || m.deleted || m.holderId != 0)
            return true;
        if (missileCanHit(*this, m, c) == 0)
            return true;
        if (sameSide(m, c) && !friendlyFire)
            return true;
        if (sideOfFacing(static_cast<std::uint8_t>(c.facing), c.x, c.y, m.x, m.y) != 1)
            return true;
        if (!(dir.x * m.vx + dir.y * m.vy < 0))
            return true;
        if (!(std::fabs(dir.x * dy - dir.y * dx) < 20.0f))
            return true;
        const float dl = std::sqrt(d2), vl = std::sqrt(m.vx * m.vx + m.vy * m.vy);
        if (!(-((dx / dl) * (m.vx / vl) + (dy / dl) * (m.vy / vl)) > 0.7f))
            return true;
        if (count < threatLimit) {
            found[count++] = {d2, &m};
        } else {
            std::size_t far = 0;
            for (std::size_t i = 1; i < count; ++i)
                if (found[i].first >= found[far].first)
                    far = i;
            if (d2 < found[far].first) {
                for (std::size_t i = far; i + 1 < count; ++i)
                    found[i] = found[i + 1];
                found[count - 1] = {d2, &m};
            }
        }
        return true;
    });
    ServerObject* best = nullptr;
    float bestD2 = 1000000000.0f;
    for (std::size_t i = 0; i < count; ++i)
        if (found[i].first < bestD2 && canSeeObject(*this, c, *found[i].second)) {
            bestD2 = found[i].first;
            best = found[i].second;
        }
    return best;
}

} // namespace qor::server
