// Steering and pruning the tide's creatures.

#include "modes/tide/horde.h"

#include "server/host/game_host.h"
#include "server/world/fight.h"
#include "server/world/monster_data.h"
#include "server/world/world.h"

#include <exception>

namespace qor::server {

namespace {

// Actions a creature is left to finish: it is busy fighting, hurt or down.
bool busy(std::int32_t action) {
    switch (action) {
        case ai::ACTION_RETREAT:
        case ai::ACTION_DODGE:
        case ai::ACTION_FIGHT:
        case ai::ACTION_MELEE_ATTACK:
        case ai::ACTION_MISSILE_ATTACK:
        case ai::ACTION_CAST_SPELL_ON_OBJECT:
        case ai::ACTION_CAST_SPELL_ON_LOCATION:
        case ai::ACTION_CAST_DURATION_SPELL:
        case ai::ACTION_BLOCK_ATTACK:
        case ai::ACTION_BLOCK_FINISH:
        case ai::ACTION_WEAPON_BLOCK:
        case ai::ACTION_FLEE:
        case ai::ACTION_DYING:
        case ai::ACTION_DEAD:
        case ai::ACTION_GET_UP:
        case ai::ACTION_CONFUSED:
            return true;
        default:
            return false;
    }
}

std::int32_t currentAction(const MonsterData& m) {
    const std::size_t at = m.top >= 0 ? static_cast<std::size_t>(m.top) : 0;
    return m.stack[at < aiStackSize ? at : aiStackSize - 1].kind;
}

// A creature still in the world: not destroyed, not going, with creature data.
bool standing(const ServerObject* o) {
    return o && !o->destroyed() && !o->deleted && o->monsterData;
}

} // namespace

void Horde::steer(GameHost& host, std::uint32_t frame, const std::vector<ServerObject*>& targets) {
    if (targets.empty())
        return;
    World& world = host.world();
    for (Member& member : members) {
        if (member.due > frame)
            continue;
        member.due = frame + static_cast<std::uint32_t>(period) + (jitter != 0 ? member.id % jitter : 0);
        ServerObject* creature = world.objectById(member.id);
        if (!creature || !creature->monsterData || (creature->flags & object_flag::DEAD) || !creature->updating ||
            (creature->flags & object_flag::NO_UPDATE))
            continue;
        ServerObject* nearest = nullptr;
        float best = 0;
        for (ServerObject* target : targets) {
            const float dx = target->x - creature->x, dy = target->y - creature->y;
            const float d2 = dx * dx + dy * dy;
            if (!nearest || d2 < best) {
                nearest = target;
                best = d2;
            }
        }
        if (best > far * far) {
            if (member.keep == 0)
                world.deleteObject(*creature);
            else if (onFar)
                onFar(host, member, *creature, *nearest);
            continue;
        }
        const MonsterData& mind = *creature->monsterData;
        if (busy(currentAction(mind)) || mind.enemy != 0 || near * near > best)
            continue;
        Fight ctx = host.simulation().fight(frame);
        aiClearActions(ctx, *creature);
        if (AiStackEntry* report = aiPushAction(ctx, *creature, ai::ACTION_REPORT))
            report->setWordA(8);
        if (AiStackEntry* walk = aiPushAction(ctx, *creature, ai::ACTION_FAR_MOVE_TO)) {
            walk->setPointA(nearest->x, nearest->y);
            walk->setWordB(0);
        }
    }
}

void Horde::prune(GameHost& host) {
    World& world = host.world();
    std::vector<Member> fallen;
    std::size_t kept = 0;
    for (Member& member : members) {
        ServerObject* creature = world.objectById(member.id);
        if (!standing(creature))
            continue;
        if (!(creature->flags & object_flag::DEAD)) {
            if (member.health != 0 && member.health != creature->maxHealth) {
                if (creature->health >= creature->maxHealth)
                    creature->health = member.health;
                creature->maxHealth = member.health;
                creature->resendMask = -1;
            }
            members[kept++] = member;
            continue;
        }
        if (onGone)
            fallen.push_back(member);
    }
    members.resize(kept);
    std::exception_ptr first;
    for (const Member& member : fallen) {
        ServerObject* creature = world.objectById(member.id);
        if (!standing(creature))
            continue;
        try {
            onGone(host, member, *creature);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

Horde::Member* Horde::find(std::uint32_t id) {
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->id == id)
            return &*it;
    return nullptr;
}

} // namespace qor::server
