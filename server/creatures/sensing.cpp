// A creature's sight: the seen list checked every frame, searched on a
// schedule that stretches with the distance to the nearest enemy, and the
// enemy chosen from it; and the small searches the rest of its mind uses.

#include "server/creatures/sensing.h"
#include "server/creatures/creature_rules.h"

#include "server/world/directions.h"
#include "server/world/frame_scratch.h"
#include "server/world/hostility.h"
#include "server/world/world.h"

#include "qor/core/random.h"
#include "qor/tables/monster_db.h"

#include <bit>
#include <cmath>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;
using namespace monster_status;

namespace {

constexpr std::size_t seenLimit = 16;
constexpr std::uint32_t foodJug = 1u << 2, foodPotion = 1u << 3, foodHealthPotion = 1u << 4, foodMushroom = 1u << 7;
constexpr std::uint32_t rangedWeapons = 0x047F00FEu;

bool reached(std::uint32_t now, std::uint32_t frame) {
    return static_cast<std::int32_t>(now - frame) >= 0;
}

float distance2(const ServerObject& a, const ServerObject& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// Whether `other` lies in front of the creature: the facing vector against
// the unit vector towards it, the length taken plus 0.001.
float frontDot(const ServerObject& c, const ServerObject& other) {
    const DirectionVector f = directionVector(static_cast<std::uint8_t>(c.facing));
    const float dx = other.x - c.x, dy = other.y - c.y;
    const float len = std::sqrt(dx * dx + dy * dy) + 0.001f;
    return (f.x * dx + f.y * dy) / len;
}

float extentOf(const ServerObject& o) {
    if (o.shapeKind == 2)
        return o.shapeRadius;
    if (o.shapeKind == 3)
        return 0.5f * (o.shapeWidth > o.shapeHeight ? o.shapeWidth : o.shapeHeight);
    return 0;
}

bool unfit(const ServerObject& o) {
    return (o.flags & (DEAD | DESTROYED)) || o.deleted;
}

GridBox squareAbout(const ServerObject& c, float half) {
    return {c.x - half, c.y - half, c.x + half, c.y + half};
}

// Candidates found in a grid walk are judged for sight after it: the sight
// test walks the grid itself for doors and shadow-casting objects, which it
// cannot do inside another walk.
thread_local std::vector<ServerObject*> sightCandidates;
thread_local std::vector<ServerObject*> foodCandidates;

// A plain attacker's search for enemies: the creatures and players in the
// box, past the plain targets and the dead creatures, which none of its
// searches takes; the rest in the order the whole query meets them.
template <class Visit>
void queryPastPlainTargets(World& w, const GridBox& box, Visit& visit) {
    if (!plainMarkCheck.on) {
        w.objectGrid.queryPastPlainTargets(box, ObjectGrid::CellList::Box, MONSTER | PLAYER, visit);
        return;
    }
    // The whole walk first: every mark against its object, and the living
    // objects without a mark in the order the search must meet them, cell
    // by cell. A dead creature the search meets (one whose death left the
    // lists as they were) is passed by its visit and not compared.
    auto deadCreature = [](const ServerObject& o) { return !(o.classes & PLAYER) && (o.flags & DEAD); };
    std::vector<ServerObject*> expected;
    w.objectGrid.query(box, ObjectGrid::CellList::Box, MONSTER | PLAYER, [&](ServerObject& o) {
        ++plainMarkCheck.checked;
        const std::uint8_t mark = w.objectGrid.plainMarks[o.gridEntry - 1];
        if (mark != (plainTarget(o) ? 1 : 0))
            ++plainMarkCheck.stale;
        if (mark == 0 && !deadCreature(o))
            expected.push_back(&o);
        return true;
    });
    std::size_t met = 0;
    auto checked = [&](ServerObject& o) {
        if (deadCreature(o))
            return visit(o);
        if (met >= expected.size() || expected[met] != &o)
            ++plainMarkCheck.stale;
        ++met;
        return visit(o);
    };
    w.objectGrid.queryPastPlainTargets(box, ObjectGrid::CellList::Box, MONSTER | PLAYER, checked);
    if (met != expected.size())
        ++plainMarkCheck.stale;
}

} // namespace

PlainMarkCheck plainMarkCheck;

ServerObject* presentObject(const World& world, std::uint32_t id) {
    if (id == 0)
        return nullptr;
    // objectById answers null for a DESTROYED object.
    return world.objectById(id);
}

ServerObject* soloPlayer(World& world) {
    const auto players = world.playerObjects();
    for (ServerObject* p : *players)
        if (p && p->playerData && !p->destroyed() && p->playerData->slot == 31)
            return p;
    return nullptr;
}

float searchRadius(const World& world, const ServerObject& creature) {
    const float base = (world.flags & world_flag::Quest) ? 640.0f : 250.0f;
    const float sight = creature.monsterData ? creature.monsterData->sightRange : 0.0f;
    return sight > base ? sight : base;
}

bool canSeeObject(World& world, const ServerObject& viewer, const ServerObject& target) {
    return world.canDetect(viewer, target, 0) && world.seams->motion->canSee(world, viewer, target);
}

TurnSightCheck turnSightCheck;

bool canSeeObject(World& world, const ServerObject& viewer, const ServerObject& target, TurnSight& kept) {
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    if (kept.viewer == &viewer && kept.target == &target && kept.viewerX == bits(viewer.x) &&
        kept.viewerY == bits(viewer.y) && kept.targetX == bits(target.x) && kept.targetY == bits(target.y) &&
        kept.viewerEnchantments == viewer.enchantments && kept.targetEnchantments == target.enchantments &&
        kept.wallChanges == world.wallChanges && kept.gridGeneration == world.objectGrid.linkGeneration &&
        world.objectGrid.queryDepth == 0) {
        if (turnSightCheck.on) {
            ++turnSightCheck.checked;
            if (canSeeObject(world, viewer, target) != kept.seen)
                ++turnSightCheck.stale;
        }
        return kept.seen;
    }
    const bool seen = canSeeObject(world, viewer, target);
    const bool bomber = (viewer.classes & MONSTER) && (viewer.subclasses & monster_subclass::BOMBER);
    if (bomber || (target.enchantments & (1u << enchant::INVISIBLE)) || world.objectGrid.queryDepth > 0) {
        kept.viewer = nullptr;
        return seen;
    }
    kept = {&viewer,
            &target,
            bits(viewer.x),
            bits(viewer.y),
            bits(target.x),
            bits(target.y),
            viewer.enchantments,
            target.enchantments,
            world.wallChanges,
            world.objectGrid.linkGeneration,
            seen};
    return seen;
}

void aiForget(Fight& ctx, ServerObject& creature, int index) {
    MonsterData& m = *creature.monsterData;
    if (index < 0 || index >= m.seenCount)
        return;
    const std::uint32_t id = m.seen[static_cast<std::size_t>(index)];
    ctx.world.seams->script->runScriptHandler(ctx, m.handlers[9], id, creature.id);
    if (id == m.enemy) {
        m.lostEnemy = id;
        m.enemy = 0;
    }
    for (int i = index; i + 1 < m.seenCount; ++i)
        m.seen[static_cast<std::size_t>(i)] = m.seen[static_cast<std::size_t>(i) + 1];
    --m.seenCount;
}

namespace {

// The farthest entry of a full seen list and its squared distance; index -1
// when the list has room (or holds nothing present).
struct FarthestSeen {
    int index = -1;
    float d2 = -1;
    bool full = false;
};

FarthestSeen farthestSeen(const World& w, const ServerObject& creature) {
    const MonsterData& m = *creature.monsterData;
    FarthestSeen f;
    if (m.seenCount < static_cast<int>(seenLimit))
        return f;
    f.full = true;
    for (int i = 0; i < static_cast<int>(seenLimit); ++i) {
        const ServerObject* o = w.objectById(m.seen[static_cast<std::size_t>(i)]);
        if (!o)
            continue;
        const float d2 = distance2(creature, *o);
        if (d2 > f.d2) {
            f.d2 = d2;
            f.index = i;
        }
    }
    return f;
}

// The place in the seen list that `other` would take: seenLimit when the
// list has room, the farthest entry when the list is full and `other` is
// nearer than it, -1 when the list keeps what it holds.
int seenPlaceFor(const FarthestSeen& f, const ServerObject& creature, const ServerObject& other) {
    if (!f.full)
        return static_cast<int>(seenLimit);
    if (f.index < 0 || !(distance2(creature, other) < f.d2))
        return -1;
    return f.index;
}

int seenPlaceFor(const World& w, const ServerObject& creature, const ServerObject& other) {
    return seenPlaceFor(farthestSeen(w, creature), creature, other);
}

// Lists `other` at `place` (as seenPlaceFor answers it, not -1): the entry
// there forgotten first when the list is full.
void noticeAt(Fight& ctx, ServerObject& creature, ServerObject& other, int place) {
    MonsterData& m = *creature.monsterData;
    World& w = ctx.world;
    if (place < static_cast<int>(seenLimit))
        aiForget(ctx, creature, place);
    m.seen[m.seenCount++] = other.id;
    const bool deadZombie = isZombie(creature) && (creature.flags & DEAD);
    if (static_cast<std::int32_t>(ctx.frame - m.recognizeFrame) > 0 && w.isEnemy(creature, other) && !deadZombie) {
        w.seams->sound->playCreatureSound(w, creature, 17);
        m.recognizeFrame = ctx.frame + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 60, 120));
    }
    w.seams->script->runScriptHandler(ctx, m.handlers[0], other.id, creature.id);
}

} // namespace

void aiNotice(Fight& ctx, ServerObject& creature, ServerObject& other) {
    MonsterData& m = *creature.monsterData;
    if (m.seenCount > seenLimit)
        m.seenCount = seenLimit;
    const int place = seenPlaceFor(ctx.world, creature, other);
    if (place >= 0)
        noticeAt(ctx, creature, other, place);
}

void aiChooseEnemy(Fight& ctx, ServerObject& creature) {
    MonsterData& m = *creature.monsterData;
    World& w = ctx.world;
    m.enemy = 0;
    float best = 100000000.0f;
    const int count = m.seenCount > seenLimit ? static_cast<int>(seenLimit) : m.seenCount;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t id = m.seen[static_cast<std::size_t>(i)];
        if (id != 0 && id == m.chosenFoe) {
            m.enemy = id;
            return;
        }
        ServerObject* o = presentObject(w, id);
        if (!o || !w.isEnemy(creature, *o) || !(o->health > 0 || o->maxHealth == 0))
            continue;
        const float d2 = distance2(creature, *o);
        if (d2 < best) {
            best = d2;
            m.enemy = id;
        }
    }
}

void aiLookAround(Fight& ctx, ServerObject& c) {
    if (!c.monsterData)
        return;
    MonsterData& m = *c.monsterData;
    World& w = ctx.world;
    const std::uint32_t now = ctx.frame;
    if ((c.flags & DEAD) && !isZombie(c))
        return;
    if (m.seenCount > seenLimit)
        m.seenCount = seenLimit;
    const float r = searchRadius(w, c);
    const std::uint32_t t = now - m.lastCheckFrame;
    if (t > 60)
        m.lastCheckFrame = now;
    const float mx = c.x - c.prevX, my = c.y - c.prevY;
    const float moved = mx * mx + my * my;
    const float keep2 = (r + 30) * (r + 30);

    bool removed = false;
    // The enemy's object when the list holds it and stays whole: only a
    // forgetting runs a script, so until one does the lookup holds.
    const ServerObject* listedEnemy = nullptr;
    for (int i = 0; i < m.seenCount;) {
        const std::uint32_t id = m.seen[static_cast<std::size_t>(i)];
        ServerObject* o = presentObject(w, id);
        const bool stays = o && !(o->flags & DEAD) && w.canDetect(c, *o, 0) && distance2(c, *o) <= keep2 &&
                           moved <= 1000.0f && (t <= 60 || w.seams->motion->canSee(w, c, *o));
        if (stays) {
            if (id == m.enemy)
                listedEnemy = o;
            ++i;
        } else {
            aiForget(ctx, c, i);
            removed = true;
        }
    }

    bool search = false;
    if (m.enemy == 0) {
        search = reached(now, m.nextScanFrame) || w.lastFightFrame == now;
    } else {
        const ServerObject* e = listedEnemy && !removed ? listedEnemy : w.objectById(m.enemy);
        if (e && (e->enchantments & (1u << enchant::CHARMING)))
            removed = true;
        search = now - m.lastScanFrame > 60;
    }

    if (search) {
        const bool allRound = (m.status & ALERT) || w.allRoundSight;
        const float r2 = r * r;
        const bool plain = plainAttacker(c);
        auto& found = sightCandidates;
        found.clear();
        holdForObjects(found, w.objects.size());
        const GridBox box = squareAbout(c, r);
        auto meet = [&](ServerObject& o) {
            if (&o == &c || distance2(c, o) > r2 || unfit(o))
                return true;
            if (!(m.status & CAN_SEE_FRIENDS) && ((plain && plainTarget(o)) || !w.isEnemy(c, o)))
                return true;
            found.push_back(&o);
            return true;
        };
        if (plain && !(m.status & CAN_SEE_FRIENDS))
            queryPastPlainTargets(w, box, meet);
        else
            w.objectGrid.query(box, ObjectGrid::CellList::Box, MONSTER | PLAYER, meet);
        // The list's farthest entry is read once and again only after a
        // notice changes the list (its handler may move things).
        FarthestSeen farthest = farthestSeen(w, c);
        for (std::size_t i = 0; i < found.size(); ++i) {
            ServerObject& o = *found[i];
            bool listed = false;
            for (int k = 0; k < m.seenCount; ++k)
                listed = listed || m.seen[static_cast<std::size_t>(k)] == o.id;
            if (listed || (!allRound && !(frontDot(c, o) >= 0.5f)))
                continue;
            // In a crowd the list is full and most of those found are
            // farther than all it holds: the sight line of one that would
            // take no place is not traced.
            const int place = seenPlaceFor(farthest, c, o);
            if (place < 0)
                continue;
            if (w.seams->motion->canSee(w, c, o)) {
                aiNotice(ctx, c, o);
                farthest = farthestSeen(w, c);
            }
        }
        found.clear();
        m.lastScanFrame = m.lastCheckFrame = now;
        removed = true; // the choice follows a search
    }

    if (removed) {
        const std::uint32_t old = m.enemy;
        aiChooseEnemy(ctx, c);
        if (old != 0 && m.enemy != 0 && old != m.enemy)
            m.lostEnemy = old;
    }

    if (m.lastScanFrame != now)
        return;
    if ((m.status & CAN_SEE_FRIENDS) || (w.flags & world_flag::Arena) || m.enemy != 0) {
        m.nextScanFrame = now + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 5, 10));
        return;
    }
    ServerObject* nearest = nullptr;
    float best = 1000000.0f;
    const bool plain = plainAttacker(c);
    auto meet = [&](ServerObject& o) {
        if (&o == &c || unfit(o))
            return true;
        const float d2 = distance2(c, o);
        if (d2 < best && !(plain && plainTarget(o)) && w.isEnemy(c, o)) {
            best = d2;
            nearest = &o;
        }
        return true;
    };
    if (plain)
        queryPastPlainTargets(w, squareAbout(c, 1000), meet);
    else
        w.objectGrid.query(squareAbout(c, 1000), ObjectGrid::CellList::Box, MONSTER | PLAYER, meet);
    if (!nearest) {
        m.nearestEnemyDistance = -1;
        m.nextScanFrame = now + 150;
        return;
    }
    const float d = std::sqrt(best);
    m.nearestEnemyDistance = d;
    if (d > r)
        m.nextScanFrame = now + 10 + static_cast<std::uint32_t>(static_cast<int>((d - r) * 150.0f / (1000.0f - r)));
    else
        m.nextScanFrame = now + static_cast<std::uint32_t>(qor::uniformInt(ctx.rng, 5, 10));
}

ServerObject* findFood(World& w, ServerObject& creature, float range) {
    const bool arena = (w.flags & world_flag::Arena) != 0;
    const bool npc = (creature.subclasses & monster_subclass::NPC) != 0;
    const float r2 = range * range;
    auto& found = foodCandidates;
    found.clear();
    holdForObjects(found, w.objects.size());
    const bool ran = w.objectGrid.query(squareAbout(creature, range), ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if (&o == &creature || !(o.classes & FOOD) || (o.subclasses & foodJug) || distance2(creature, o) > r2)
            return true;
        if ((o.subclasses & foodMushroom) && creature.poison == 0)
            return true;
        if ((o.subclasses & foodPotion) && !((o.subclasses & foodHealthPotion) && arena && npc))
            return true;
        found.push_back(&o);
        return true;
    });
    ServerObject* best = nullptr;
    if (ran) {
        // Nearest first among those seen: strictly nearer wins.
        float bestD2 = 10000000.0f;
        for (ServerObject* o : found) {
            const float d2 = distance2(creature, *o);
            if (d2 < bestD2 && canSeeObject(w, creature, *o)) {
                bestD2 = d2;
                best = o;
            }
        }
    }
    found.clear();
    return best;
}

ServerObject* CreatureRules::findFood(World& world, ServerObject& creature, float range) {
    return qor::server::findFood(world, creature, range);
}

ServerObject* meleeTarget(Fight& ctx, ServerObject& creature, bool anyTarget) {
    World& w = ctx.world;
    const auto* record = creature.monsterData ? creature.monsterData->monsterRecord : nullptr;
    const float reach = record ? record->meleeAttackRange : 0.0f;
    const float own = extentOf(creature);
    ServerObject* best = nullptr;
    float bestEdge = 0;
    w.objectGrid.query(squareAbout(creature, own + reach + 30), ObjectGrid::CellList::Box, [&](ServerObject& o) {
        if (&o == &creature)
            return true;
        const bool living = (o.classes & (MONSTER | PLAYER)) != 0;
        if (!living && !(!(o.flags & (BELOW | SHORT)) && o.maxHealth > 0))
            return true;
        if (!anyTarget && !w.isEnemy(creature, o))
            return true;
        if (!(frontDot(creature, o) > 0.5f))
            return true;
        const float edge = std::sqrt(distance2(creature, o)) + 0.001f - own - extentOf(o);
        if (edge < reach && (!best || edge < bestEdge)) {
            best = &o;
            bestEdge = edge;
        }
        return true;
    });
    return best;
}

bool canMelee(const ServerObject& creature) {
    const MonsterData* m = creature.monsterData.get();
    if (!m || (m->status & CAN_CAST_SPELLS))
        return false;
    if (creature.subclasses & monster_subclass::NPC)
        return (m->weaponClasses & rangedWeapons) == 0;
    return m->monsterRecord && m->monsterRecord->meleeAttackRange > 0;
}

} // namespace qor::server
