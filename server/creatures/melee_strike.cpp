// The blow of a monster's melee attack: sweeps, the bomber's empty blow and
// single-target blows with their poison and hold.

#include "server/creatures/ai_action_support.h"
#include "server/creatures/ai_actions.h"
#include "server/creatures/sensing.h"
#include "server/world/directions.h"
#include "server/world/frame_scratch.h"
#include "server/world/world.h"
#include "server/world/world_services.h"

#include "qor/net/game_messages.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace qor::server {

using namespace ai;
using namespace ai_support;

namespace {

constexpr std::uint32_t enchantHeld = 5;

// A personal string inform (the key and its zero byte) for a player's client.
void informString(World& w, const ServerObject& player, std::string_view key) {
    if (!player.playerData || key.empty() || key.size() > 48)
        return;
    qor::net::InformString inform{0, qor::net::Tail(key.begin(), key.end())};
    inform.key.push_back(0);
    w.queueMessage(qor::net::encodeToBytes(inform), 1, player.id);
}

bool wallBetween(World& w, const ServerObject& a, const ServerObject& b) {
    return !w.seams->motion->traceRay(w, 5, a.x, a.y, b.x, b.y);
}

void strike(Fight& fight, ServerObject& creature, ServerObject& target, const qor::things::MonsterRecord& r) {
    fight.world.damage(fight, target, &creature, creature.id, r.meleeAttackDamage, r.meleeAttackDamageType);
}

void shove(World& w, ServerObject& creature, ServerObject& target, float force) {
    w.seams->motion->pushAway(w, target, creature.x, creature.y, force);
}

void poisonStep(Fight& fight, ServerObject& target, const qor::things::MonsterRecord& r, std::string_view key) {
    const int chance = r.meleeAttackPoisonChance;
    if (chance == 0)
        return;
    if (randomInt(fight, 1, 100) > chance)
        return;
    if (fight.world.poison(fight, target, r.meleeAttackPoisonStrength, r.meleeAttackPoisonMax) && target.playerData)
        informString(fight.world, target, key);
}

// The objects a sweep reaches, gathered before any is struck so that deaths
// and pushes never change the grid under the walk.
thread_local std::vector<ServerObject*> sweepTargets;

bool sweep(Fight& fight, ServerObject& creature, const qor::things::MonsterRecord& r, bool ogre) {
    World& w = fight.world;
    ObjectGrid& grid = w.objectGrid;
    const float R = r.meleeAttackRange;
    bool hit = false;
    if (grid.queryDepth <= 0) {
        const float own = creature.shapeRadius;
        const float U = own + R + 30;
        const DirectionVector f = directionVector(static_cast<std::uint8_t>(creature.facing & 0xFF));
        auto& found = sweepTargets;
        found.clear();
        holdForObjects(found, w.objects.size());
        grid.query(GridBox{creature.x - U, creature.y - U, creature.x + U, creature.y + U}, ObjectGrid::CellList::Box,
                   [&](ServerObject& o) {
                       if (&o == &creature || !(distanceSquared(creature, o) < U * U))
                           return true;
                       if (ogre) {
                           const float d =
                               static_cast<float>(std::sqrt(static_cast<double>(distanceSquared(creature, o))) + 0.01);
                           if (d - (own + o.shapeRadius) > R)
                               return true;
                           if ((f.x * (o.x - creature.x) + f.y * (o.y - creature.y)) / d <= 0.4f)
                               return true;
                       } else {
                           if (!(sideOfFacing(static_cast<std::uint8_t>(creature.facing & 0xFF), creature.x, creature.y,
                                              o.x, o.y) &
                                 1) ||
                               edgeDistance(creature, o) > R)
                               return true;
                       }
                       if (!wallBetween(w, creature, o))
                           found.push_back(&o);
                       return true;
                   });
        // The blows land as part of the walk: a walk started by what they
        // cause finds nothing.
        grid.queryDepth = 1;
        for (ServerObject* o : found) {
            strike(fight, creature, *o, r);
            if (ogre) {
                shove(w, creature, *o, r.meleeAttackImpact);
                hit = true;
            } else {
                if (o->hasClass(object_class::MONSTER | object_class::PLAYER))
                    hit = true;
                if (r.meleeAttackImpact > 0)
                    shove(w, creature, *o, r.meleeAttackImpact);
            }
        }
        grid.queryDepth = 0;
        found.clear();
    }
    if (!ogre)
        w.jiggle(30, creature.x, creature.y);
    return hit;
}

} // namespace

bool meleeStrike(Fight& fight, ServerObject& creature) {
    MonsterData* m = creature.monsterData.get();
    if (!m || !m->monsterRecord)
        return false;
    const qor::things::MonsterRecord& r = *m->monsterRecord;
    const std::string_view name = r.meleeStrikeFunction;
    World& w = fight.world;
    if (name == "OgreStrike")
        return sweep(fight, creature, r, true);
    if (name == "StoneGolemStrike" || name == "MechGolemStrike")
        return sweep(fight, creature, r, false);
    if (name == "BomberStrike")
        return true;
    const bool wasp = name == "WaspStrike";
    const bool spider = name == "SpiderStrike" || name == "SpittingSpiderStrike";
    ServerObject* t = meleeTarget(fight, creature, false);
    if (!t)
        return !(wasp || spider);
    if (wallBetween(w, creature, *t))
        return false;
    strike(fight, creature, *t, r);
    if (wasp) {
        poisonStep(fight, *t, r, "aifunc.c:PoisonedByWasp");
        if (r.meleeAttackImpact > 0)
            shove(w, creature, *t, r.meleeAttackImpact);
        return true;
    }
    if (r.meleeAttackImpact > 0)
        shove(w, creature, *t, r.meleeAttackImpact);
    if (name == "GhostStrike") {
        w.enchant(*t, enchantHeld, 60, 3);
        // It runs from where its victim stood, then turns back to it.
        pushPoint(fight, creature, ACTION_FACE_LOCATION, t->x, t->y);
        if (AiStackEntry* e = push(fight, creature, DEPENDENCY_TIME))
            e->setWordA(fight.frame + static_cast<std::uint32_t>(randomInt(fight, 60, 120)));
        pushPoint(fight, creature, ACTION_FLEE, t->x, t->y, 0);
    } else if (spider) {
        poisonStep(fight, *t, r, "aifunc.c:Poisoned");
    } else if (name == "ScorpionStrike") {
        poisonStep(fight, *t, r, "aifunc.c:PoisonedByScorpion");
    } else if (name == "VileZombieStrike") {
        poisonStep(fight, *t, r, "aifunc.c:PoisonedByZombie");
    }
    return true;
}

} // namespace qor::server
