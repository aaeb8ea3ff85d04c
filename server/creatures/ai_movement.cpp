// Walking by local paths and waypoint routes, dodging, roaming, the random
// walk and turns.

#include "server/creatures/ai_action_support.h"
#include "server/creatures/ai_actions.h"
#include "server/creatures/creature_services.h"
#include "server/motion/path_search.h"
#include "server/world/directions.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

using namespace ai;
using namespace ai_support;
using namespace monster_status;

namespace {

// The mask of the wall traces of walking: the walls a walker must go round.
constexpr std::uint32_t walkWallMask = 0x84;
constexpr std::uint32_t enchantHeld = 5;

bool traceClear(World& w, std::uint32_t mask, float x0, float y0, float x1, float y1) {
    return w.seams->motion->traceRay(w, mask, x0, y0, x1, y1);
}

const Waypoint* waypointAt(const World& w, std::uint32_t index) {
    if (index < 1 || index > w.waypoints.size())
        return nullptr;
    return &w.waypoints[index - 1];
}

// The 1-based index of the waypoint whose id is `id`, 0 when none.
std::uint32_t waypointIndexOfId(const World& w, std::uint32_t id) {
    for (std::size_t i = 0; i < w.waypoints.size(); ++i)
        if (w.waypoints[i].id == id)
            return static_cast<std::uint32_t>(i + 1);
    return 0;
}

bool linksTo(const World& w, const Waypoint& from, std::uint32_t index) {
    const Waypoint* to = waypointAt(w, index);
    if (!to)
        return false;
    return std::find(from.links.begin(), from.links.end(), to->id) != from.links.end();
}

// The roam's ring of recent waypoints: the position advances, the id is
// stored there, and any other entry with the same id is cleared.
void enterRing(MonsterData& m, std::uint32_t waypoint) {
    m.routeIndex = (m.routeIndex + 1) % 16;
    m.route[m.routeIndex] = waypoint;
    for (std::size_t i = 0; i < m.route.size(); ++i)
        if (i != m.routeIndex && m.route[i] == waypoint)
            m.route[i] = 0;
}

bool inRing(const MonsterData& m, std::uint32_t waypoint) {
    return std::find(m.route.begin(), m.route.end(), waypoint) != m.route.end();
}

bool soundFresh(const MonsterData& m, std::uint32_t now) {
    return m.sound != 0 && now - m.soundFrame <= 89;
}

} // namespace

void aiPlanLocalPath(Fight& fight, ServerObject& creature, float x, float y) {
    MonsterData& m = *creature.monsterData;
    m.localIndex = 0;
    if (fight.frame - m.localPlanFrame < 10 ||
        !takeWalkPlan(fight.world, fight.frame, fight.frame - m.localPlanFrame)) {
        m.localCount = 0;
        m.moveResult = 1;
        return;
    }
    m.localGoalX = x;
    m.localGoalY = y;
    PathResult& r = ai_support::planResult();
    pathTo(fight.world, creature, fight.rng, fight.frame, x, y, r);
    m.pathCells = r.portals;
    const std::size_t n = std::min(r.points.size(), m.localPath.size());
    for (std::size_t i = 0; i < n; ++i)
        m.localPath[i] = {r.points[i].first, r.points[i].second};
    m.localCount = static_cast<std::uint32_t>(n);
    m.moveResult = static_cast<std::uint8_t>(std::clamp(r.status, 0, 2));
    m.localPlanFrame = fight.frame;
}

bool aiFollowLocalPath(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    if (m.localCount == 0)
        return false;
    const std::uint32_t count = std::min<std::uint32_t>(m.localCount, static_cast<std::uint32_t>(m.localPath.size()));
    std::int32_t target = -1, passed = -1;
    float best = 0;
    for (std::uint32_t i = m.localIndex; i < count; ++i) {
        const auto& p = m.localPath[i];
        const float d = distanceSquared(creature.x, creature.y, p[0], p[1]);
        // A point no nearer than the target so far and not within reach
        // changes nothing whether the way to it is clear or not: its ray (a
        // pure wall test) is not traced.
        if (target >= 0 && d > 64 && d >= best)
            continue;
        if (!traceClear(fight.world, walkWallMask, creature.x, creature.y, p[0], p[1]))
            continue;
        if (d <= 64) {
            if (i + 1 == count) {
                m.localCount = 0;
                return true;
            }
            passed = static_cast<std::int32_t>(i);
        } else if (target < 0 || d < best) {
            target = static_cast<std::int32_t>(i);
            best = d;
        }
    }
    if (target < 0)
        target = passed;
    if (target < 0) {
        m.localCount = 0;
        return false;
    }
    m.localIndex = static_cast<std::uint32_t>(target);
    const auto& goal = m.localPath[static_cast<std::size_t>(target)];
    // Face along the path's segment into the target (from point 0 to point 1
    // when the target is the first point).
    float fromX = creature.x, fromY = creature.y, toX = goal[0], toY = goal[1];
    if (target > 0) {
        fromX = m.localPath[static_cast<std::size_t>(target - 1)][0];
        fromY = m.localPath[static_cast<std::size_t>(target - 1)][1];
    } else if (count > 1) {
        fromX = m.localPath[0][0];
        fromY = m.localPath[0][1];
        toX = m.localPath[1][0];
        toY = m.localPath[1][1];
    }
    if (fromX != toX || fromY != toY)
        setFacing(creature, directionOf(toX - fromX, toY - fromY));
    m.wantedDirection = -1;
    const float s = walkingSpeed(creature);
    const float dx = goal[0] - creature.x, dy = goal[1] - creature.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    creature.pushX = s * dx / (d + 0.01f);
    creature.pushY = s * dy / (d + 0.01f);
    return false;
}

void aiPlanRoute(Fight& fight, ServerObject& creature, float x, float y) {
    MonsterData& m = *creature.monsterData;
    m.routeGoalX = x;
    m.routeGoalY = y;
    std::vector<std::uint32_t>& r = ai_support::routeResult();
    routeBetween(fight.world, creature, fight.rng, x, y, r);
    const std::size_t n = std::min(r.size(), m.route.size());
    std::copy_n(r.begin(), n, m.route.begin());
    m.routeLength = static_cast<std::uint32_t>(n);
    m.routeIndex = 0;
}

bool aiFollowRoute(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    if (m.routeLength > 0 && m.localCount == 0 && m.routeIndex < m.routeLength && m.routeIndex < m.route.size()) {
        const Waypoint* p = waypointAt(w, m.route[m.routeIndex]);
        if (p && distanceSquared(creature.x, creature.y, p->x, p->y) <= 64) {
            if (m.routeIndex + 1 >= m.routeLength) {
                m.routeLength = 0;
                return true;
            }
            ++m.routeIndex;
            p = waypointAt(w, m.route[m.routeIndex]);
        }
        if (p) {
            aiPlanLocalPath(fight, creature, p->x, p->y);
            if (m.moveResult == 0 && m.localCount > 0)
                m.localPath[m.localCount - 1] = {p->x, p->y};
        }
    }
    return aiFollowLocalPath(fight, creature) && m.moveResult == 2;
}

bool aiMoveStep(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    const AiStackEntry& top = topEntry(m);
    float ax = pointAx(top), ay = pointAy(top);
    if (!usableGoal(ax, ay)) {
        // A goal that is no point is never reached: there is no way.
        m.moveResult = 2;
        return true;
    }
    if (std::sqrt(distanceSquared(creature.x, creature.y, ax, ay)) + 0.01f <= 8) {
        m.moveResult = 0;
        return true;
    }
    // A local path that is fresh or still leads near the goal is kept
    // whether the way to the goal is clear or not: then the ray (a pure wall
    // test) is not traced.
    const bool keep = m.localCount > 0 && (fight.frame - m.localPlanFrame < 11 ||
                                           distanceSquared(m.localGoalX, m.localGoalY, ax, ay) <= 2500);
    if (!keep) {
        if (!traceClear(w, walkWallMask, creature.x, creature.y, ax, ay)) {
            if (m.localCount == 0) {
                if (m.routeLength == 0 || (fight.frame - m.localPlanFrame > 10 &&
                                           distanceSquared(m.routeGoalX, m.routeGoalY, ax, ay) > 10000))
                    aiPlanRoute(fight, creature, ax, ay);
                if (m.routeLength == 0)
                    aiPlanLocalPath(fight, creature, ax, ay);
            }
        } else {
            aiPlanLocalPath(fight, creature, ax, ay);
        }
    }
    if (m.routeLength > 0) {
        if (aiFollowRoute(fight, creature)) {
            m.routeLength = 0;
            m.localCount = 0;
            return true;
        }
        return false;
    }
    if (m.localCount == 0)
        return false;
    if (aiFollowLocalPath(fight, creature)) {
        m.localCount = 0;
        return true;
    }
    return false;
}

void aiMoveTo(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    if (creature.baseSpeed < 0.01f) {
        aiPopAction(fight, creature);
        return;
    }
    const AiStackEntry top = topEntry(m);
    const float ax = pointAx(top), ay = pointAy(top);
    // Escorting: run to keep up, walk when near.
    for (std::int32_t i = m.top - 1; i >= 0; --i) {
        const std::int32_t kind = m.stack[static_cast<std::size_t>(i)].kind;
        if (kind >= DEPENDENCY_FIRST)
            continue;
        if (kind == ACTION_ESCORT) {
            const float d = distanceSquared(creature.x, creature.y, ax, ay);
            const float near = 3 * m.escortDistance;
            if (d >= near * near && d > (near + 30) * (near + 30)) {
                if (!(m.status & NEVER_RUN))
                    m.status |= RUNNING;
            } else if (d < near * near) {
                if (!(m.status & ALWAYS_RUN))
                    m.status &= ~RUNNING;
            }
        }
        break;
    }
    if (aiMoveStep(fight, creature)) {
        const std::uint32_t now = fight.frame;
        auto frustrated = [&] {
            pushWord(fight, creature, DEPENDENCY_TIME, now + static_cast<std::uint32_t>(randomInt(fight, 60, 120)));
            push(fight, creature, ACTION_RANDOM_WALK);
            m.status |= FRUSTRATED;
        };
        auto wait = [&] {
            pushWord(fight, creature, ACTION_WAIT, now + static_cast<std::uint32_t>(randomInt(fight, 15, 30)));
        };
        switch (m.moveResult) {
            case 0: {
                const std::uint32_t status = fight.world.routeStatus;
                fight.world.routeStatus = 0;
                if (status == 0 && top.wordB() == 0 && (ax != creature.x || ay != creature.y))
                    m.wantedDirection = directionOf(ax - creature.x, ay - creature.y);
                aiPopAction(fight, creature);
                break;
            }
            case 2:
                frustrated();
                wait();
                break;
            default:
                if (now - m.stuckFrame <= 149)
                    frustrated();
                m.stuckFrame = now;
                wait();
                break;
        }
    }
    aiFootsteps(fight.world, fight.frame, creature);
}

void aiDodge(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    if (creature.baseSpeed < 0.01f) {
        aiPopAction(fight, creature);
        return;
    }
    if (hasEnchantment(creature, enchant::CONFUSED) || hasEnchantment(creature, enchantHeld) ||
        hasEnchantment(creature, enchant::CHARMING))
        return;
    const AiStackEntry& top = topEntry(m);
    float ax = pointAx(top), ay = pointAy(top);
    if (!usableGoal(ax, ay)) {
        aiPopAction(fight, creature);
        return;
    }
    const float d = std::sqrt(distanceSquared(creature.x, creature.y, ax, ay));
    if (d + 0.0001f < 8) {
        aiPopAction(fight, creature);
        return;
    }
    if (m.monsterRecord)
        creature.speed *= m.monsterRecord->runMultiplier;
    creature.pushX = creature.speed * (ax - creature.x) / d;
    creature.pushY = creature.speed * (ay - creature.y) / d;
}

bool aiNextWaypoint(Fight& fight, ServerObject& creature, int waypoint) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    m.localCount = 0;
    AiStackEntry& top = topEntry(m);
    const std::uint8_t flags = static_cast<std::uint8_t>(top.wordB() & 0xFF);
    const Waypoint* from = waypoint > 0 ? waypointAt(w, static_cast<std::uint32_t>(waypoint)) : nullptr;
    if (!from) {
        aiPopAction(fight, creature);
        return false;
    }
    // The linked waypoints usable with the flags and not visited lately: one
    // at random.
    auto candidate = [&](std::uint32_t id) {
        const std::uint32_t index = waypointIndexOfId(w, id);
        return index != 0 && waypointUsable(w, index, flags) && !inRing(m, index) ? index : 0u;
    };
    int count = 0;
    for (std::uint32_t id : from->links)
        count += candidate(id) != 0;
    std::uint32_t chosen = 0;
    if (count > 0) {
        int pick = randomInt(fight, 0, count - 1);
        for (std::uint32_t id : from->links) {
            const std::uint32_t index = candidate(id);
            if (index != 0 && pick-- == 0) {
                chosen = index;
                break;
            }
        }
    } else {
        for (std::uint32_t k = 1; k <= 16 && chosen == 0; ++k) {
            const std::uint32_t e = m.route[(m.routeIndex + k) % 16];
            if (e != 0 && linksTo(w, *from, e) && waypointUsable(w, e, flags))
                chosen = e;
        }
    }
    if (chosen == 0) {
        top.setWordA(0);
        aiPopAction(fight, creature);
        return false;
    }
    top.setWordA(chosen);
    enterRing(m, chosen);
    return true;
}

void aiRoam(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = fight.world;
    const std::uint32_t now = fight.frame;
    const float a = m.aggression;
    if ((aggressionHigh(a) || aggressionMiddle(a)) && aiFightBack(fight, creature))
        return;
    ServerObject* enemy = m.enemy ? w.objectById(m.enemy) : nullptr;
    if ((m.status & BOT) && !enemy && hasEnchantment(creature, enchant::INVISIBLE) && now % 32 == 0 &&
        randomInt(fight, 0, 100) < 10) {
        pushFloat(fight, creature, DEPENDENCY_ENEMY_FARTHER_THAN, 150.0f);
        pushWord(fight, creature, DEPENDENCY_IS_ENCHANTED, 0);
        pushWord(fight, creature, ACTION_WAIT, now + 30u * static_cast<std::uint32_t>(randomInt(fight, 3, 10)));
        return;
    }
    if (aggressionHigh(a)) {
        if (enemy) {
            aiPushFight(fight, creature, *enemy, now);
            return;
        }
        if (soundFresh(m, now)) {
            m.sound = 0;
            return;
        }
    }
    AiStackEntry& top = topEntry(m);
    const std::uint8_t flags = static_cast<std::uint8_t>(top.wordB() & 0xFF);
    std::uint32_t waypoint = top.wordA();
    if (!waypointUsable(w, waypoint, flags))
        waypoint = 0;
    if (waypoint == 0) {
        waypoint = nearestWaypoint(w, flags, false, creature.x, creature.y);
        if (waypoint == 0 && flags == 0x80)
            waypoint = nearestReachableWaypoint(w, creature, fight.rng, creature.x, creature.y);
        if (waypoint == 0) {
            top.setWordA(0);
            aiPopAction(fight, creature);
            pushWord(fight, creature, ACTION_WAIT, now + static_cast<std::uint32_t>(randomInt(fight, 30, 60)));
            return;
        }
        enterRing(m, waypoint);
    }
    top.setWordA(waypoint);
    const Waypoint* p = waypointAt(w, waypoint);
    if (distanceSquared(creature.x, creature.y, p->x, p->y) <= 64) {
        if (!aiNextWaypoint(fight, creature, static_cast<int>(waypoint)))
            return;
        m.localPlanFrame = 0;
        p = waypointAt(w, topEntry(m).wordA());
    }
    if (m.localCount == 0)
        aiPlanLocalPath(fight, creature, p->x, p->y);
    if (m.moveResult == 2) {
        bool found = false;
        for (std::uint32_t k = 1; k < 16; ++k) {
            const std::uint32_t e = m.route[(m.routeIndex + 16 - k) % 16];
            if (e != 0 && waypointUsable(w, e, flags)) {
                if (!aiNextWaypoint(fight, creature, static_cast<int>(e)))
                    return;
                found = true;
                break;
            }
        }
        if (!found) {
            aiPopAction(fight, creature);
            return;
        }
    }
    if (aiFollowLocalPath(fight, creature))
        m.localCount = 0;
    aiFootsteps(w, now, creature);
}

void aiRandomWalk(Fight& fight, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    int facing = (creature.facing + randomInt(fight, -20, 20)) & 0xFF;
    if (!(creature.subclasses & monster_subclass::IMMUNE_FIRE)) {
        const DirectionVector v = directionVector(static_cast<std::uint8_t>(facing));
        if (fight.world.floorTypeAt(creature.x + 30 * v.x, creature.y + 30 * v.y) == 6)
            facing = (facing + 64) & 0xFF;
    }
    setFacing(creature, static_cast<std::uint8_t>(facing));
    m.wantedDirection = -1;
    const DirectionVector v = directionVector(static_cast<std::uint8_t>(facing));
    const float s = walkingSpeed(creature);
    creature.pushX = v.x * s;
    creature.pushY = v.y * s;
    aiFootsteps(fight.world, fight.frame, creature);
}

bool aiTurnTowards(Fight& fight, ServerObject& creature, float x, float y) {
    MonsterData& m = *creature.monsterData;
    const float dx = x - creature.x, dy = y - creature.y;
    const float len = std::sqrt(dx * dx + dy * dy) + 0.001f;
    const float ux = dx / len, uy = dy / len;
    const DirectionVector f = directionVector(static_cast<std::uint8_t>(creature.facing & 0xFF));
    int d = m.wantedDirection == -1 ? creature.facing : m.wantedDirection;
    d += f.x * uy - f.y * ux >= 0 ? 8 : -8;
    m.wantedDirection = d & 0xFF;
    if (f.x * ux + f.y * uy > 0.9f) {
        aiPopAction(fight, creature);
        return true;
    }
    return false;
}

void aiFootsteps(World& world, unsigned frame, ServerObject& creature) {
    const MonsterData* m = creature.monsterData.get();
    if (!m || !m->monsterRecord)
        return;
    const auto& r = *m->monsterRecord;
    if (!(creature.subclasses & (monster_subclass::NPC | monster_subclass::FEMALE_NPC))) {
        if ((m->animFrame == r.moveSoundFrameA || m->animFrame == r.moveSoundFrameB) && m->animTick == 0)
            world.seams->sound->playCreatureSound(world, creature, 18);
        return;
    }
    const std::int32_t n = world.npcWalkFrames, t = world.npcWalkTicks;
    if (n <= 0 || t < 0)
        return;
    const std::uint32_t k = frame + creature.id;
    auto frameAt = [&](std::uint32_t at) {
        return static_cast<std::int32_t>((at / static_cast<std::uint32_t>(t + 1)) % static_cast<std::uint32_t>(n));
    };
    const std::int32_t now = frameAt(k);
    if (now != frameAt(k - 1) && (now == r.moveSoundFrameA || now == r.moveSoundFrameB))
        world.seams->sound->playCreatureSound(world, creature, 18);
}

bool aiTryDodge(Fight& fight, ServerObject& creature) {
    World& w = fight.world;
    const DirectionVector dir = directionVector(static_cast<std::uint8_t>(creature.facing & 0xFF));
    const float radius = creature.shapeRadius;
    for (int attempt = 0; attempt < 5; ++attempt) {
        float d = std::min(randomFloat(fight.rng, 2.0f, 3.0f) * radius, 15.0f);
        if (randomInt(fight, 0, 100) < 50)
            d = -d;
        const float px = creature.x + d * -dir.y, py = creature.y + d * dir.x;
        if (!traceClear(w, 1, creature.x, creature.y, px, py) ||
            !segmentClear(w, creature, creature.x, creature.y, px, py) || w.floorTypeAt(px, py) == 6)
            continue;
        MonsterData& m = *creature.monsterData;
        for (;;) {
            const std::int32_t kind = topEntry(m).kind;
            const bool attackOrTurn = kind == ACTION_MELEE_ATTACK || kind == ACTION_MISSILE_ATTACK ||
                                      kind == ACTION_CAST_SPELL_ON_OBJECT || kind == ACTION_CAST_SPELL_ON_LOCATION ||
                                      kind == ACTION_CAST_DURATION_SPELL || kind == ACTION_FACE_LOCATION ||
                                      kind == ACTION_FACE_OBJECT || kind == ACTION_FACE_ANGLE ||
                                      kind == ACTION_SET_ANGLE;
            if (!attackOrTurn)
                break;
            aiPopAction(fight, creature);
        }
        pushWord(fight, creature, DEPENDENCY_TIME, fight.frame + 30);
        pushPoint(fight, creature, ACTION_DODGE, px, py);
        return true;
    }
    return false;
}

void aiMoveToWaypoint(Fight& fight, ServerObject& creature, const Waypoint& waypoint) {
    MonsterData* m = creature.monsterData.get();
    if (!m || !m->monsterRecord || creature.hasFlag(object_flag::DEAD))
        return;
    aiClearActions(fight, creature);
    pushWord(fight, creature, ACTION_REPORT, 8);
    if (!waypoint.links.empty()) {
        const World& w = fight.world;
        std::uint32_t index = 0;
        for (std::size_t i = 0; i < w.waypoints.size(); ++i)
            if (&w.waypoints[i] == &waypoint)
                index = static_cast<std::uint32_t>(i + 1);
        if (index == 0)
            index = waypointIndexOfId(w, waypoint.id);
        pushWord(fight, creature, ACTION_ROAM, index, m->roamFlags);
    }
    pushPoint(fight, creature, ACTION_FAR_MOVE_TO, waypoint.x, waypoint.y, 0);
}

} // namespace qor::server
