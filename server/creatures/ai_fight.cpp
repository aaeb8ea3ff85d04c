// Fighting, shooting, retreating and fleeing.

#include "server/combat/damage.h"
#include "server/creatures/ai_action_support.h"
#include "server/creatures/ai_actions.h"
#include "server/creatures/sensing.h"
#include "server/motion/path_search.h"
#include "server/world/directions.h"
#include "server/world/world.h"
#include "server/world/world_services.h"

#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

using namespace ai;
using namespace ai_support;
using namespace monster_status;

namespace {

ServerObject* existingEnemy(World& w, const MonsterData& m) {
    return m.enemy ? w.objectById(m.enemy) : nullptr;
}

bool isNpc(const ServerObject& c) {
    return (c.subclasses & monster_subclass::NPC) != 0;
}

constexpr std::uint32_t missileWeapons = weapon_subclass::QUIVER | weapon_subclass::BOW | weapon_subclass::CROSSBOW |
                                         weapon_subclass::ARROW | weapon_subclass::BOLT | weapon_subclass::CHAKRAM |
                                         weapon_subclass::SHURIKEN | weapon_subclass::MAGIC_STAVES;

bool hasMissileAttack(const ServerObject& c) {
    const MonsterData& m = *c.monsterData;
    if (isNpc(c))
        return (m.weaponClasses & missileWeapons) != 0;
    return m.monsterRecord && !m.monsterRecord->missileName.empty();
}

float missileRange(const MonsterData& m) {
    return m.monsterRecord ? m.monsterRecord->missileAttackRange : 0.0f;
}
float meleeRange(const MonsterData& m) {
    return m.monsterRecord ? m.monsterRecord->meleeAttackRange : 0.0f;
}

// The share of its health a creature has (1 without a maximum).
float healthFraction(const ServerObject& c) {
    return c.maxHealth == 0 ? 1.0f : static_cast<float>(c.health) / static_cast<float>(c.maxHealth);
}

// Healthy again, unless a spell caster cut off from its spells.
bool recovered(const ServerObject& c) {
    const MonsterData& m = *c.monsterData;
    if ((m.status & CAN_CAST_SPELLS) && hasEnchantment(c, enchant::ANTI_MAGIC))
        return false;
    return m.resumeLevel <= healthFraction(c);
}

void missilePlan(Fight& fight, ServerObject& creature, ServerObject& enemy) {
    const MonsterData& m = *creature.monsterData;
    pushWord(fight, creature, DEPENDENCY_NO_NEW_ENEMY, enemy.id);
    pushWord(fight, creature, DEPENDENCY_CAN_SEE, enemy.id);
    pushPoint(fight, creature, ACTION_MISSILE_ATTACK, enemy.x, enemy.y, enemy.id);
    pushWord(fight, creature, ACTION_FACE_OBJECT, enemy.id);
    if (m.status & HOLD_YOUR_GROUND)
        return;
    // Walk closer while the line of fire is blocked or the enemy out of range.
    pushWord(fight, creature, DEPENDENCY_BLOCKED_LINE_OF_FIRE, enemy.id);
    pushFloat(fight, creature, DEPENDENCY_OBJECT_FARTHER_THAN, missileRange(m), enemy.id);
    push(fight, creature, DEPENDENCY_OR);
    pushPoint(fight, creature, ACTION_MOVE_TO, enemy.x, enemy.y, enemy.id);
}

void releaseMissile(Fight& fight, ServerObject& creature, const AiStackEntry& top) {
    World& w = fight.world;
    const MonsterData& m = *creature.monsterData;
    const std::string& name = m.monsterRecord->missileName;
    ServerObject* missile =
        fight.things->find(name) ? w.createObject(*fight.things, name, creature.x, creature.y) : nullptr;
    if (!missile)
        return;
    const float s = missile->speed;
    float aimX = pointAx(top), aimY = pointAy(top);
    const std::uint32_t targetId = top.wordB();
    if (ServerObject* target = targetId ? w.objectById(targetId) : nullptr) {
        aimX = target->x;
        aimY = target->y;
        // Lead a moving target by its flight time; a missile that does not
        // fly has no flight time and aims at the target itself.
        if (s > 0) {
            const float t = std::sqrt(distanceSquared(creature, *target)) / s;
            aimX += target->vx * t;
            aimY += target->vy * t;
        }
    }
    const DirectionVector dir = directionVector(static_cast<std::uint8_t>(creature.facing & 0xFF));
    if (!usableGoal(aimX, aimY)) {
        // No point to aim at (a restored entry may hold any bytes): straight ahead.
        aimX = creature.x + dir.x;
        aimY = creature.y + dir.y;
    }
    const float ox = aimX - creature.x, oy = aimY - creature.y;
    const float len = std::sqrt(ox * ox + oy * oy) + 0.1f;
    const float vx = s * ox / len, vy = s * oy / len;
    const float reach = creature.shapeRadius + 4;
    const float sx = creature.x + dir.x * reach, sy = creature.y + dir.y * reach;
    if (!w.seams->motion->traceRay(w, 5, creature.x, creature.y, sx + vx, sy + vy)) {
        // Shot into a wall: gone in the frame it was made.
        w.deleteObject(*missile);
        missile->flags |= object_flag::DESTROYED;
        return;
    }
    missile->x = missile->newX = missile->prevX = missile->frameStartX = sx;
    missile->y = missile->newY = missile->prevY = missile->frameStartY = sy;
    using namespace object_flag;
    missile->flags &=
        ~(ACTIVE | DESTROYED | EQUIPPED | FALLING | IN_HOLE | ON_OBJECT | PENDING | STILL | SELECTED | MARKED);
    missile->flags |= ACTIVE;
    missile->timer = missile->createdFrame = fight.frame;
    w.changeOwner(&creature, *missile);
    missile->vx = vx;
    missile->vy = vy;
    missile->facing = creature.facing;
}

} // namespace

void aiFight(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    const std::uint32_t now = fight.frame;
    AiStackEntry& top = topEntry(m);
    if (now - top.wordB() > 300) {
        aiPopAction(fight, creature);
        return;
    }
    ServerObject* enemy = existingEnemy(w, m);
    if (!enemy) {
        float ax = pointAx(top), ay = pointAy(top);
        if ((m.status & HOLD_YOUR_GROUND) || !usableGoal(ax, ay)) {
            aiPopAction(fight, creature);
            return;
        }
        // Where the enemy was lost: is it lying dead there?
        ServerObject* lost = nullptr;
        if (m.lostEnemy != 0)
            w.objectGrid.query(GridBox{ax - 30, ay - 30, ax + 30, ay + 30}, ObjectGrid::CellList::Box,
                               [&](ServerObject& o) {
                                   if (o.id == m.lostEnemy && distanceSquared(o.x, o.y, ax, ay) < 900)
                                       lost = &o;
                                   return true;
                               });
        if (lost && lost->hasFlag(object_flag::DEAD)) {
            aiPopAction(fight, creature);
            if (m.soundSource == m.lostEnemy)
                m.sound = 0;
            return;
        }
        if (distanceSquared(creature.x, creature.y, ax, ay) >= 64) {
            // Walk to where it was last known until some enemy comes into sight.
            push(fight, creature, DEPENDENCY_NO_VISIBLE_ENEMY);
            pushPoint(fight, creature, ACTION_MOVE_TO, ax, ay, 0);
        } else {
            aiPopAction(fight, creature);
        }
        return;
    }
    top.setWordB(now);
    if (enemy->health == 0 && enemy->maxHealth != 0) {
        aiPopAction(fight, creature);
        return;
    }
    if (!hasEnchantment(creature, enchant::ANTI_MAGIC)) {
        if (w.seams->spell->aiCastProtection(fight, creature) ||
            w.seams->spell->aiCastDisabling(fight, creature, *enemy))
            return;
    }
    aiAttackPlan(fight, creature, *enemy);
}

void aiAttackPlan(Fight& fight, ServerObject& creature, ServerObject& enemy) {
    const MonsterData& m = *creature.monsterData;
    if (!hasEnchantment(creature, enchant::ANTI_MAGIC) &&
        fight.world.seams->spell->aiCastOffensive(fight, creature, enemy))
        return;
    if (hasMissileAttack(creature)) {
        if (canMelee(creature) && edgeDistance(creature, enemy) < 0.5f * missileRange(m))
            aiMeleePlan(fight, creature, enemy, true);
        else
            missilePlan(fight, creature, enemy);
        return;
    }
    if (canMelee(creature))
        aiMeleePlan(fight, creature, enemy, true);
    else if (!(m.status & CAN_CAST_SPELLS))
        aiMeleePlan(fight, creature, enemy, false);
}

void aiMeleePlan(Fight& fight, ServerObject& creature, ServerObject& enemy, bool melee) {
    const MonsterData& m = *creature.monsterData;
    pushWord(fight, creature, DEPENDENCY_NO_NEW_ENEMY, enemy.id);
    pushWord(fight, creature, DEPENDENCY_ALIVE, enemy.id);
    if (melee) {
        // Back to shooting once the enemy is far enough.
        if (hasMissileAttack(creature))
            pushFloat(fight, creature, DEPENDENCY_OBJECT_CLOSER_THAN, 0.6f * missileRange(m), enemy.id);
        pushWord(fight, creature, DEPENDENCY_CAN_SEE, enemy.id);
        push(fight, creature, ACTION_MELEE_ATTACK);
        pushWord(fight, creature, ACTION_FACE_OBJECT, enemy.id);
        pushFloat(fight, creature, DEPENDENCY_OBJECT_FARTHER_THAN, meleeRange(m), enemy.id);
        if (isNpc(creature)) {
            push(fight, creature, DEPENDENCY_WAIT_FOR_STAMINA);
            push(fight, creature, DEPENDENCY_OR);
        }
    }
    pushPoint(fight, creature, ACTION_MOVE_TO, enemy.x, enemy.y, enemy.id);
}

void aiMissileAttack(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    if (isNpc(creature)) {
        if (!w.seams->creature->npcWeaponAttack(fight, creature))
            aiPopAction(fight, creature);
        return;
    }
    if (m.monsterRecord && m.animFrame == m.monsterRecord->missileAttackFrame && m.animTick == 0 && fight.things) {
        const AiStackEntry top = topEntry(m);
        releaseMissile(fight, creature, top);
        w.seams->sound->playCreatureSound(w, creature, 11);
    }
    if (m.animDone)
        aiPopAction(fight, creature);
}

void aiRetreat(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    const std::uint32_t now = fight.frame;
    if (recovered(creature)) {
        aiPopAction(fight, creature);
        return;
    }
    ServerObject* enemy = existingEnemy(w, m);
    if (!enemy) {
        if (!(healthFraction(creature) < m.resumeLevel))
            return;
        const float range = (w.flags & world_flag::Quest) ? 640.0f : 250.0f;
        ServerObject* food = w.seams->creature->findFood(w, creature, range);
        push(fight, creature, DEPENDENCY_NOT_HEALTHY);
        push(fight, creature, DEPENDENCY_NO_VISIBLE_ENEMY);
        if (!food) {
            push(fight, creature, DEPENDENCY_NO_VISIBLE_FOOD);
            pushWord(fight, creature, ACTION_ROAM, 0, 0x80);
        } else {
            pushPoint(fight, creature, DEPENDENCY_OBJECT_AT_VISIBLE_LOCATION, food->x, food->y, food->id);
            pushWord(fight, creature, ACTION_PICKUP_OBJECT, food->id);
            pushPoint(fight, creature, ACTION_MOVE_TO, food->x, food->y, food->id);
        }
        return;
    }
    if (!hasEnchantment(creature, enchant::ANTI_MAGIC) && w.seams->spell->aiCastEscape(fight, creature))
        return;
    pushWord(fight, creature, DEPENDENCY_TIME, now + static_cast<std::uint32_t>(randomInt(fight, 120, 180)));
    pushPoint(fight, creature, ACTION_FLEE, enemy->x, enemy->y, 0);
}

void aiFlee(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    const std::uint32_t now = fight.frame;
    if (creature.baseSpeed < 0.01f) {
        aiPopAction(fight, creature);
        return;
    }
    if (ServerObject* enemy = existingEnemy(w, m)) {
        topEntry(m).setPointA(enemy->x, enemy->y);
        if (distanceSquared(creature, *enemy) < m.fleeRange * m.fleeRange && now - m.localPlanFrame > 15)
            m.localCount = 0;
        const float a = m.aggression;
        if ((m.status & CAN_CAST_SPELLS) && !hasEnchantment(creature, enchant::ANTI_MAGIC) &&
            (a >= 0.33f || a == 0.08f)) {
            const bool cast = aiHasAction(creature, ACTION_RETREAT) ? w.seams->spell->aiCastEscape(fight, creature)
                                                                    : w.seams->spell->aiCastProtection(fight, creature);
            if (!cast && canSeeObject(w, creature, *enemy))
                w.seams->spell->aiCastDisabling(fight, creature, *enemy);
        }
    }
    if (m.localCount > 0 && now - m.localPlanFrame > 60)
        m.localCount = 0;
    if (m.localCount == 0 && now - m.localPlanFrame > 10) {
        AiStackEntry& top = topEntry(m);
        float ax = pointAx(top), ay = pointAy(top);
        if (!usableGoal(ax, ay)) {
            ax = creature.x;
            ay = creature.y;
        }
        PathResult& r = ai_support::planResult();
        retreatPath(w, creature, fight.rng, now, ax, ay, r);
        m.pathCells = r.portals;
        const std::size_t n = std::min(r.points.size(), m.localPath.size());
        for (std::size_t i = 0; i < n; ++i)
            m.localPath[i] = {r.points[i].first, r.points[i].second};
        m.localCount = static_cast<std::uint32_t>(n);
        m.localIndex = 0;
        m.localPlanFrame = now;
        if (n < 2) {
            topEntry(m).setPointA(creature.x, creature.y);
            return;
        }
    }
    if (aiFollowLocalPath(fight, creature))
        m.localCount = 0;
    aiFootsteps(w, now, creature);
}

void aiRetreatToMaster(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    if (creature.ownerId == 0 || recovered(creature)) {
        aiPopAction(fight, creature);
        return;
    }
    ServerObject* owner = w.objectById(creature.ownerId);
    if (!owner) {
        aiPopAction(fight, creature);
        return;
    }
    const float r = m.escortDistance + 30;
    if (distanceSquared(creature, *owner) > r * r) {
        pushFloat(fight, creature, DEPENDENCY_OBJECT_FARTHER_THAN, m.escortDistance, owner->id);
        pushPoint(fight, creature, ACTION_MOVE_TO, owner->x, owner->y, owner->id);
    }
}

} // namespace qor::server
