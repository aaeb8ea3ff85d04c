#include "server/maps/group_ops.h"

#include "server/creatures/creature_services.h"
#include "server/creatures/sensing.h"
#include "server/world/directions.h"
#include "server/world/monster_data.h"
#include "server/world/world.h"

#include "qor/tables/monster_db.h"

#include <cmath>
#include <vector>

namespace qor::server {

namespace {

using namespace object_flag;
using namespace object_class;

constexpr std::uint8_t kindObjects = 0;
constexpr std::uint8_t kindGroups = 3;
constexpr std::uint32_t builtinRetreatLevel = 161;
constexpr std::uint32_t builtinHitLocation = 150;
constexpr std::uint8_t groupPower = 5;

struct Walk {
    World& world;
    const std::function<void(ServerObject&)>& step;
    std::vector<std::uint32_t> path;
    std::size_t visits = 0;

    bool spent() const { return visits >= groupWalkVisits; }

    void group(std::uint32_t id) {
        const ObjectGroup* g = world.groupById(id);
        if (!g || spent())
            return;
        ++visits;
        // A copy: a step may change the groups or the objects.
        const std::vector<std::uint32_t> members = g->members;
        if (g->kind == kindObjects) {
            for (std::uint32_t member : members) {
                if (spent())
                    return;
                ++visits;
                if (ServerObject* object = world.liveObject(member))
                    step(*object);
            }
        } else if (g->kind == kindGroups) {
            for (std::uint32_t onPath : path)
                if (onPath == id)
                    return;
            if (path.size() >= groupWalkDepth)
                return;
            path.push_back(id);
            for (std::uint32_t member : members)
                group(member);
            path.pop_back();
        }
    }
};

bool hasMonsterRecord(const ServerObject& o) {
    return o.hasClass(MONSTER) && o.monsterData;
}

bool liveCreature(const ServerObject& o) {
    return hasMonsterRecord(o) && !o.hasFlag(DEAD);
}

void pushReport(Fight& ctx, ServerObject& creature, std::int32_t action) {
    if (AiStackEntry* e = aiPushAction(ctx, creature, ai::ACTION_REPORT))
        e->setWordA(static_cast<std::uint32_t>(action));
}

void pushPoint(Fight& ctx, ServerObject& creature, std::int32_t action, float x, float y, std::uint32_t word) {
    if (AiStackEntry* e = aiPushAction(ctx, creature, action)) {
        e->setPointA(x, y);
        e->setWordB(word);
    }
}

void pushWord(Fight& ctx, ServerObject& creature, std::int32_t action, std::uint32_t a, std::uint32_t b = 0) {
    if (AiStackEntry* e = aiPushAction(ctx, creature, action)) {
        e->setWordA(a);
        e->setWordB(b);
    }
}

// Walks the group with a step for live creatures only.
void forLiveCreatures(Fight& ctx, std::uint32_t group, const std::function<void(ServerObject&)>& step) {
    walkGroup(ctx.world, group, [&](ServerObject& o) {
        if (liveCreature(o))
            step(o);
    });
}

void forMonsters(Fight& ctx, std::uint32_t group, const std::function<void(MonsterData&, ServerObject&)>& step) {
    walkGroup(ctx.world, group, [&](ServerObject& o) {
        if (hasMonsterRecord(o))
            step(*o.monsterData, o);
    });
}

} // namespace

void walkGroup(World& world, std::uint32_t group, const std::function<void(ServerObject&)>& step) {
    Walk walk{world, step, {}, 0};
    walk.group(group);
}

std::uint16_t enchantmentFrames(float seconds) {
    const double frames = std::trunc(static_cast<double>(seconds) * 30.0);
    if (!std::isfinite(frames) || std::fabs(frames) >= 9223372036854775808.0)
        return 0;
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(frames));
}

void groupAggressionLevel(Fight& ctx, std::uint32_t group, float level) {
    forMonsters(ctx, group, [&](MonsterData& m, ServerObject&) { m.aggression = m.mapAggression = level; });
}

void groupRetreatOrResumeLevel(Fight& ctx, std::uint32_t group, std::uint32_t builtin, float level) {
    forMonsters(ctx, group, [&](MonsterData& m, ServerObject&) {
        (builtin == builtinRetreatLevel ? m.retreatLevel : m.resumeLevel) = level;
    });
}

void groupSetRoamFlag(Fight& ctx, std::uint32_t group, std::uint32_t flags) {
    forMonsters(ctx, group, [&](MonsterData& m, ServerObject&) { m.roamFlags = static_cast<std::uint8_t>(flags); });
}

void creatureGroupIdle(Fight& ctx, std::uint32_t group) {
    forLiveCreatures(ctx, group, [&](ServerObject& c) {
        aiClearActions(ctx, c);
        aiPushAction(ctx, c, ai::ACTION_IDLE);
    });
}

void creatureGroupHunt(Fight& ctx, std::uint32_t group) {
    forLiveCreatures(ctx, group, [&](ServerObject& c) {
        aiClearActions(ctx, c);
        aiPushAction(ctx, c, ai::ACTION_HUNT);
    });
}

void groupWander(Fight& ctx, std::uint32_t group) {
    forLiveCreatures(ctx, group, [&](ServerObject& c) {
        aiClearActions(ctx, c);
        pushReport(ctx, c, ai::ACTION_ROAM);
        pushWord(ctx, c, ai::ACTION_ROAM, 0, c.monsterData->roamFlags);
    });
}

void creatureGroupGuard(Fight& ctx, std::uint32_t group, float x, float y, float toX, float toY, float sight) {
    const std::uint8_t facing = directionOf(toX - x, toY - y);
    forLiveCreatures(ctx, group, [&](ServerObject& c) {
        aiClearActions(ctx, c);
        pushPoint(ctx, c, ai::ACTION_GUARD, x, y, facing);
        c.monsterData->sightRange = sight;
    });
}

void creatureGroupFollow(Fight& ctx, std::uint32_t group, ServerObject* leader) {
    if (!leader)
        return;
    forLiveCreatures(ctx, group, [&](ServerObject& c) {
        if (&c == leader)
            return;
        aiClearActions(ctx, c);
        pushPoint(ctx, c, ai::ACTION_ESCORT, leader->x, leader->y, leader->id);
    });
}

void groupAttack(Fight& ctx, std::uint32_t group, ServerObject* target) {
    if (!target)
        return;
    forLiveCreatures(ctx, group, [&](ServerObject& c) {
        if (&c == target)
            return;
        aiClearActions(ctx, c);
        c.monsterData->chosenFoe = target->id;
        ctx.world.attackOrderFrame = ctx.frame + 1;
        pushReport(ctx, c, ai::ACTION_FIGHT);
        pushPoint(ctx, c, ai::ACTION_FIGHT, target->x, target->y, ctx.frame);
    });
}

void groupHitLocation(Fight& ctx, std::uint32_t group, std::uint32_t builtin, float x, float y) {
    const bool melee = builtin == builtinHitLocation;
    forLiveCreatures(ctx, group, [&](ServerObject& c) {
        if (melee ? !canMelee(c) : !hasMissileAttack(c))
            return;
        aiClearActions(ctx, c);
        if (melee) {
            pushReport(ctx, c, ai::ACTION_MELEE_ATTACK);
            aiPushAction(ctx, c, ai::ACTION_MELEE_ATTACK);
            const qor::things::MonsterRecord* type = c.monsterData->monsterRecord;
            const float reach = (type ? type->meleeAttackRange : 0.0f) + c.shapeRadius;
            if (AiStackEntry* e = aiPushAction(ctx, c, ai::DEPENDENCY_LOCATION_FARTHER_THAN)) {
                e->setWordA(std::bit_cast<std::uint32_t>(reach));
                e->setPointB(x, y);
            }
            pushPoint(ctx, c, ai::ACTION_MOVE_TO, x, y, 0);
        } else {
            pushReport(ctx, c, ai::ACTION_MISSILE_ATTACK);
            pushPoint(ctx, c, ai::ACTION_MISSILE_ATTACK, x, y, 0);
        }
    });
}

void groupRunAway(Fight& ctx, std::uint32_t group, ServerObject* from, std::uint32_t frames) {
    if (!from)
        return;
    forLiveCreatures(ctx, group, [&](ServerObject& c) {
        if (aiHasAction(c, ai::ACTION_FLEE))
            return;
        pushReport(ctx, c, ai::ACTION_FLEE);
        pushWord(ctx, c, ai::DEPENDENCY_TIME, ctx.frame + frames);
        pushPoint(ctx, c, ai::ACTION_FLEE, from->x, from->y, 0);
    });
}

void groupPauseObject(Fight& ctx, std::uint32_t group, std::uint32_t frames) {
    forLiveCreatures(ctx, group, [&](ServerObject& c) {
        pushReport(ctx, c, ai::ACTION_WAIT);
        pushWord(ctx, c, ai::ACTION_WAIT, ctx.frame + frames);
    });
}

void groupDamage(Fight& ctx, std::uint32_t group, ServerObject* source, std::int32_t amount, std::int32_t damageType) {
    if (amount < 1)
        return;
    World& w = ctx.world;
    const std::uint32_t sourceId = source ? source->id : 0;
    walkGroup(w, group,
              [&](ServerObject& o) { w.damage(ctx, o, w.owningPlayer(source), sourceId, amount, damageType); });
}

void groupEnchant(Fight& ctx, std::uint32_t group, std::uint32_t enchantment, float seconds) {
    World& w = ctx.world;
    const std::uint16_t frames = enchantmentFrames(seconds);
    walkGroup(w, group, [&](ServerObject& o) { w.enchant(o, enchantment, frames, groupPower); });
}

void groupAwardSpell(Fight& ctx, std::uint32_t group, std::uint32_t spell) {
    World& w = ctx.world;
    const bool solo = (w.flags & world_flag::Solo) != 0;
    walkGroup(w, group, [&](ServerObject& o) {
        const bool first = solo && o.hasClass(PLAYER) && o.playerData && spell < o.playerData->spellLevels.size() &&
                           o.playerData->spellLevels[spell] == 0;
        w.seams->player->grantSpell(w, o, spell, 1, first, 0);
    });
}

void raiseZombieGroup(Fight& ctx, std::uint32_t group) {
    forMonsters(ctx, group, [&](MonsterData& m, ServerObject& o) {
        if (!o.hasFlag(DEAD))
            return;
        m.status &= ~monster_status::STAY_DEAD;
        raiseZombie(ctx, o);
    });
}

void zombieGroupStayDown(Fight& ctx, std::uint32_t group) {
    forMonsters(ctx, group, [&](MonsterData& m, ServerObject&) { m.status |= monster_status::STAY_DEAD; });
}

} // namespace qor::server
