// The toolbox's making, giving and picking up of things through the
// engine's own paths: a thing of a type at a point, a new item into a
// player's inventory, a player's pickup without its reach test, and what a
// fresh reward marker gives.

#include "modes/server/item_natives.h"
#include "modes/server/toolbox.h"
#include "modes/server/toolbox_natives.h"
#include "modes/server/toolbox_support.h"

#include "luau/runtime.h"
#include "qor/things/thing_db.h"
#include "server/items/inventory.h"
#include "server/players/awards.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

namespace qor::modes::script {

namespace {

using qor::server::ServerObject;
using qor::server::World;
namespace object_class = qor::server::object_class;
namespace object_flag = qor::server::object_flag;

constexpr std::uint32_t kWeapon = 0x1000000, kArmour = 0x2000000;
constexpr std::uint32_t kObserving = 0x1, kOutOfPlay = 0x2;

bool carriable(const ServerObject& unit, const ServerObject& item) {
    return &unit != &item && !item.playerData && !item.monsterData &&
           !item.hasClass(object_class::MONSTER | object_class::PLAYER);
}

} // namespace

int qorCreate(lua_State* L) {
    refuseWorldChange(L, "create");
    qor::server::Fight fight = toolboxFight(L);
    const qor::things::ThingDb& things = checkThings(L);
    const std::string type(checkTypeName(L, 1));
    const float x = checkPoint(L, 2), y = checkPoint(L, 3);
    ServerObject* maker = lua_isnoneornil(L, 4) ? nullptr : &checkThing(L, 4);
    const ItemSpec spec = readItemSpec(L, 5);
    ServerObject* made = fight.world.spawnObject(things, type, fight.frame, x, y);
    if (!made) {
        lua_pushnil(L);
        return 1;
    }
    if (specNamesSomething(spec)) {
        made->setModifiers(packedModifiers(spec));
        std::string reason;
        if (!applyItemSpec(*made, spec, fight.world.modifierTable, reason)) {
            // A refused spec leaves no thing behind.
            fight.world.deleteObject(*made);
            luau::luaL_error(L, "qor.create: %s", reason.c_str());
        }
    }
    if (maker) {
        made->ownerId = maker->id;
        made->team = maker->team;
    }
    lua_pushnumber(L, made->id);
    return 1;
}

int qorGiveItem(lua_State* L) {
    refuseWorldChange(L, "giveItem");
    ServerObject& unit = checkPlayerUnit(L, 1);
    if (isLeavingUnit(toolboxMode(L), unit))
        ::luaL_argerror(L, 1, "no such thing (gone?)");
    const std::string type(luaL_checkstring(L, 2));
    const bool wear = lua_toboolean(L, 3) != 0;
    const ItemSpec spec = readItemSpec(L, 4);
    qor::server::Fight fight = toolboxFight(L);
    const qor::things::ThingDb& things = checkThings(L);
    if (!things.find(type)) {
        lua_pushnil(L);
        return 1;
    }
    const qor::server::Items items = qor::server::Items::of(fight);
    std::string reason;
    ServerObject* item = nullptr;
    if (specNamesSomething(spec)) {
        const qor::things::ModifierDb* table = fight.world.modifierTable;
        item = items.giveNewItem(unit, type, packedModifiers(spec), true,
                                 [&](ServerObject& made) { return applyItemSpec(made, spec, table, reason); });
    } else {
        item = items.giveNewItem(unit, type, 0xFFFFFFFFU, true);
    }
    if (!reason.empty())
        luau::luaL_error(L, "qor.giveItem: %s", reason.c_str());
    if (!item) {
        lua_pushnil(L);
        return 1;
    }
    if (wear && !item->hasFlag(object_flag::EQUIPPED)) {
        if (item->classes & kWeapon)
            items.equipWeapon(unit, *item, true, false);
        else if (item->classes & kArmour)
            items.equipArmor(unit, *item, true, false);
    }
    lua_pushnumber(L, item->id);
    return 1;
}

int qorPickUp(lua_State* L) {
    refuseWorldChange(L, "pickUp");
    ServerObject& unit = checkPlayerUnit(L, 1);
    ServerObject& item = checkThing(L, 2);
    if (!carriable(unit, item))
        ::luaL_argerror(L, 2, "not a thing a unit can carry");
    qor::server::Fight fight = toolboxFight(L);
    if (fight.world.thingDb == nullptr || fight.world.thingDb->types.empty())
        ::luaL_argerror(L, 2, "no things");
    const qor::server::PlayerData& p = *unit.playerData;
    // The host's own checks for a client's pickup, without the reach: no
    // pickup while the world holds its inventories (a save or a load under
    // way) or while the player trades or talks.
    if (item.holderId != 0 || item.destroyed() || fight.world.inventoryLock != 0 ||
        (p.stateFlags & (kObserving | kOutOfPlay)) || p.tradeId != 0 || p.talkingTo != 0 ||
        unit.hasFlag(object_flag::NO_UPDATE)) {
        lua_pushboolean(L, false);
        return 1;
    }
    std::uint32_t carried = item.weight;
    for (const std::uint32_t id : unit.inventory)
        if (const ServerObject* held = fight.world.objectById(id))
            carried += held->weight;
    if (carried > unit.carryCapacity) {
        if (!p.quiet)
            fight.world.queueMessage(qor::server::informStringMessage("pickup.c:CarryingTooMuch", 0), 1, unit.id);
        lua_pushboolean(L, false);
        return 1;
    }
    lua_pushboolean(L, qor::server::Items::of(fight).playerPickUp(unit, item, true));
    return 1;
}

int qorRewardAt(lua_State* L) {
    const float x = checkPoint(L, 1), y = checkPoint(L, 2);
    const auto stage = static_cast<std::uint32_t>(checkWhole(L, 3, "a stage 0-1000", 0, 1000));
    const auto kinds =
        lua_isnoneornil(L, 4) ? 0xFFU : static_cast<std::uint32_t>(checkWhole(L, 4, "its kinds (bits 0-0xFF)", 0, 255));
    qor::server::Fight fight = toolboxFight(L);
    checkThings(L);
    // A marker of this call's own, never linked into the world.
    ServerObject marker;
    marker.typeAtom = qor::server::handlerAtom("RewardMarker");
    marker.rewardData = qor::server::Owned<qor::server::RewardData>(std::make_unique<qor::server::RewardData>());
    marker.rewardData->kinds = kinds;
    ServerObject* made = fight.makeQuestReward(marker, stage, x, y);
    if (!made)
        lua_pushnil(L);
    else
        lua_pushnumber(L, made->id);
    return 1;
}

} // namespace qor::modes::script
