// Holding a unit still and letting it go: players in a dialog, a trade or a
// cinematic, and the creatures that follow them; and the report that tells a
// player's client its object flags.

#include "server/motion/path_search.h"
#include "server/world/fight.h"
#include "server/world/monster_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <vector>

namespace qor::server {

namespace {

constexpr std::uint8_t kReportPlayerStatus = 102;
constexpr std::uint8_t kHeldAction = 13;

// The monster half of a hold: a live creature idles while held. A full stack
// refuses the push, and then there is nothing for the release to pop.
void startCreatureHold(Fight& ctx, ServerObject& unit) {
    if (!unit.hasClass(object_class::MONSTER) || unit.hasFlag(object_flag::DEAD) || !unit.monsterData)
        return;
    MonsterData& m = *unit.monsterData;
    if (AiStackEntry* entry = aiPushAction(ctx, unit, ai::ACTION_IDLE))
        m.holdIdle = static_cast<std::int32_t>(entry - m.stack.data());
}

// Pops only the idle action the hold pushed, and only while it is still on
// top: anything else on the stack belongs to the creature's own mind.
void endCreatureHold(Fight& ctx, ServerObject& unit) {
    if (!unit.hasClass(object_class::MONSTER) || unit.hasFlag(object_flag::DEAD) || !unit.monsterData)
        return;
    MonsterData& m = *unit.monsterData;
    const std::int32_t pushed = m.holdIdle;
    m.holdIdle = -1;
    if (pushed >= 0 && m.top == pushed && m.stack[static_cast<std::size_t>(pushed)].kind == ai::ACTION_IDLE)
        aiPopAction(ctx, unit);
}

} // namespace

void World::reportPlayerStatus(const ServerObject& unit) {
    if (!unit.playerData)
        return;
    const std::uint32_t f = unit.flags;
    queueMessage({kReportPlayerStatus, static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(f >> 8),
                  static_cast<std::uint8_t>(f >> 16), static_cast<std::uint8_t>(f >> 24)},
                 1, unit.id);
}

void World::freeze(Fight& ctx, ServerObject& unit, bool lock) {
    if (unit.hasFlag(object_flag::NO_UPDATE))
        return;
    unit.flags |= object_flag::NO_UPDATE;
    if (unit.hasClass(object_class::PLAYER)) {
        if (holdLock == 0)
            holdLock = lock ? 1 : 0;
        reportPlayerStatus(unit);
        if (unit.playerData)
            setPlayerAction(unit, kHeldAction, ctx.frame);
        if (unit.speed != 0) {
            unit.speed = 0;
            unit.resendMask = -1;
        }
        // The next path search sees the held player as an obstacle.
        obstaclesCurrent = false;
        if (navGrid)
            navGrid->lastRefresh = 0;
        for (ServerObject* follower : summonedCreaturesOf(unit))
            freeze(ctx, *follower, lock);
    }
    startCreatureHold(ctx, unit);
}

void World::unfreeze(Fight& ctx, ServerObject& unit, bool force) {
    if (!unit.hasFlag(object_flag::NO_UPDATE))
        return;
    if (unit.hasClass(object_class::PLAYER)) {
        if (holdLock != 0 && !force)
            return;
        holdLock = 0;
        unit.flags &= ~object_flag::NO_UPDATE;
        reportPlayerStatus(unit);
        for (ServerObject* follower : summonedCreaturesOf(unit))
            unfreeze(ctx, *follower, force);
    } else {
        unit.flags &= ~object_flag::NO_UPDATE;
    }
    endCreatureHold(ctx, unit);
}

} // namespace qor::server
