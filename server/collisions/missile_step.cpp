// The world's pass over its flying missiles: each missile gets its kind's
// flight hook (or ages), moves by its velocity in sub-steps of at most six
// units, and stops at the first object or wall it meets, whose hit its
// collide handler decides.

#include "server/collisions/collision_rules.h"
#include "server/combat/damage.h"
#include "server/motion/wall_grid.h"
#include "server/world/fight.h"
#include "server/world/world.h"

#include <cmath>

namespace qor::server {

using namespace object_flag;

namespace {

// A missile ages out after this many frames unless its kind's hook rules it.
constexpr std::uint32_t missileLifetime = 40;
constexpr std::uint32_t fragmentHarmAge = 10;
constexpr std::uint32_t fragmentLifetime = 60;
constexpr float subStepLength = 6.0f;
// A move longer than the grid's diagonal leaves it, wherever it starts.
constexpr float longestMove = 70.0f * 85.0f * 1.4142136f;

bool isFist(const ServerObject& o) {
    return atomIs(o.typeAtom, "SmallFist") || atomIs(o.typeAtom, "MediumFist") || atomIs(o.typeAtom, "LargeFist");
}

// The missile's bounds about (x, y): a point, the square about a circle or
// the square about a box turned 45 degrees.
GridBox missileBounds(const ServerObject& m, float x, float y) {
    if (m.shapeKind == 2) {
        const float r = m.shapeRadius;
        return {x - r, y - r, x + r, y + r};
    }
    if (m.shapeKind == 3) {
        const float c = 0.35355f * m.shapeWidth, e = 0.35355f * m.shapeHeight;
        return {x - c - e, y - c - e, x + c + e, y + c + e};
    }
    return {x, y, x, y};
}

// The kind's hook before the move; false when the pass's age rule applies.
bool runFlightHook(Fight& ctx, ServerObject& m) {
    World& w = ctx.world;
    const std::uint32_t age = ctx.frame - m.createdFrame;
    switch (atomId(m.updateAtom)) {
        case atom::HomingProjectileUpdate:
            return true;
        case atom::DeathBallFragmentUpdate:
            if (age > fragmentHarmAge)
                w.damageAt(ctx, 20, damage_type::CRUSH, &m, nullptr, false, m.x, m.y, 25, 0);
            if (age > fragmentLifetime)
                w.deleteObject(m);
            return true;
        case atom::ChakramInMotionUpdate:
            return m.chakramData && w.seams->collision->missileUpdate(ctx, m);
        case atom::DeathBallUpdate:
        case atom::HarpoonUpdate:
        case atom::MagicMissileUpdate:
        case atom::PixieUpdate:
        case atom::SpellProjectileUpdate:
            return w.seams->collision->missileUpdate(ctx, m);
        default:
            return false;
    }
}

} // namespace

void CollisionRules::projectileFrame(Fight& ctx) {
    ctx.world.missilePass(ctx);
}

void World::missilePass(Fight& ctx) {
    for (std::uint32_t e = objectGrid.missileListHead; e != 0;) {
        ServerObject* m = objectGrid.entries[e - 1].object;
        if (m && !(m->flags & (NO_UPDATE | DESTROYED)) && !m->deleted && m->holderId == 0) {
            missileStep(ctx, *m);
            // The step may have let the missile go: read the next entry after it.
            e = objectGrid.entries[e - 1].listNext;
            moveObject(*m, &ctx.missileOldBounds, m->x, m->y);
        } else {
            e = objectGrid.entries[e - 1].listNext;
        }
    }
}

void World::missileStep(Fight& ctx, ServerObject& m) {
    if (!runFlightHook(ctx, m) && ctx.frame - m.createdFrame > missileLifetime) {
        ctx.missileCollide(m, nullptr, 0, 0);
        deleteObject(m);
    }
    ctx.missileOldBounds = missileBounds(m, m.x, m.y);
    m.vx = (m.vx + m.pushX) * m.damping;
    m.vy = (m.vy + m.pushY) * m.damping;
    m.newX = m.x + m.vx;
    m.newY = m.y + m.vy;

    const float dx = m.newX - m.x, dy = m.newY - m.y;
    const float d2 = dx * dx + dy * dy;
    if (!std::isfinite(m.newX) || !std::isfinite(m.newY) || !(d2 <= longestMove * longestMove)) {
        // Nowhere on the map: the missile has left it.
        m.newX = m.x;
        m.newY = m.y;
        deleteObject(m);
    } else if (!(m.flags & (DESTROYED | NO_COLLIDE)) && !m.deleted) {
        ServerObject* hit = nullptr;
        float fromX = m.x, fromY = m.y;
        if (d2 > subStepLength * subStepLength) {
            const auto n = static_cast<std::uint32_t>(std::sqrt(d2 / (subStepLength * subStepLength)));
            const float sx = dx / static_cast<float>(n + 1), sy = dy / static_cast<float>(n + 1);
            for (std::uint32_t i = 0; i <= n && !hit; ++i) {
                fromX = m.x + sx * static_cast<float>(i);
                fromY = m.y + sy * static_cast<float>(i);
                const float toX = i == n ? m.newX : fromX + sx, toY = i == n ? m.newY : fromY + sy;
                hit = ctx.missileHitAt(m, fromX, fromY, toX, toY);
            }
        } else {
            hit = ctx.missileHitAt(m, m.x, m.y, m.newX, m.newY);
        }
        RayHit wall{};
        bool objectWins = hit != nullptr;
        if (!traceRay(5, &wall, m.x, m.y, m.newX, m.newY)) {
            ctx.hitWallX = wall.cellX;
            ctx.hitWallY = wall.cellY;
            ctx.wallHit = 1;
            float n1 = 0, n2 = 0;
            const bool stops = wallBounceNormal(wall.x, wall.y, wall.cellX, wall.cellY, m.x, m.y, n1, n2);
            m.newX = m.x;
            m.newY = m.y;
            if (hit && stops) {
                const float ox = hit->x - m.x, oy = hit->y - m.y;
                const float wx = wall.x - m.x, wy = wall.y - m.y;
                objectWins = ox * ox + oy * oy < wx * wx + wy * wy;
            }
            if (stops && !objectWins)
                ctx.missileCollide(m, nullptr, n1, n2);
        }
        if (objectWins && !isFist(*hit)) {
            ctx.missileCollide(m, hit, fromX - hit->x, fromY - hit->y);
            if (!(hit->flags & DESTROYED))
                seams->collision->collide(ctx, *hit, &m);
        }
        ctx.wallHit = 0;
    }
    m.pushX = m.pushY = 0;
    m.prevX = m.x;
    m.prevY = m.y;
    m.x = m.frameStartX = m.newX;
    m.y = m.frameStartY = m.newY;
    if (!m.deleted)
        m.resendMask = -1;
}

} // namespace qor::server
