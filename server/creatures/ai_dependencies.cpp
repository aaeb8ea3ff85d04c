// The dependency walk of a creature's action stack and the meaning of each
// dependency.

#include "server/creatures/ai_dependencies.h"
#include "server/world/directions.h"

#include "qor/core/directions.h"
#include "server/creatures/sensing.h"
#include "server/motion/path_search.h"
#include "server/world/world.h"
#include "server/world/world_services.h"

#include <array>
#include <cmath>
#include <cstring>

namespace qor::server {

using namespace object_flag;
using namespace object_class;
using namespace monster_status;

namespace {

constexpr std::uint32_t poisonTypes[] = {122, 127};

float centreDistance(const ServerObject& c, float x, float y) {
    const float dx = x - c.x, dy = y - c.y;
    return std::sqrt(dx * dx + dy * dy);
}

float distance2(const ServerObject& a, const ServerObject& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

bool inFront(const ServerObject& c, const ServerObject& o) {
    const qor::DirectionVector f = qor::directionVector(static_cast<std::uint8_t>(c.facing));
    const float dx = o.x - c.x, dy = o.y - c.y;
    const float len = std::sqrt(dx * dx + dy * dy) + 0.001f;
    return (f.x * dx + f.y * dy) / len > 0.5f;
}

// Whether no fire, poison cloud or dangerous object lies within 50 of a point.
bool locationSafe(World& w, const ServerObject& c, float x, float y) {
    bool safe = true;
    const bool ran =
        w.objectGrid.query({x - 50, y - 50, x + 50, y + 50}, ObjectGrid::CellList::Box, [&](ServerObject& o) {
            const float dx = o.x - x, dy = o.y - y;
            if (!(dx * dx + dy * dy < 2500.0f))
                return true;
            bool danger = (o.classes & DANGEROUS) != 0;
            if ((o.classes & FIRE) && !(c.subclasses & monster_subclass::IMMUNE_FIRE))
                danger = true;
            const std::uint32_t number = o.typeId;
            if ((number == poisonTypes[0] || number == poisonTypes[1]) && !(c.subclasses & (1u << 9)))
                danger = true;
            if (danger)
                safe = false;
            return !danger;
        });
    return !ran || safe;
}

bool underCursor(World& w, const ServerObject& c) {
    ServerObject* player = soloPlayer(w);
    return player && w.objectUnderCursor(*player) == &c;
}

// The last object the walk looked up. The dependencies read objects and
// write only the creature's own words, so the answer holds until the walk
// pops an action, which may end it and so change the world; the walk starts
// afresh then. Most dependencies of a plan name its enemy.
struct LastLookup {
    std::uint32_t id = 0;
    ServerObject* object = nullptr;
    ServerObject* find(const World& w, std::uint32_t wanted) {
        if (wanted != id) {
            id = wanted;
            object = presentObject(w, wanted);
        }
        return object;
    }
};

// An argument's first word, as AiStackEntry::wordA and wordB read it, here
// in line: the walk reads one for most dependencies of every stack each turn.
std::uint32_t firstWord(const std::array<std::uint8_t, 8>& argument) {
    std::uint32_t v;
    std::memcpy(&v, argument.data(), 4);
    return v;
}

bool holds(Fight& ctx, ServerObject& c, AiStackEntry& e, LastLookup& lookup, TurnSight& sight) {
    World& w = ctx.world;
    MonsterData& m = *c.monsterData;
    const std::uint32_t now = ctx.frame;
    auto present = [&](std::uint32_t id) { return lookup.find(w, id); };
    // Looked up only by the few kinds that ask about the enemy.
    auto enemyNow = [&] { return present(m.enemy); };
    switch (e.kind) {
        case ai::DEPENDENCY_TIME:
            return static_cast<std::int32_t>(now - firstWord(e.a)) < 0;
        case ai::DEPENDENCY_ALIVE: {
            const ServerObject* o = present(firstWord(e.a));
            const bool alive = o && (o->classes & (MONSTER | PLAYER)) && (o->health > 0 || o->maxHealth == 0);
            if (!alive) {
                m.sound = 0;
                m.soundFrame = now + 30;
            }
            return alive;
        }
        case ai::DEPENDENCY_UNDER_ATTACK:
            if ((m.status & INJURED) && attackerOf(w, c))
                e.setWordA(now);
            return now - firstWord(e.a) < 301;
        case ai::DEPENDENCY_NOT_UNDER_ATTACK:
            return !(m.status & INJURED) || !attackerOf(w, c);
        case ai::DEPENDENCY_CAN_SEE: {
            const ServerObject* o = present(firstWord(e.a));
            return o && canSeeObject(w, c, *o, sight);
        }
        case ai::DEPENDENCY_CANNOT_SEE: {
            const ServerObject* o = present(firstWord(e.a));
            return o && (!canSeeObject(w, c, *o, sight) || !inFront(c, *o));
        }
        case ai::DEPENDENCY_BLOCKED_LINE_OF_FIRE: {
            const ServerObject* o = present(firstWord(e.a));
            return o && !segmentClear(w, c, c.x, c.y, o->x, o->y);
        }
        case ai::DEPENDENCY_OBJECT_AT_VISIBLE_LOCATION: {
            const ServerObject* o = present(firstWord(e.b));
            if (o && canSeeObject(w, c, *o, sight)) {
                e.setPointA(o->x, o->y);
                return true;
            }
            return !w.seams->motion->traceRay(w, 5, c.x, c.y, argumentX(e, false), argumentY(e, false));
        }
        case ai::DEPENDENCY_OBJECT_FARTHER_THAN: {
            const ServerObject* o = present(firstWord(e.b));
            return o && edgeDistance(c, *o) > argumentFloat(e, false);
        }
        case ai::DEPENDENCY_OBJECT_CLOSER_THAN: {
            const ServerObject* o = present(firstWord(e.b));
            return o && edgeDistance(c, *o) <= argumentFloat(e, false);
        }
        case ai::DEPENDENCY_LOCATION_FARTHER_THAN:
            return centreDistance(c, argumentX(e, true), argumentY(e, true)) >= argumentFloat(e, false);
        case ai::DEPENDENCY_LOCATION_CLOSER_THAN:
            return centreDistance(c, argumentX(e, true), argumentY(e, true)) <= argumentFloat(e, false);
        case ai::DEPENDENCY_VISIBLE_ENEMY:
            return enemyNow() != nullptr;
        case ai::DEPENDENCY_NO_VISIBLE_ENEMY:
            return enemyNow() == nullptr;
        case ai::DEPENDENCY_NO_VISIBLE_FOOD:
            return findFood(w, c, (w.flags & world_flag::Quest) ? 640.0f : 250.0f) == nullptr;
        case ai::DEPENDENCY_NO_INTERESTING_SOUND:
            return m.sound == 0 || now - m.soundFrame > 89;
        case ai::DEPENDENCY_NO_NEW_ENEMY: {
            const ServerObject* o = present(firstWord(e.a));
            if (!o)
                return false;
            const ServerObject* enemy = enemyNow();
            return !enemy || distance2(c, *o) <= distance2(c, *enemy);
        }
        case ai::DEPENDENCY_IS_ENCHANTED:
            return (c.enchantments & (1u << (firstWord(e.a) % 32))) != 0;
        case ai::DEPENDENCY_ENEMY_CLOSER_THAN: {
            const ServerObject* enemy = enemyNow();
            return enemy && edgeDistance(c, *enemy) <= argumentFloat(e, false);
        }
        case ai::DEPENDENCY_NOT_HEALTHY: {
            const float h = c.maxHealth == 0 ? 1.0f : static_cast<float>(c.health) / static_cast<float>(c.maxHealth);
            return h < m.resumeLevel;
        }
        case ai::DEPENDENCY_WAIT_FOR_STAMINA:
            return m.stamina < staminaCost(m.weaponClasses);
        case ai::DEPENDENCY_ENEMY_FARTHER_THAN: {
            const ServerObject* enemy = enemyNow();
            return !enemy || edgeDistance(c, *enemy) >= argumentFloat(e, false);
        }
        case ai::DEPENDENCY_UNDER_CURSOR:
            return underCursor(w, c);
        case ai::DEPENDENCY_NOT_CORNERED:
            return now - m.corneredFrame > 89;
        case ai::DEPENDENCY_LOCATION_IS_SAFE:
            return locationSafe(w, c, argumentX(e, false), argumentY(e, false));
        case ai::DEPENDENCY_NOT_FRUSTRATED:
            if (m.status & FRUSTRATED) {
                m.status &= ~FRUSTRATED;
                return false;
            }
            return true;
        case ai::DEPENDENCY_NOT_MOVED:
            return c.x == c.prevX && c.y == c.prevY;
        default:
            // ai::DEPENDENCY_VISIBLE_FRIEND, ai::DEPENDENCY_VISIBLE_FOOD, ai::DEPENDENCY_NO_VISIBLE_FRIEND, and ids no
            // table row names.
            return true;
    }
}

} // namespace

float argumentFloat(const AiStackEntry& entry, bool second) {
    float v;
    std::memcpy(&v, second ? entry.b.data() : entry.a.data(), 4);
    return v;
}

float argumentX(const AiStackEntry& entry, bool second) {
    return argumentFloat(entry, second);
}

float argumentY(const AiStackEntry& entry, bool second) {
    float v;
    std::memcpy(&v, (second ? entry.b.data() : entry.a.data()) + 4, 4);
    return v;
}

ServerObject* attackerOf(World& w, const ServerObject& creature) {
    std::uint32_t id = creature.referenceId;
    // Owner chains are bounded: a loop of owners ends the walk.
    for (int steps = 0; id != 0 && steps < 64; ++steps) {
        ServerObject* o = presentObject(w, id);
        if (!o)
            return nullptr;
        if (o->classes & (MONSTER | PLAYER))
            return o;
        id = o->ownerId;
    }
    return nullptr;
}

int staminaCost(std::uint32_t weaponClasses) {
    constexpr std::uint32_t LONG_SWORD = 0x200, HAMMER = 0x4000, MACE = 0x800, SWORD = 0x100, AXE = 0x1000,
                            OGRE_AXE = 0x2000, STAVES = 0x7FF8000, GREAT_SWORD = 0x400;
    if (weaponClasses & LONG_SWORD)
        return 70;
    if (weaponClasses & HAMMER)
        return 100;
    if (weaponClasses & MACE)
        return 50;
    if (weaponClasses & SWORD)
        return 45;
    if (weaponClasses & AXE)
        return 75;
    if (weaponClasses & OGRE_AXE)
        return 100;
    if (weaponClasses & STAVES)
        return 45;
    if (weaponClasses & GREAT_SWORD)
        return 75;
    return 10;
}

void aiCheckDependencies(Fight& ctx, ServerObject& c) {
    TurnSight sight;
    aiCheckDependencies(ctx, c, sight);
}

void aiCheckDependencies(Fight& ctx, ServerObject& c, TurnSight& sight) {
    if (!c.monsterData)
        return;
    MonsterData& m = *c.monsterData;
    if (m.top < 0 || m.top >= static_cast<std::int32_t>(aiStackSize))
        m.top = 0;
    auto kindAt = [&](std::int32_t i) { return m.stack[static_cast<std::size_t>(i)].kind; };
    auto isAction = [](std::int32_t kind) { return kind < ai::DEPENDENCY_FIRST; };
    std::int32_t i = m.top;
    bool orMode = false, orSatisfied = false;
    LastLookup lookup;
    auto prune = [&](std::int32_t at) {
        // Pops until the top is below `at`, or only idle is left; false when
        // the walk ends.
        lookup = {};
        while (m.top >= at && !(m.top == 0 && m.stack[0].kind == ai::ACTION_IDLE)) {
            const std::int32_t before = m.top;
            aiPopAction(ctx, c);
            if (m.top == before && before == 0)
                break;
        }
        if (m.top == 0 && m.stack[0].kind == ai::ACTION_IDLE)
            return false;
        i = m.top - 1;
        orMode = false;
        orSatisfied = false;
        return true;
    };
    while (i >= 0) {
        AiStackEntry& e = m.stack[static_cast<std::size_t>(i)];
        const std::int32_t kind = e.kind;
        if (isAction(kind)) {
            --i;
            orMode = false;
            continue;
        }
        if (kind == ai::DEPENDENCY_OR) {
            orMode = true;
            orSatisfied = false;
            --i;
            continue;
        }
        if (kind == ai::DEPENDENCY_UNINTERRUPTABLE)
            return;
        // Once one member of an "or" holds, the walk goes the same way
        // whatever the others answer; a member that only answers (its test
        // writes nothing) need not be asked then. The line of fire, an
        // archer's walk to its enemy, is such a member, and its test (what
        // stands on the line) is the dearest of the walk.
        const bool ok =
            (orMode && orSatisfied && kind == ai::DEPENDENCY_BLOCKED_LINE_OF_FIRE) || holds(ctx, c, e, lookup, sight);
        if (!orMode) {
            if (ok) {
                --i;
            } else if (!prune(i)) {
                return;
            }
            continue;
        }
        if (ok) {
            if (i == 0)
                return;
            orSatisfied = true;
            --i;
            continue;
        }
        if (i == 0) {
            if (orSatisfied || !prune(0))
                return;
            continue;
        }
        if (isAction(kindAt(i - 1)) && !orSatisfied) {
            if (!prune(i))
                return;
            continue;
        }
        --i;
    }
}

} // namespace qor::server
