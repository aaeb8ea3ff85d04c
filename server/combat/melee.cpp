#include "server/combat/melee.h"

#include "server/combat/damage.h"
#include "server/motion/sight.h"
#include "server/world/directions.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

float edgeDistance(const ServerObject& o, float x, float y) {
    const float dx = o.x - x, dy = o.y - y;
    const float centre = std::sqrt(dx * dx + dy * dy);
    float d = centre;
    if (o.shapeKind == 2) {
        d = centre - o.shapeRadius;
    } else if (o.shapeKind == 3) {
        const GridBox b = shapeBox(o, o.x, o.y);
        const float ex = std::max({b.minX - x, 0.0f, x - b.maxX});
        const float ey = std::max({b.minY - y, 0.0f, y - b.maxY});
        d = std::sqrt(ex * ex + ey * ey);
    }
    return d < 0 ? 0 : d;
}

bool World::meleeHit(Fight& ctx, ServerObject& attacker, const MeleeBlow& given) {
    MeleeBlow blow = given;
    const float cx = blow.atPoint ? blow.pointX : attacker.x;
    const float cy = blow.atPoint ? blow.pointY : attacker.y;
    ServerObject* weapon = blow.weaponId ? objectById(blow.weaponId) : nullptr;
    if (weapon)
        blow.amount = seams->item->missileModifierDamage(ctx, *weapon, attacker, blow.amount);
    ServerObject* chosen = nullptr;
    const bool solid = meleeSweep(ctx, attacker, blow, chosen);
    if (ctx.things) {
        const float r = blow.reach + (blow.atPoint ? 25.0f : 0.0f);
        seams->combat->damageWallsInArea(ctx, floatToInt32(cx - r) / 23, floatToInt32(cy - r) / 23,
                                         floatToInt32(cx + r) / 23, floatToInt32(cy + r) / 23,
                                         floatToInt32(static_cast<double>(blow.amount) + 0.5), cx, cy, r,
                                         weapon ? weapon : &attacker);
    }
    if (weapon && solid)
        seams->item->damageItem(ctx, *weapon, chosen, chosen, blow.damageType,
                                floatToInt32(static_cast<double>(blow.amount) * gameNumber("ItemDamagePercentage")),
                                false);
    return solid;
}

bool World::meleeSweep(Fight& ctx, ServerObject& attacker, const MeleeBlow& blow, ServerObject*& chosen) {
    chosen = nullptr;
    const float cx = blow.atPoint ? blow.pointX : attacker.x;
    const float cy = blow.atPoint ? blow.pointY : attacker.y;
    const GridBox square{cx - blow.reach, cy - blow.reach, cx + blow.reach, cy + blow.reach};
    bool solid = false;
    // Tests 1 to 4 for a candidate in reach; strikes when they pass.
    auto tryStrike = [&](ServerObject& t) {
        if (!(sideOfFacing(static_cast<std::uint8_t>(attacker.facing), attacker.x, attacker.y, t.x, t.y) & blow.sides))
            return;
        if (t.hasFlag(DEAD | NO_COLLIDE) || (t.hasFlag(ALLOW_OVERLAP) && !blow.hitsOverlap))
            return;
        if (t.material != 0x4000)
            solid = true;
        if (seams->motion->traceRay(*this, 5, attacker.x, attacker.y, t.x, t.y))
            meleeStrike(ctx, attacker, blow, t);
    };
    if (blow.atPoint) {
        std::vector<ServerObject*> inReach;
        const bool walked = objectGrid.query(square, ObjectGrid::CellList::Box, [&](ServerObject& t) {
            if (&t != &attacker && blow.reach - edgeDistance(t, cx, cy) > 0)
                inReach.push_back(&t);
            return true;
        });
        if (!walked)
            return false;
        for (ServerObject* t : inReach)
            tryStrike(*t);
        return solid;
    }
    const DirectionVector facing = directionVector(static_cast<std::uint8_t>(attacker.facing));
    float best = blow.reach;
    ServerObject* taken = nullptr;
    const bool walked = objectGrid.query(square, ObjectGrid::CellList::Box, [&](ServerObject& t) {
        if (&t == &attacker || t.hasFlag(BELOW | ALLOW_OVERLAP | NO_COLLIDE | DEAD))
            return true;
        if (blow.reach - edgeDistance(t, cx, cy) <= 0)
            return true;
        if (t.hasClass(MONSTER | PLAYER)) {
            if (!isEnemy(attacker, t))
                return true;
        } else if (t.hasFlag(SHORT) && !t.hasFlag(MISSILE_HIT)) {
            return true;
        }
        // Seen by the attacker: a blinded one picks nothing; an invisible
        // target standing before it may still be struck.
        if (!canDetect(attacker, t, detect_flag::IgnoreInvisible) || !seams->motion->canSee(*this, attacker, t))
            return true;
        const float dx = t.x - attacker.x, dy = t.y - attacker.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len == 0 || (dx / len) * facing.x + (dy / len) * facing.y <= 0.5f)
            return true;
        const float d = edgeDistance(t, attacker.x, attacker.y);
        if (!taken) {
            if (d < best) {
                taken = &t;
                best = d;
            }
        } else if (!taken->hasClass(MONSTER) && (d < best || t.hasClass(MONSTER))) {
            taken = &t;
            best = d;
        }
        return true;
    });
    if (!walked)
        return false;
    chosen = taken;
    if (taken)
        tryStrike(*taken);
    return solid;
}

void World::meleeStrike(Fight& ctx, ServerObject& attacker, const MeleeBlow& blow, ServerObject& t) {
    ServerObject* weapon = blow.weaponId ? objectById(blow.weaponId) : nullptr;
    const std::int64_t rounded = floatToInt64(static_cast<double>(blow.amount) + 0.5);
    const int amount = rounded == std::numeric_limits<std::int64_t>::min() ? 0 : static_cast<int>(rounded);
    seams->item->modifierHitEffects(ctx, t, attacker, weapon, amount);
    damage(ctx, t, &attacker, blow.weaponId, amount, blow.damageType);
    if ((flags & (world_flag::Solo | world_flag::StaticAsObjects)) && attacker.hasClass(PLAYER) &&
        !t.hasClass(MONSTER) && t.maxHealth != 0 && !t.hasFlag(DEAD | DESTROYED) && !t.deleted)
        queuePointMessage(0x8B, t.x, t.y);
    if (blow.weaponId == 0 && attacker.playerData && attacker.playerData->punchKind == 25 && !t.hasFlag(DESTROYED) &&
        !t.holderId && t.collides && !t.hasFlag(STILL))
        seams->motion->pushAway(*this, t, attacker.x, attacker.y, 20.0f);
}

} // namespace qor::server
