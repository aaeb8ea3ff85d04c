#include "server/script/object_builtins_orders.h"

#include "server/creatures/creature_services.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/monster_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "qor/tables/monster_db.h"

#include <array>
#include <bit>

namespace qor::server::object_orders {

namespace {

using namespace object_flag;
using namespace object_class;

// The angles of the script directions 0 to 8, in 256ths of a turn.
constexpr std::array<std::uint8_t, 9> kDirectionAngles = {160, 192, 224, 128, 0, 0, 96, 64, 32};
constexpr float kFaceDistance = 10.0f;
constexpr float kCasterStartX = 2944.0f, kCasterStartY = 2944.0f;

// An entry the creature's report handler answers once `action` is done.
void pushReport(Fight& ctx, ServerObject& creature, std::int32_t action) {
    if (AiStackEntry* e = aiPushAction(ctx, creature, ai::ACTION_REPORT))
        e->setWordA(static_cast<std::uint32_t>(action));
}

void pushPoint(Fight& ctx, ServerObject& creature, std::int32_t action, float x, float y, std::uint32_t word = 0) {
    if (AiStackEntry* e = aiPushAction(ctx, creature, action)) {
        e->setPointA(x, y);
        e->setWordB(word);
    }
}

void pushWord(Fight& ctx, ServerObject& creature, std::int32_t action, std::uint32_t word) {
    if (AiStackEntry* e = aiPushAction(ctx, creature, action))
        e->setWordA(word);
}

// Faces a point 10 units from the creature along a direction.
void pushFaceAlong(Fight& ctx, ServerObject& creature, std::uint8_t angle) {
    const DirectionVector v = directionVector(angle);
    pushPoint(ctx, creature, ai::ACTION_FACE_LOCATION, creature.x + v.x * kFaceDistance,
              creature.y + v.y * kFaceDistance);
}

// The world's invisible caster of the location casts, made on first use.
ServerObject* imaginaryCaster(Fight& ctx) {
    World& w = ctx.world;
    ServerObject* caster = w.imaginaryCasterId != 0 ? w.objectById(w.imaginaryCasterId) : nullptr;
    if (caster != nullptr && caster->deleted == 0 && !caster->destroyed())
        return caster;
    caster = w.thingDb != nullptr
                 ? w.spawnObject(*w.thingDb, "ImaginaryCaster", ctx.frame, kCasterStartX, kCasterStartY)
                 : nullptr;
    w.imaginaryCasterId = caster != nullptr ? caster->id : 0;
    return caster;
}

void turnToward(ServerObject& caster, float x, float y) {
    caster.facing = directionOf(x - caster.x, y - caster.y);
}

// A caster that has no wanted facing yet keeps the one it has before it turns.
void keepFacingWanted(ServerObject& caster) {
    if (caster.monsterData && caster.monsterData->wantedDirection == -1)
        caster.monsterData->wantedDirection = caster.facing;
}

} // namespace

bool liveCreature(const ServerObject& object) {
    return monsterWithRecord(object) && !object.hasFlag(DEAD);
}

bool monsterWithRecord(const ServerObject& object) {
    return object.hasClass(MONSTER) && object.monsterData;
}

void lookAtDirection(Fight& ctx, ServerObject& unit, std::int32_t direction) {
    if (!liveCreature(unit) || direction < 0 || direction >= static_cast<std::int32_t>(kDirectionAngles.size()))
        return;
    pushFaceAlong(ctx, unit, kDirectionAngles[static_cast<std::size_t>(direction)]);
}

void wander(Fight& ctx, ServerObject& unit) {
    if (!liveCreature(unit))
        return;
    aiClearActions(ctx, unit);
    pushReport(ctx, unit, ai::ACTION_ROAM);
    if (AiStackEntry* e = aiPushAction(ctx, unit, ai::ACTION_ROAM)) {
        e->setWordA(0);
        e->setWordB(unit.monsterData->roamFlags);
    }
}

void goBackHome(Fight& ctx, ServerObject& unit) {
    if (!liveCreature(unit))
        return;
    aiClearActions(ctx, unit);
    pushReport(ctx, unit, ai::ACTION_MOVE_TO_HOME);
    pushFaceAlong(ctx, unit, static_cast<std::uint8_t>(unit.monsterData->homeFacing));
    pushPoint(ctx, unit, ai::ACTION_MOVE_TO_HOME, unit.monsterData->homeX, unit.monsterData->homeY);
}

void walk(Fight& ctx, ServerObject& unit, float x, float y) {
    if (!liveCreature(unit))
        return;
    aiClearActions(ctx, unit);
    pushReport(ctx, unit, ai::ACTION_FAR_MOVE_TO);
    pushPoint(ctx, unit, ai::ACTION_FAR_MOVE_TO, x, y);
}

void guard(Fight& ctx, ServerObject& unit, float x, float y, float toX, float toY, float sight) {
    if (!liveCreature(unit))
        return;
    aiClearActions(ctx, unit);
    pushPoint(ctx, unit, ai::ACTION_GUARD, x, y, directionOf(toX - x, toY - y));
    unit.monsterData->sightRange = sight;
}

void hunt(Fight& ctx, ServerObject& unit) {
    if (!liveCreature(unit))
        return;
    aiClearActions(ctx, unit);
    aiPushAction(ctx, unit, ai::ACTION_HUNT);
}

void idle(Fight& ctx, ServerObject& unit) {
    if (!liveCreature(unit))
        return;
    aiClearActions(ctx, unit);
    aiPushAction(ctx, unit, ai::ACTION_IDLE);
}

void follow(Fight& ctx, ServerObject& unit, ServerObject& leader) {
    if (!liveCreature(unit) || &leader == &unit)
        return;
    aiClearActions(ctx, unit);
    pushPoint(ctx, unit, ai::ACTION_ESCORT, leader.x, leader.y, leader.id);
}

void hitLocation(Fight& ctx, ServerObject& unit, float x, float y) {
    if (!liveCreature(unit) || !hasMeleeAttack(unit))
        return;
    aiClearActions(ctx, unit);
    pushReport(ctx, unit, ai::ACTION_MELEE_ATTACK);
    aiPushAction(ctx, unit, ai::ACTION_MELEE_ATTACK);
    const qor::things::MonsterRecord* type = unit.monsterData->monsterRecord;
    const float reach = (type ? type->meleeAttackRange : 0.0f) + unit.shapeRadius;
    if (AiStackEntry* e = aiPushAction(ctx, unit, ai::DEPENDENCY_LOCATION_FARTHER_THAN)) {
        e->setWordA(std::bit_cast<std::uint32_t>(reach));
        e->setPointB(x, y);
    }
    pushPoint(ctx, unit, ai::ACTION_MOVE_TO, x, y);
}

void hitFarLocation(Fight& ctx, ServerObject& unit, float x, float y) {
    if (!liveCreature(unit) || !hasMissileAttack(unit))
        return;
    aiClearActions(ctx, unit);
    pushReport(ctx, unit, ai::ACTION_MISSILE_ATTACK);
    pushPoint(ctx, unit, ai::ACTION_MISSILE_ATTACK, x, y);
}

void attack(Fight& ctx, ServerObject& unit, ServerObject& target) {
    if (!liveCreature(unit) || &target == &unit)
        return;
    aiClearActions(ctx, unit);
    unit.monsterData->chosenFoe = target.id;
    ctx.world.attackOrderFrame = ctx.frame + 1;
    pushReport(ctx, unit, ai::ACTION_FIGHT);
    pushPoint(ctx, unit, ai::ACTION_FIGHT, target.x, target.y, ctx.frame);
}

void runAway(Fight& ctx, ServerObject& unit, ServerObject& from, std::uint32_t frames) {
    if (!liveCreature(unit) || aiHasAction(unit, ai::ACTION_FLEE))
        return;
    pushReport(ctx, unit, ai::ACTION_FLEE);
    pushWord(ctx, unit, ai::DEPENDENCY_TIME, ctx.frame + frames);
    pushPoint(ctx, unit, ai::ACTION_FLEE, from.x, from.y);
}

void pauseObject(Fight& ctx, ServerObject& unit, std::uint32_t frames) {
    if (!liveCreature(unit))
        return;
    pushReport(ctx, unit, ai::ACTION_WAIT);
    pushWord(ctx, unit, ai::ACTION_WAIT, ctx.frame + frames);
}

void castAtObject(Fight& ctx, std::uint32_t spell, ServerObject& caster, ServerObject& target) {
    if (caster.hasFlag(DEAD | DESTROYED))
        return;
    keepFacingWanted(caster);
    turnToward(caster, target.x, target.y);
    ctx.world.seams->spell->castByUnit(ctx, spell, caster, &target, target.x, target.y, nullptr);
}

void castAtPoint(Fight& ctx, std::uint32_t spell, ServerObject& caster, float x, float y) {
    keepFacingWanted(caster);
    turnToward(caster, x, y);
    ctx.world.seams->spell->castByUnit(ctx, spell, caster, nullptr, x, y, nullptr);
}

void castFromPoint(Fight& ctx, std::uint32_t spell, float x, float y, ServerObject* target, float aimX, float aimY) {
    ServerObject* caster = imaginaryCaster(ctx);
    if (caster == nullptr)
        return;
    World& w = ctx.world;
    w.seams->map->placeObject(w, *caster, x, y, ctx.frame);
    caster->facing = directionOf(aimX - x, aimY - y);
    w.seams->spell->castByUnit(ctx, spell, *caster, target, aimX, aimY, nullptr);
}

} // namespace qor::server::object_orders
