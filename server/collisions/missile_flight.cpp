// The flight of the missiles that steer themselves: the chakram out and back,
// the pixie that hunts foes and swarms about its owner, the homing magic
// missile, the spell projectile carrying a spell to its target, the
// warrior's harpoon and the death ball. Each runs before the missile pass
// moves the missile; it steers by the velocity, or by the acceleration and
// drag the pass applies. Removing a missile only marks it: the rest of the
// handler still sees it.

#include "server/collisions/collision_rules.h"
#include "server/collisions/missile_collisions.h"
#include "server/combat/damage.h"
#include "server/creatures/sensing.h"
#include "server/motion/sight.h"
#include "server/spells/spell_cast.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/world.h"
#include "server/world/world_services.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t chakramLifetime = 150;
constexpr std::uint32_t magicMissileLifetime = 90;
constexpr std::uint32_t deathBallHarmAge = 10;
constexpr std::uint32_t deathBallLifetime = 120;
constexpr std::uint32_t searchPause = 7;
constexpr float pixieSwarmRange = 200.0f;
constexpr float pixieQuestRadius = 640.0f;
constexpr float pixieRadius = 250.0f;
constexpr float spellSearchRange = 600.0f;
constexpr float projectileFoeRange = 50.0f;
// Lines the flights test: doors block, windows near the start do not.
constexpr std::uint32_t flightRay = 9;
constexpr std::uint8_t opFxRicochet = 0x96;
constexpr std::uint8_t opFxGreenBolt = 0x98;
constexpr std::uint8_t opFxDurationSpell = 0x9E;
constexpr std::uint8_t harpoonLineKind = 7;
constexpr std::uint32_t villainBit = 10;
// Searches never reach farther than the map (70 cells of 85 units) and two.
constexpr float farthestSearch = 2.0f * 70.0f * 85.0f;

bool gone(const ServerObject* o) {
    return !o || o->destroyed();
}
bool goneOrDead(const ServerObject* o) {
    return !o || (o->flags & (DEAD | DESTROYED));
}

float squared(float dx, float dy) {
    return dx * dx + dy * dy;
}

// Turns the facing n steps toward a point: up when the point lies on the
// positive side of the facing (cross product at or above 0), else down.
void turnToward(ServerObject& m, float px, float py, int n) {
    const DirectionVector v = directionVector(static_cast<std::uint8_t>(m.facing));
    const double dx = static_cast<double>(px) - static_cast<double>(m.x);
    const double dy = static_cast<double>(py) - static_cast<double>(m.y);
    const double cross = static_cast<double>(v.x) * dy - static_cast<double>(v.y) * dx;
    m.facing = static_cast<std::uint16_t>((m.facing + (cross >= 0 ? n : 256 - n)) & 0xFF);
}

// Thrust along the facing at the missile's speed, under a drag factor.
void thrust(ServerObject& m, float drag) {
    const DirectionVector v = directionVector(static_cast<std::uint8_t>(m.facing));
    m.damping = drag;
    m.pushX = v.x * m.speed;
    m.pushY = v.y * m.speed;
}

// A tunable radius from the game data, kept to what a search can cover.
float reachOf(float value) {
    if (!(value > 0))
        return 0;
    return std::min(value, farthestSearch);
}

// The square about a point a search walks, a little wider so that objects
// exactly at the radius are met.
GridBox searchBox(float x, float y, float radius) {
    const float r = radius + 1.0f;
    return {x - r, y - r, x + r, y + r};
}

// Frames from a game-data number, truncated; a negative or unreadable value is 0.
std::uint32_t framesOf(float value) {
    return static_cast<std::uint32_t>(std::max(0, qor::floatToInt32(value)));
}

void releaseHarpoon(Fight& ctx, ServerObject& owner, bool withSound) {
    ctx.world.seams->ability->releaseHarpoon(ctx, owner, withSound);
}

// Every other missile of a type whose centre lies within the range of the
// missile, in grid order; empty while another grid walk runs.
void missilesNear(World& w, const ServerObject& m, const char* type, float range, std::vector<ServerObject*>& out) {
    out.clear();
    const float limit = range * range;
    w.objectGrid.query(searchBox(m.x, m.y, range), ObjectGrid::CellList::Centre, [&](ServerObject& o) {
        if (&o != &m && (o.classes & MISSILE) && o.typeAtom && atomIs(o.typeAtom, type) &&
            squared(o.x - m.x, o.y - m.y) <= limit)
            out.push_back(&o);
        return true;
    });
}

// The scratch of the searches: kept warm from frame to frame.
std::vector<ServerObject*>& scratch() {
    static thread_local std::vector<ServerObject*> list;
    return list;
}

} // namespace

void Fight::chakramInMotionUpdate(ServerObject& c) {
    World& w = world;
    if (!c.chakramData)
        return;
    ChakramData& record = *c.chakramData;
    ServerObject* item = c.inventory.empty() ? nullptr : w.objectById(c.inventory.front());
    if (gone(item)) {
        w.deleteObject(c);
        return;
    }
    if (record.lastHit != 0 && gone(w.objectById(record.lastHit)))
        record.lastHit = 0;
    ServerObject* thrower = w.objectById(c.ownerId);
    if (gone(thrower)) {
        record.state = 1;
        record.target = 0;
    } else {
        record.returnX = thrower->x;
        record.returnY = thrower->y;
        bool steerHome = false;
        if (w.seams->motion->traceRay(w, flightRay, c.x, c.y, thrower->x, thrower->y)) {
            if (record.state == 0) {
                record.target = thrower->id;
                if (thrower->flags & DEAD) {
                    record.target = 0;
                    record.state = 1;
                } else {
                    steerHome = true;
                }
            }
        } else {
            record.target = 0;
            steerHome = record.state == 0;
        }
        if (steerHome) {
            const float dx = record.returnX - c.x, dy = record.returnY - c.y;
            const float d = std::sqrt(squared(dx, dy));
            c.vx = dx * c.speed / (d + 0.1f);
            c.vy = dy * c.speed / (d + 0.1f);
        }
    }
    if (frame - c.createdFrame > chakramLifetime) {
        record.state = 1;
        record.target = 0;
    }
}

void Fight::pixieUpdate(ServerObject& p) {
    World& w = world;
    if (p.endFrame != 0 && p.endFrame < frame) {
        w.deleteObject(p);
        return;
    }
    ServerObject* target = w.objectById(p.homingTargetId);
    if (goneOrDead(target))
        target = nullptr;
    ServerObject* owner = w.objectById(p.ownerId);
    // A player held still keeps its pixies at home.
    const bool heldHome = owner && owner->playerData && (owner->flags & NO_UPDATE);
    bool chasing = false;
    if (p.flags & ENABLED) {
        if (frame - p.timer > searchPause) {
            target = pixieTarget(p);
            p.timer = frame;
            if (target == owner)
                target = nullptr;
        }
        if (target && !heldHome) {
            p.homingTargetId = target->id;
            turnToward(p, target->x, target->y, 32);
            chasing = true;
        }
    }
    if (!chasing) {
        p.homingTargetId = 0;
        std::vector<ServerObject*>& mates = scratch();
        missilesNear(w, p, "Pixie", pixieSwarmRange, mates);
        for (const ServerObject* mate : mates)
            if (mate->ownerId == p.ownerId)
                turnToward(p, mate->x, mate->y, 16);
        const float hx = owner ? owner->x : p.targetX, hy = owner ? owner->y : p.targetY;
        if (w.seams->motion->traceRay(w, flightRay, p.x, p.y, hx, hy))
            turnToward(p, hx, hy, 25);
    }
    thrust(p, 0.9f);
    if ((frame & 8) && owner) {
        if (w.seams->motion->canSee(w, p, *owner))
            p.lastSeenFrame = frame;
        const std::uint32_t timeout = 30u * framesOf(w.gameNumber("PixieReturnTimeout"));
        if (frame - p.lastSeenFrame > timeout) {
            w.placeAtObject(p, *owner);
            p.resendMask = -1;
            p.lastSeenFrame = frame;
        }
    }
}

ServerObject* Fight::pixieTarget(ServerObject& p) {
    World& w = world;
    if (w.objectGrid.queryDepth > 0)
        return nullptr;
    const float radius = (w.flags & world_flag::Quest) ? pixieQuestRadius : pixieRadius;
    const float limit = radius * radius;
    // The cheap tests during the walk; hostility and sight after it, since
    // they may walk the grid themselves.
    std::vector<ServerObject*>& found = scratch();
    found.clear();
    w.objectGrid.query(searchBox(p.x, p.y, radius), ObjectGrid::CellList::Box, [&](ServerObject& q) {
        if (&q != &p && q.holderId == 0 && (q.classes & (MONSTER | PLAYER | MONSTERGENERATOR)) && !(q.flags & DEAD) &&
            squared(q.x - p.x, q.y - p.y) < limit)
            found.push_back(&q);
        return true;
    });
    ServerObject* best = nullptr;
    float bestScore = 10000000.0f;
    for (ServerObject* q : found) {
        if (!w.isEnemy(p, *q) || !canSeeObject(w, p, *q))
            continue;
        float score = std::sqrt(squared(q->x - p.x, q->y - p.y)) + 0.001f;
        if ((q->enchantments >> villainBit) & 1u)
            score *= 1.0f / 3.0f;
        if (score < bestScore) {
            bestScore = score;
            best = q;
        }
    }
    return best;
}

void Fight::magicMissileUpdate(ServerObject& m) {
    World& w = world;
    ServerObject* owner = w.objectById(m.ownerId);
    if (gone(owner) || frame - m.createdFrame > magicMissileLifetime) {
        missileCollide(m, nullptr, 0, 0);
        w.deleteObject(m);
        return;
    }
    ServerObject* target = w.objectById(m.homingTargetId);
    if (goneOrDead(target)) {
        target = nullptr;
        m.homingTargetId = 0;
    }
    if (target) {
        turnToward(m, target->x, target->y, 42);
    } else if (frame % 8 == 0) {
        ServerObject* found = w.spellTarget(nullptr, &m, target_flag::EnemiesOnly, 0, owner, spellSearchRange);
        if (found && found != owner) {
            m.homingTargetId = found->id;
            turnToward(m, found->x, found->y, 42);
        } else {
            m.homingTargetId = 0;
        }
    }
    thrust(m, 0.8f);
}

void Fight::spellProjectileUpdate(ServerObject& m) {
    World& w = world;
    ServerObject* owner = w.objectById(m.ownerId);
    if (gone(owner))
        owner = nullptr;
    if (m.spellTargetId != 0 && gone(w.objectById(m.spellTargetId)))
        m.spellTargetId = 0;
    const std::uint32_t lifetime =
        framesOf(w.gameNumber(m.homingTargetId != 0 ? "TargetedSpellLifetime" : "UnTargetedSpellLifetime"));
    if (frame - m.createdFrame > lifetime) {
        std::vector<std::uint8_t> b{opFxRicochet};
        qor::appendU16(b, messageCoordinate(m.x));
        qor::appendU16(b, messageCoordinate(m.y));
        w.queueMessage(std::move(b), 0, 0);
        if (m.spellTargetId != 0) {
            ServerObject* foe = w.nearestFoe(m, projectileFoeRange);
            ServerObject* subject = w.objectById(m.spellTargetId);
            if (foe && subject && owner && m.carriedSpell > 0)
                Spells::cast(*this, static_cast<std::uint32_t>(m.carriedSpell), *owner, foe, m.param, owner, foe->x,
                             foe->y, subject);
        }
        m.flags |= DESTROYED;
        w.deleteObject(m);
        return;
    }
    ServerObject* target = w.objectById(m.homingTargetId);
    if (goneOrDead(target)) {
        target = nullptr;
        m.homingTargetId = 0;
    }
    if (!target && (frame - m.timer > searchPause || m.timer == m.createdFrame)) {
        const qor::things::ThingDb* db = things ? things : w.thingDb;
        const qor::things::SpellRecord* record =
            (db && m.carriedSpell > 0) ? db->spell(static_cast<std::uint32_t>(m.carriedSpell)) : nullptr;
        target = w.spellTarget(nullptr, &m, record ? record->flags : 0, 0, owner, spellSearchRange);
        m.timer = frame;
        m.homingTargetId = target ? target->id : 0;
    }
    const float hx = target ? target->x - m.x : m.vx;
    const float hy = target ? target->y - m.y : m.vy;
    const float length = std::sqrt(squared(hx, hy));
    m.damping = 0.9f;
    m.pushX = hx * m.speed / (length + 0.1f);
    m.pushY = hy * m.speed / (length + 0.1f);
}

void Fight::harpoonUpdate(ServerObject& h) {
    World& w = world;
    ServerObject* owner = h.ownerId != 0 ? w.objectById(h.ownerId) : nullptr;
    if (!owner || !owner->playerData)
        return;
    PlayerData& pd = *owner->playerData;
    if (owner->flags & (DEAD | DESTROYED)) {
        releaseHarpoon(*this, *owner, true);
        return;
    }
    auto headFor = [&h](const ServerObject& t) {
        const float dx = t.x - h.x, dy = t.y - h.y;
        const float d = std::sqrt(squared(dx, dy));
        if (d > 0) {
            h.vx = dx / d * h.speed;
            h.vy = dy / d * h.speed;
        }
    };
    if (h.homingTargetId != 0) {
        ServerObject* target = w.objectById(h.homingTargetId);
        if (goneOrDead(target)) {
            releaseHarpoon(*this, *owner, true);
            return;
        }
        if (pd.harpoonTarget == 0)
            headFor(*target);
    } else if (pd.harpoonTarget == 0) {
        ServerObject* found =
            harpoonTarget(h, owner, pd.cursorX, pd.cursorY, reachOf(w.gameNumber("MaxHarpoonDistance")));
        if (found && (sideOfFacing(static_cast<std::uint8_t>(h.facing), h.x, h.y, found->x, found->y) & 1)) {
            h.homingTargetId = found->id;
            headFor(*found);
        } else {
            h.homingTargetId = 0;
        }
    }
    const float d = edgeDistance(h, *owner);
    if (pd.harpoonTarget != 0) {
        ServerObject* hooked = w.objectById(pd.harpoonTarget);
        const bool broken = d > w.gameNumber("MaxHarpoonDistance");
        const bool reeledIn = !broken && d < w.gameNumber("MinHarpoonDistance");
        const bool tooLong = frame - pd.harpoonStartFrame > framesOf(w.gameNumber("MaxHarpoonExistence"));
        if (broken || reeledIn || tooLong || !hooked) {
            releaseHarpoon(*this, *owner, !reeledIn);
            return;
        }
        if (frame - pd.harpoonCheckFrame > 30) {
            pd.harpoonCheckFrame = frame;
            if (squared(hooked->x - pd.harpoonCheckX, hooked->y - pd.harpoonCheckY) < 1.0f) {
                releaseHarpoon(*this, *owner, true);
                return;
            }
            pd.harpoonCheckX = hooked->x;
            pd.harpoonCheckY = hooked->y;
        }
        if (!w.seams->motion->traceRay(w, flightRay, owner->x, owner->y, hooked->x, hooked->y) ||
            (hooked->flags & (DEAD | DESTROYED))) {
            releaseHarpoon(*this, *owner, true);
            return;
        }
        // It rides on what it holds.
        h.vx = h.vy = 0;
        h.pushX = h.pushY = 0;
        h.x = h.newX = h.frameStartX = hooked->x;
        h.y = h.newY = h.frameStartY = hooked->y;
        h.facing = hooked->facing;
    } else if (d > w.gameNumber("MaxHarpoonFlightDistance")) {
        releaseHarpoon(*this, *owner, true);
        return;
    }
    if (pd.harpoonStartFrame == 0) {
        std::vector<std::uint8_t> b{opFxDurationSpell, harpoonLineKind, 0};
        qor::appendU16(b, owner->networkNumber());
        qor::appendU16(b, h.networkNumber());
        w.queueMessage(std::move(b), 1, 0);
        pd.harpoonStartFrame = frame;
    }
}

ServerObject* Fight::harpoonTarget(ServerObject& h, ServerObject* owner, float x, float y, float radius) {
    World& w = world;
    if (w.objectGrid.queryDepth > 0 || !std::isfinite(x) || !std::isfinite(y) || !(radius >= 0))
        return nullptr;
    const float limit = radius * radius;
    std::vector<ServerObject*>& found = scratch();
    found.clear();
    w.objectGrid.query(searchBox(x, y, radius), ObjectGrid::CellList::Box, [&](ServerObject& q) {
        if (&q != &h && &q != owner && (q.classes & (MONSTER | PLAYER)) && !(q.flags & (DEAD | DESTROYED)) &&
            !q.deleted && q.holderId == 0 && squared(q.x - x, q.y - y) <= limit)
            found.push_back(&q);
        return true;
    });
    ServerObject* best = nullptr;
    float bestDistance = 0;
    for (ServerObject* q : found) {
        const float d = squared(q->x - x, q->y - y);
        if (best && !(d < bestDistance))
            continue;
        if (owner && !w.isEnemy(*owner, *q))
            continue;
        if (!w.seams->motion->traceRay(w, flightRay, h.x, h.y, q->x, q->y))
            continue;
        if (owner && !w.seams->motion->traceRay(w, flightRay, owner->x, owner->y, q->x, q->y))
            continue;
        best = q;
        bestDistance = d;
    }
    return best;
}

void Fight::deathBallUpdate(ServerObject& ball) {
    World& w = world;
    const std::uint32_t age = frame - ball.createdFrame;
    if (frame % 10 != 0) {
        const float range = reachOf(w.gameNumber("DeathBallCancelRange"));
        std::vector<ServerObject*> others;
        missilesNear(w, ball, "DeathBall", range, others);
        bool seen = false;
        for (ServerObject* other : others) {
            if (other->holderId != 0 || !w.seams->motion->canSee(w, ball, *other))
                continue;
            seen = true;
            if (other->deleted || other->destroyed())
                continue;
            std::vector<std::uint8_t> b{opFxGreenBolt};
            qor::appendU16(b, messageCoordinate(ball.x));
            qor::appendU16(b, messageCoordinate(ball.y));
            qor::appendU16(b, messageCoordinate(other->x));
            qor::appendU16(b, messageCoordinate(other->y));
            qor::appendU16(b, 10);
            w.queueMessage(std::move(b), 0, 0);
            w.deleteObject(*other);
        }
        if (seen)
            w.deleteObject(ball);
    }
    if (age > deathBallHarmAge)
        w.damageAt(*this, qor::floatToInt32(w.gameNumber("DeathBallNearbyDamage")), damage_type::CRUSH, &ball, nullptr,
                   false, ball.x, ball.y, w.gameNumber("DeathBallOutRadius"), w.gameNumber("DeathBallInRadius"));
    if (age > deathBallLifetime)
        w.deleteObject(ball);
}

bool CollisionRules::missileUpdate(Fight& ctx, ServerObject& missile) {
    switch (atomId(missile.updateAtom)) {
        case atom::ChakramInMotionUpdate:
            if (!missile.chakramData)
                return false;
            ctx.chakramInMotionUpdate(missile);
            return true;
        case atom::DeathBallUpdate:
            ctx.deathBallUpdate(missile);
            return true;
        case atom::HarpoonUpdate:
            ctx.harpoonUpdate(missile);
            return true;
        case atom::MagicMissileUpdate:
            ctx.magicMissileUpdate(missile);
            return true;
        case atom::PixieUpdate:
            ctx.pixieUpdate(missile);
            return true;
        case atom::SpellProjectileUpdate:
            ctx.spellProjectileUpdate(missile);
            return true;
        default:
            return false;
    }
}

} // namespace qor::server
