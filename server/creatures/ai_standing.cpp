// Idle, guard and escort, the counter-attack when hurt and the healer step.

#include "server/creatures/ai_action_support.h"
#include "server/creatures/ai_actions.h"
#include "server/creatures/ai_dependencies.h"
#include "server/creatures/creature_services.h"
#include "server/creatures/sensing.h"
#include "server/world/directions.h"
#include "server/world/world.h"

#include "qor/things/spells.h"

#include <cmath>

namespace qor::server {

using namespace ai;
using namespace ai_support;
using namespace monster_status;

namespace {

constexpr std::size_t onLookingHandler = 2;

bool soundFresh(const MonsterData& m, std::uint32_t now) {
    return m.sound != 0 && now - m.soundFrame <= 89;
}

ServerObject* existingEnemy(World& w, const MonsterData& m) {
    return m.enemy ? w.objectById(m.enemy) : nullptr;
}

bool moved(const ServerObject& c) {
    return c.x != c.prevX || c.y != c.prevY;
}

// Faces where a hurt came from, or where it was pushed from; true when it
// pushed a turn.
bool turnTowardsTrouble(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    // The tests only read, so the type's name is compared only when there is
    // a turn to refuse.
    const bool hurt = (m.status & INJURED) != 0;
    if (!hurt && !(fight.frame - m.actionStartFrame > 15 && moved(creature)))
        return false;
    if (typeIs(creature, "Mimic"))
        return false;
    if (hurt)
        pushPoint(fight, creature, ACTION_FACE_LOCATION, creature.lastHitX, creature.lastHitY);
    else
        pushPoint(fight, creature, ACTION_FACE_LOCATION, creature.prevX, creature.prevY);
    return true;
}

// The facing vector's dot product with the unit vector towards a point.
float facingDot(const ServerObject& c, float x, float y) {
    const DirectionVector f = directionVector(static_cast<std::uint8_t>(c.facing & 0xFF));
    const float dx = x - c.x, dy = y - c.y;
    const float len = std::sqrt(dx * dx + dy * dy) + 0.001f;
    return (f.x * dx + f.y * dy) / len;
}

} // namespace

bool aiFightBack(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    const std::uint32_t now = fight.frame;
    const std::uint32_t h = creature.lastHurtFrame;
    if (!(h > m.reactedHurtFrame && now - h <= 299))
        return false;
    m.reactedHurtFrame = h;
    const bool high = aggressionHigh(m.aggression);
    ServerObject* attacker = attackerOf(w, creature);
    if (!attacker) {
        // Hurt by nothing it can fight back: it looks around for a while.
        if (aiHasAction(creature, ACTION_ROAM))
            return false;
        pushWord(fight, creature, DEPENDENCY_TIME, now + 150);
        push(fight, creature, DEPENDENCY_NO_VISIBLE_ENEMY);
        if (high)
            push(fight, creature, DEPENDENCY_NO_INTERESTING_SOUND);
        pushWord(fight, creature, ACTION_ROAM, 0, 0x80);
        return false;
    }
    if (!w.isEnemy(creature, *attacker))
        return false;
    const bool sees = canSeeObject(w, creature, *attacker);
    if (typeIs(creature, "CarnivorousPlant")) {
        if (sees) {
            pushFloat(fight, creature, DEPENDENCY_ENEMY_CLOSER_THAN, m.sightRange * 1.05f);
            aiPushFight(fight, creature, *attacker, now);
        }
        return true;
    }
    pushWord(fight, creature, DEPENDENCY_UNDER_ATTACK, now);
    aiPushFight(fight, creature, *attacker, now);
    if (!sees) {
        push(fight, creature, DEPENDENCY_NO_VISIBLE_ENEMY);
        if (high)
            push(fight, creature, DEPENDENCY_NO_INTERESTING_SOUND);
        pushPoint(fight, creature, ACTION_MOVE_TO, attacker->x, attacker->y, 0);
    }
    return true;
}

void aiHealerStep(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    const std::int32_t top = topEntry(m).kind;
    if (hasEnchantment(creature, enchant::ANTI_MAGIC) || !creature.hasFlag(object_flag::ENABLED) ||
        !(m.status & CAN_CAST_SPELLS) || fight.frame % 32 != 0 ||
        (top >= ACTION_CAST_SPELL_ON_OBJECT && top <= ACTION_CAST_DURATION_SPELL))
        return;
    static const int lesserHeal = static_cast<int>(qor::things::spellId("SPELL_LESSER_HEAL").value_or(0));
    if ((m.status & CAN_HEAL_SELF) && creature.maxHealth > 0 && creature.health < (creature.maxHealth >> 1)) {
        w.seams->spell->aiCastPlan(fight, creature, lesserHeal, creature);
        return;
    }
    if (!(m.status & CAN_HEAL_OTHERS))
        return;
    const float r = (w.flags & world_flag::Quest) ? 640.0f : 250.0f;
    ServerObject* patient = nullptr;
    w.objectGrid.query(GridBox{creature.x - r, creature.y - r, creature.x + r, creature.y + r},
                       ObjectGrid::CellList::Box, [&](ServerObject& o) {
                           if (&o == &creature || o.maxHealth == 0 || o.hasFlag(object_flag::DEAD) ||
                               w.isEnemy(creature, o) || !canSeeObject(w, creature, o))
                               return true;
                           if (o.health < (o.maxHealth >> 1))
                               patient = &o;
                           return true;
                       });
    if (patient)
        w.seams->spell->aiCastPlan(fight, creature, lesserHeal, *patient);
}

void aiIdle(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    const std::uint32_t now = fight.frame;
    const std::uint32_t since = now - topEntry(m).wordA();
    if (since == static_cast<std::uint32_t>(static_cast<std::int32_t>(m.lookDelay)) && w.mapScript)
        w.seams->script->runScriptHandler(fight, m.handlers[onLookingHandler], 0, creature.id);
    if (creature.hasFlag(object_flag::ENABLED)) {
        const float a = m.aggression;
        if (aggressionHigh(a) || aggressionMiddle(a)) {
            if (ServerObject* enemy = existingEnemy(w, m)) {
                aiPushFight(fight, creature, *enemy, now);
                return;
            }
            if (soundFresh(m, now)) {
                m.sound = 0;
                return;
            }
        }
        if (!(a < 0.08f) && aiFightBack(fight, creature))
            return;
    }
    if (turnTowardsTrouble(fight, creature))
        return;
    aiHealerStep(fight, creature);
}

void aiGuard(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    const std::uint32_t now = fight.frame;
    const float a = m.aggression;
    const bool high = aggressionHigh(a), middle = aggressionMiddle(a);
    const bool mimic = typeIs(creature, "Mimic");
    if (!(a < 0.08f) && aiFightBack(fight, creature))
        return;
    const AiStackEntry guard = topEntry(m);
    const float postX = pointAx(guard), postY = pointAy(guard);
    const std::uint8_t postFacing = static_cast<std::uint8_t>(guard.wordB() & 0xFF);
    if (ServerObject* enemy = existingEnemy(w, m)) {
        if (high) {
            aiPushFight(fight, creature, *enemy, now);
            return;
        }
        if (middle && distanceSquared(enemy->x, enemy->y, postX, postY) < m.sightRange * m.sightRange) {
            // It fights while attacked or near its post.
            if (typeIs(creature, "CarnivorousPlant")) {
                pushFloat(fight, creature, DEPENDENCY_ENEMY_CLOSER_THAN, m.sightRange * 1.05f);
            } else {
                pushWord(fight, creature, DEPENDENCY_UNDER_ATTACK, 0);
                pushPointB(fight, creature, DEPENDENCY_LOCATION_CLOSER_THAN, m.sightRange * 1.5f, postX, postY);
                push(fight, creature, DEPENDENCY_OR);
            }
            aiPushFight(fight, creature, *enemy, now);
        }
    }
    if (!mimic || high) {
        if ((m.status & INJURED) && !mimic) {
            pushPoint(fight, creature, ACTION_FACE_LOCATION, creature.lastHitX, creature.lastHitY);
            return;
        }
        if (soundFresh(m, now)) {
            if (!high) {
                push(fight, creature, DEPENDENCY_NO_INTERESTING_SOUND);
                push(fight, creature, DEPENDENCY_NO_VISIBLE_ENEMY);
                pushWord(fight, creature, ACTION_WAIT, now + static_cast<std::uint32_t>(randomInt(fight, 30, 60)));
                pushPoint(fight, creature, ACTION_FACE_LOCATION, m.soundX, m.soundY);
            }
            m.sound = 0;
            return;
        }
    }
    if ((now + creature.id) % 16 == 0) {
        if (distanceSquared(creature.x, creature.y, postX, postY) > 64) {
            if (high) {
                push(fight, creature, DEPENDENCY_NO_VISIBLE_ENEMY);
                push(fight, creature, DEPENDENCY_NO_INTERESTING_SOUND);
            }
            push(fight, creature, DEPENDENCY_NOT_UNDER_ATTACK);
            pushPoint(fight, creature, ACTION_MOVE_TO, postX, postY, 0);
            return;
        }
        if (!mimic && m.seenCount > 0) {
            ServerObject* target = existingEnemy(w, m);
            for (std::uint8_t i = 0; i < m.seenCount && i < m.seen.size() && !target; ++i) {
                ServerObject* o = w.objectById(m.seen[i]);
                if (o && o->hasClass(object_class::PLAYER))
                    target = o;
            }
            if (!target)
                target = w.objectById(m.seen[0]);
            if (target && facingDot(creature, target->x, target->y) <= 0.9f)
                pushWord(fight, creature, ACTION_FACE_OBJECT, target->id);
        } else {
            const DirectionVector want = directionVector(postFacing);
            const DirectionVector f = directionVector(static_cast<std::uint8_t>(creature.facing & 0xFF));
            if (want.x * f.x + want.y * f.y <= 0.9f) {
                if (!mimic)
                    push(fight, creature, DEPENDENCY_NO_VISIBLE_ENEMY);
                pushWord(fight, creature, ACTION_FACE_ANGLE, postFacing);
            }
        }
    }
    if (!mimic && now - m.actionStartFrame > 15 && moved(creature)) {
        pushPoint(fight, creature, ACTION_FACE_LOCATION, creature.prevX, creature.prevY);
        return;
    }
    aiHealerStep(fight, creature);
}

void aiEscort(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    const std::uint32_t now = fight.frame;
    if (topEntry(m).wordB() == 0) {
        ServerObject* found = nullptr;
        if (m.escortName == "**PLAYER**") {
            const auto players = w.playerObjects();
            int count = 0;
            for (ServerObject* p : *players)
                count += p && !p->destroyed();
            // The draw is made even without players.
            int pick = randomInt(fight, 0, count - 1);
            for (ServerObject* p : *players)
                if (p && !p->destroyed() && pick-- == 0) {
                    found = p;
                    break;
                }
        } else if (m.escortName == "**OWNER**") {
            found = creature.ownerId ? w.objectById(creature.ownerId) : nullptr;
        } else if (!m.escortName.empty()) {
            found = w.objectByName(m.escortName);
        }
        m.escortName.clear();
        AiStackEntry& top = topEntry(m);
        if (!found) {
            top.setWordB(0);
            aiPopAction(fight, creature);
            return;
        }
        top.setWordB(found->id);
        top.setPointA(found->x, found->y);
    }
    const float a = m.aggression;
    const bool high = aggressionHigh(a), middle = aggressionMiddle(a);
    auto faceHurt = [&] {
        if (!(m.status & INJURED))
            return false;
        pushPoint(fight, creature, ACTION_FACE_LOCATION, creature.lastHitX, creature.lastHitY);
        return true;
    };
    if (high) {
        if (ServerObject* enemy = existingEnemy(w, m)) {
            aiPushFight(fight, creature, *enemy, now);
            return;
        }
        if (faceHurt())
            return;
    } else if (middle) {
        if (aiFightBack(fight, creature) || faceHurt())
            return;
    }
    const std::uint32_t escortedId = topEntry(m).wordB();
    ServerObject* escorted = w.objectById(escortedId);
    if (!escorted) {
        aiPopAction(fight, creature);
        return;
    }
    const float r = m.escortDistance + 30;
    if (distanceSquared(creature, *escorted) > r * r) {
        if (high || middle)
            push(fight, creature, DEPENDENCY_NOT_UNDER_ATTACK);
        if (high)
            push(fight, creature, DEPENDENCY_NO_VISIBLE_ENEMY);
        pushFloat(fight, creature, DEPENDENCY_OBJECT_FARTHER_THAN, m.escortDistance, escortedId);
        pushPoint(fight, creature, ACTION_MOVE_TO, escorted->x, escorted->y, escortedId);
        return;
    }
    if (high && soundFresh(m, now)) {
        m.sound = 0;
        return;
    }
    aiHealerStep(fight, creature);
}

} // namespace qor::server
