// The toolbox's moving and changing of things: placement, drops, takes,
// pushes, facings, owners, teams, collide handlers, missile shapes, charm,
// switches, minimap marks, health, sight, deletion, missiles and summons.
// Most hand the work to the engine's own operation; those that can start
// chains of engine events refuse inside hooks that must not change the
// world.

#include "modes/server/toolbox.h"
#include "modes/server/toolbox_natives.h"
#include "modes/server/toolbox_support.h"

#include "luau/runtime.h"
#include "qor/core/directions.h"
#include "qor/things/thing_db.h"
#include "server/collisions/missile_hits.h"
#include "server/items/inventory.h"
#include "server/world/creature_control.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/object_changes.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <cmath>
#include <cstring>

namespace qor::modes::script {

namespace {

using qor::server::ServerObject;
using qor::server::World;
namespace object_class = qor::server::object_class;
namespace object_flag = qor::server::object_flag;

constexpr const char* kHeld = "held (qor.drop or qor.place puts it on the map)";
constexpr const char* kDirection = "a direction 0-255";
constexpr std::uint32_t kMonitorMinimap = 0x1;

void refuseHeld(lua_State* L, int arg, const ServerObject& thing) {
    if (thing.holderId != 0)
        ::luaL_argerror(L, arg, kHeld);
}

bool isPlayersUnit(const ServerObject& thing) {
    return thing.playerData || thing.hasClass(object_class::PLAYER);
}

// A number in [low, high] (NaN fails), else the message on that argument.
double checkRange(lua_State* L, int arg, double low, double high, const char* message) {
    const double value = lua_isnumber(L, arg) ? lua_tonumber(L, arg) : NAN;
    if (!(value >= low && value <= high))
        ::luaL_argerror(L, arg, message);
    return value;
}

ServerObject& checkMissile(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    if (!thing.hasClass(object_class::MISSILE))
        ::luaL_argerror(L, 1, "not a missile");
    return thing;
}

} // namespace

int qorSetPosition(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    refuseHeld(L, 1, thing);
    const float x = checkPoint(L, 2), y = checkPoint(L, 3);
    World& world = toolboxWorld(L);
    world.placeObject(thing, world.frame, x, y);
    return 0;
}

int qorPlace(lua_State* L) {
    refuseWorldChange(L, "place");
    ServerObject& thing = checkThing(L, 1);
    const float x = checkPoint(L, 2), y = checkPoint(L, 3);
    qor::server::Fight fight = toolboxFight(L);
    if (thing.holderId != 0) {
        ServerObject* holder = fight.world.objectById(thing.holderId);
        if (!holder || !fight.things || fight.things->types.empty())
            ::luaL_argerror(L, 1, "its holder is gone");
        const qor::server::Items items = qor::server::Items::of(fight);
        items.takeOutOfInventory(*holder, thing);
        items.placeOnGround(thing, x, y);
    } else {
        fight.world.placeObject(thing, fight.frame, x, y);
    }
    if (thing.flagData)
        thing.flagData->dropped = 0;
    return 0;
}

int qorDrop(lua_State* L) {
    refuseWorldChange(L, "drop");
    ServerObject& unit = checkThing(L, 1);
    if (!unit.playerData)
        ::luaL_argerror(L, 1, "not a player's unit");
    ServerObject& item = checkThing(L, 2);
    if (item.holderId != unit.id)
        ::luaL_argerror(L, 2, "not its");
    const float x = checkPoint(L, 3), y = checkPoint(L, 4);
    qor::server::Fight fight = toolboxFight(L);
    if (!fight.things || fight.things->types.empty())
        ::luaL_argerror(L, 2, "no things");
    lua_pushboolean(L, qor::server::Items::of(fight).drop(unit, item, x, y));
    return 1;
}

int qorTake(lua_State* L) {
    refuseWorldChange(L, "take");
    ServerObject& unit = checkPlayerUnit(L, 1);
    ServerObject& item = checkThing(L, 2);
    if (item.holderId != 0)
        ::luaL_argerror(L, 2, "held already");
    if (&item == &unit || item.playerData || item.monsterData ||
        item.hasClass(object_class::MONSTER | object_class::PLAYER))
        ::luaL_argerror(L, 2, "not a thing a unit can carry");
    qor::server::Fight fight = toolboxFight(L);
    if (!fight.things || fight.things->types.empty())
        ::luaL_argerror(L, 2, "no things");
    fight.world.takenIds.push_back(item.id);
    item.flags &= ~object_flag::ACTIVE;
    item.decayFrame = 0;
    const qor::server::Items items = qor::server::Items::of(fight);
    items.putInInventory(unit, item, true);
    if (item.hasClass(object_class::FLAG)) {
        unit.playerData->flagCarrier = 1;
        items.reportEquip(unit, item);
        if (item.flagData)
            item.flagData->dropped = 0;
    }
    return 0;
}

int qorSetVelocity(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    refuseHeld(L, 1, thing);
    constexpr const char* kVelocity = "a velocity -1000 to 1000";
    const double vx = checkRange(L, 2, -1000, 1000, kVelocity);
    const double vy = checkRange(L, 3, -1000, 1000, kVelocity);
    thing.vx = static_cast<float>(vx);
    thing.vy = static_cast<float>(vy);
    // A thing at rest drifts from the next frame's free motion on.
    toolboxWorld(L).objectGrid.noteRestless(thing);
    return 0;
}

int qorApplyForce(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    refuseHeld(L, 1, thing);
    const float fromX = checkPoint(L, 2), fromY = checkPoint(L, 3);
    const double force = checkRange(L, 4, -10000, 10000, "a force -10000 to 10000");
    toolboxWorld(L).pushAwayFrom(thing, fromX, fromY, static_cast<float>(force));
    return 0;
}

int qorDirection(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    if (lua_isnoneornil(L, 2)) {
        lua_pushnumber(L, thing.facing & 0xFF);
        return 1;
    }
    thing.facing = static_cast<std::uint16_t>(checkWhole(L, 2, kDirection, 0, 255));
    return 0;
}

int qorSetOwner(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    if (isPlayersUnit(thing))
        ::luaL_argerror(L, 1, "a player's unit has no owner");
    World& world = toolboxWorld(L);
    if (lua_isnoneornil(L, 2)) {
        world.clearOwner(thing);
        return 0;
    }
    ServerObject& owner = checkThing(L, 2);
    // A ring of owners would never end the engine's walks up the chain.
    const ServerObject* at = &owner;
    for (int steps = 0; at; ++steps) {
        if (at == &thing || steps >= 256)
            ::luaL_argerror(L, 2, "its own owner (a ring of owners)");
        at = at->ownerId ? world.objectById(at->ownerId) : nullptr;
    }
    world.changeOwner(&owner, thing);
    return 0;
}

int qorSetTeam(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    if (isPlayersUnit(thing))
        ::luaL_argerror(L, 1, "a player's unit (its team is the team's list)");
    thing.team = static_cast<std::uint8_t>(checkWhole(L, 2, "a team 0-255", 0, 255));
    toolboxWorld(L).objectGrid.refreshPlainMark(thing);
    return 0;
}

int qorSetNoCollide(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    if (lua_toboolean(L, 2))
        thing.flags |= object_flag::NO_COLLIDE;
    else
        thing.flags &= ~object_flag::NO_COLLIDE;
    return 0;
}

int qorSetCollide(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (!name || (std::strcmp(name, "DefaultCollide") != 0 && std::strcmp(name, "ModeCollide") != 0))
        ::luaL_argerror(L, 2, "DefaultCollide or ModeCollide");
    thing.collideAtom = qor::server::handlerAtom(name);
    return 0;
}

int qorWatchCollide(lua_State* L) {
    const qor::server::HandlerAtom* atom = qor::server::handlerAtom("ModeCollide");
    ServerObject& thing = checkThing(L, 1);
    thing.collideAtom = atom;
    return 0;
}

int qorSetHitRadius(lua_State* L) {
    refuseWorldChange(L, "setHitRadius");
    ServerObject& missile = checkMissile(L);
    World& world = toolboxWorld(L);
    if (lua_isnoneornil(L, 2)) {
        qor::server::restoreHitRadius(world, missile);
        return 0;
    }
    const qor::server::HitRadiusLimits limits = qor::server::hitRadiusLimits(missile);
    const double radius = checkRange(L, 2, limits.least, limits.greatest,
                                     "a radius from 1 to 32 for a point, to 4 x its type's for a circle or a box");
    qor::server::setHitRadius(world, missile, static_cast<float>(radius));
    return 0;
}

int qorSetBurstScale(lua_State* L) {
    refuseWorldChange(L, "setBurstScale");
    ServerObject& missile = checkMissile(L);
    const double scale = lua_isnoneornil(L, 2) ? 1.0 : checkRange(L, 2, 0.5, 3, "a scale from 0.5 to 3");
    qor::server::setBurstScale(missile, static_cast<float>(scale));
    return 0;
}

int qorSetCharmable(lua_State* L) {
    refuseWorldChange(L, "setCharmable");
    ServerObject& creature = checkThing(L, 1);
    if (!creature.monsterData)
        ::luaL_argerror(L, 1, "a creature");
    if (!lua_isnoneornil(L, 2) && lua_type(L, 2) != LUA_TBOOLEAN)
        ::luaL_argerror(L, 2, "true, false or nil");
    const bool charmable = lua_isnoneornil(L, 2) || lua_toboolean(L, 2);
    creature.monsterData->neverControlled = charmable ? 0 : 1;
    return 0;
}

int qorSetOnOff(lua_State* L) {
    const bool on = lua_toboolean(L, 2) != 0;
    ServerObject& thing = checkThing(L, 1);
    qor::server::setOn(thing, on);
    return 0;
}

int qorMinimap(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    World& world = toolboxWorld(L);
    if (lua_toboolean(L, 2))
        world.monitorForAll(thing, kMonitorMinimap);
    else
        world.unmonitorForAll(thing, kMonitorMinimap);
    return 0;
}

int qorTouch(lua_State* L) {
    checkThing(L, 1).resendMask = -1;
    return 0;
}

int qorSetHealth(lua_State* L) {
    ServerObject& thing = checkThing(L, 1);
    const lua_Integer health = luaL_checkinteger(L, 2);
    const lua_Integer most = luaL_checkinteger(L, 3);
    if (health < 0 || health > 65535)
        ::luaL_argerror(L, 2, "0-65535");
    if (most < 0 || most > 65535)
        ::luaL_argerror(L, 3, "0-65535");
    thing.maxHealth = static_cast<std::uint16_t>(most);
    thing.health = static_cast<std::uint16_t>(health);
    return 0;
}

int qorSightRange(lua_State* L) {
    ServerObject& creature = checkThing(L, 1);
    if (!creature.monsterData)
        ::luaL_argerror(L, 1, "not a creature");
    if (lua_isnoneornil(L, 2)) {
        lua_pushnumber(L, creature.monsterData->sightRange);
        return 1;
    }
    creature.monsterData->sightRange = checkPoint(L, 2);
    return 0;
}

int qorDelete(lua_State* L) {
    refuseWorldChange(L, "delete");
    ServerObject& thing = checkThing(L, 1);
    if (isPlayersUnit(thing))
        ::luaL_argerror(L, 1, "a player's unit");
    toolboxWorld(L).deleteObject(thing);
    return 0;
}

int qorShoot(lua_State* L) {
    refuseWorldChange(L, "shoot");
    qor::server::Fight fight = toolboxFight(L);
    const qor::things::ThingDb& things = checkThings(L);
    const std::string type(checkTypeName(L, 1));
    ServerObject& owner = checkThing(L, 2);
    refuseHeld(L, 2, owner);
    const auto direction = static_cast<std::uint8_t>(checkWhole(L, 3, kDirection, 0, 255));
    const qor::things::ThingType* record = things.find(type);
    if (!record || !(record->classBits() & object_class::MISSILE))
        ::luaL_argerror(L, 1, "a missile's type (thing.bin's)");
    const qor::DirectionVector v = qor::directionVector(direction);
    const float reach = owner.shapeRadius + 4.0f;
    const float x = owner.x + reach * v.x, y = owner.y + reach * v.y;
    if (!fight.world.traceRay(5, nullptr, owner.x, owner.y, x, y)) {
        lua_pushnil(L);
        return 1;
    }
    ServerObject* missile = fight.world.createObject(things, type, x, y);
    if (!missile) {
        lua_pushnil(L);
        return 1;
    }
    missile->facing = direction;
    missile->ownerId = owner.id;
    missile->flags |= object_flag::ACTIVE | object_flag::AIRBORNE;
    missile->createdFrame = fight.frame;
    missile->resendMask = -1;
    missile->prevX = x;
    missile->prevY = y;
    missile->vx = missile->speed * v.x;
    missile->vy = missile->speed * v.y;
    lua_pushnumber(L, missile->id);
    return 1;
}

int qorSummon(lua_State* L) {
    refuseWorldChange(L, "summon");
    qor::server::Fight fight = toolboxFight(L);
    checkThings(L);
    const std::string type(checkTypeName(L, 1));
    const float x = checkPoint(L, 2), y = checkPoint(L, 3);
    ServerObject* owner = lua_isnoneornil(L, 4) ? nullptr : &checkThing(L, 4);
    const auto direction = static_cast<int>(checkWhole(L, 5, kDirection, 0, 255));
    ServerObject* creature = qor::server::summonCreature(fight, type, owner, direction, x, y);
    if (!creature)
        lua_pushnil(L);
    else
        lua_pushnumber(L, creature->id);
    return 1;
}

} // namespace qor::modes::script
