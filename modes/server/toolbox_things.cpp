// The toolbox's looks at the world that change nothing: what a thing is and
// where, lists kept up to date, what a thing carries, what was made since a
// mark, hostility, the monster and game-data tables, chests, floors, walls,
// rays and free spots.

#include "modes/server/toolbox.h"
#include "modes/server/toolbox_natives.h"
#include "modes/server/toolbox_support.h"

#include "luau/runtime.h"
#include "qor/tables/game_data.h"
#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"
#include "server/host/teams.h"
#include "server/motion/wall_grid.h"
#include "server/spells/spell_requests.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <cmath>

namespace qor::modes::script {

namespace {

using qor::server::ServerObject;
using qor::server::World;
namespace object_flag = qor::server::object_flag;
namespace object_class = qor::server::object_class;

void setBoolField(lua_State* L, const char* name, bool value) {
    lua_pushboolean(L, value);
    lua_setfield(L, -2, name);
}

void pushThingRecord(lua_State* L, ScriptedMode::Impl& mode, World& world, const ServerObject& thing) {
    lua_createtable(L, 0, 24);
    setNumberField(L, "id", thing.id);
    const std::string_view type = typeNameOf(mode.host->simulation().things, thing);
    lua_pushlstring(L, type.data(), type.size());
    lua_setfield(L, -2, "type");
    setNumberField(L, "x", thing.x);
    setNumberField(L, "y", thing.y);
    setNumberField(L, "team", thing.team);
    setNumberField(L, "radius", thing.shapeRadius);
    setNumberField(L, "mass", thing.mass);
    setNumberField(L, "direction", thing.facing & 0xFF);
    setNumberField(L, "owner", thing.ownerId);
    setBoolField(L, "pendingDelete", thing.deleted != 0);
    setNumberField(L, "holder", thing.holderId);
    setNumberField(L, "health", thing.health);
    setNumberField(L, "maxHealth", thing.maxHealth);
    setNumberField(L, "netCode", thing.networkNumber());
    setBoolField(L, "alive", !thing.hasFlag(object_flag::DEAD));
    setBoolField(L, "player", static_cast<bool>(thing.playerData));
    if (thing.playerData) {
        setBoolField(L, "observing", (thing.playerData->observing & 1) != 0);
        setNumberField(L, "lessons", static_cast<std::int32_t>(thing.playerData->scores[0]));
        setNumberField(L, "deaths", thing.playerData->deaths);
        for (const auto& [peer, client] : mode.host->clients)
            if (client.objectId == thing.id && !mode.isLeaving(peer)) {
                setNumberField(L, "peer", peer);
                break;
            }
    }
    if (thing.hasClass(object_class::FLAG)) {
        setBoolField(L, "flag", true);
        setNumberField(L, "colour", qor::server::teamColourOf(thing, world.modifierTable));
    }
    if (thing.flagData) {
        lua_createtable(L, 0, 2);
        setNumberField(L, "x", thing.flagData->homeX);
        setNumberField(L, "y", thing.flagData->homeY);
        lua_setfield(L, -2, "home");
        setNumberField(L, "dropped", thing.flagData->dropped);
    }
}

// Keeps the entries of a list that pass the test, in order, and clears the
// positions after them.
template <class Keep>
int keepEntries(lua_State* L, int count, Keep&& keep) {
    World& world = toolboxWorld(L);
    LoopSafepoints safepoints(L);
    int kept = 0;
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 1, i);
        const std::uint32_t id = idOfNumber(lua_tonumber(L, -1));
        ServerObject* thing = id ? world.objectById(id) : nullptr;
        if (thing && !thing->deleted && keep(*thing)) {
            lua_rawseti(L, 1, ++kept);
        } else {
            lua_pop(L, 1);
        }
        safepoints.step();
    }
    for (int i = kept + 1; i <= count; ++i) {
        lua_pushnil(L);
        lua_rawseti(L, 1, i);
    }
    lua_pushinteger(L, kept);
    return 1;
}

// A mark's field: a whole number from 0 to 2^32 - 1.
std::uint32_t markField(lua_State* L, const char* name) {
    luau::lua_rawgetfield(L, 1, name);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : NAN;
    lua_pop(L, 1);
    if (!(value >= 0 && value <= 4294967295.0 && std::floor(value) == value))
        ::luaL_argerror(L, 1, "a mark (qor.newMark's)");
    return static_cast<std::uint32_t>(value);
}

// Which spells a player may cast only once: the list is not in this build,
// so every spell answers no, said once in the host's log.
bool isOnceOnlySpell(ScriptedMode::Impl& mode, std::uint32_t) {
    static bool told = false;
    if (!told && mode.context.log) {
        told = true;
        mode.context.log("qor.spellInfo: the once-only spells: not in this build");
    }
    return false;
}

} // namespace

int qorObject(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const double number = luaL_checknumber(L, 1);
    World& world = toolboxWorld(L);
    const std::uint32_t id = idOfNumber(number);
    ServerObject* thing = id ? world.objectById(id) : nullptr;
    if (!thing) {
        lua_pushnil(L);
        return 1;
    }
    pushThingRecord(L, mode, world, *thing);
    return 1;
}

int qorPresent(lua_State* L) {
    ServerObject* thing = optPresentThing(L, 1);
    bool present = thing != nullptr;
    if (present && !lua_isnoneornil(L, 2))
        present = static_cast<lua_Integer>(thing->typeId) == luaL_checkinteger(L, 2);
    lua_pushboolean(L, present);
    return 1;
}

int qorLiving(lua_State* L) {
    ServerObject* thing = optPresentThing(L, 1);
    lua_pushboolean(L, thing && !thing->hasFlag(object_flag::DEAD) && thing->health > 0);
    return 1;
}

int qorPosition(lua_State* L) {
    ServerObject* thing = optPresentThing(L, 1);
    if (!thing)
        ::luaL_argerror(L, 1, "not present (gone, or being deleted)");
    lua_pushnumber(L, thing->x);
    lua_pushnumber(L, thing->y);
    lua_pushnumber(L, thing->shapeRadius);
    return 3;
}

int qorKeepPresent(lua_State* L) {
    const int count = checkIdList(L, 1, true);
    const bool typed = !lua_isnoneornil(L, 2);
    const auto type =
        typed ? static_cast<std::uint16_t>(checkWhole(L, 2, "a type's number (qor.thingType)", 0, 65535)) : 0;
    return keepEntries(L, count, [&](const ServerObject& thing) { return !typed || thing.typeId == type; });
}

int qorKeepLiving(lua_State* L) {
    const int count = checkIdList(L, 1, true);
    return keepEntries(L, count,
                       [](const ServerObject& thing) { return !thing.hasFlag(object_flag::DEAD) && thing.health > 0; });
}

int qorThingType(lua_State* L) {
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    toolboxWorld(L);
    const qor::things::ThingDb& things = checkThings(L);
    const qor::things::ThingType* type = things.find(std::string_view(name, size));
    if (!type) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, static_cast<double>(type - things.types.data()) + 1);
    return 1;
}

int qorInventory(lua_State* L) {
    ServerObject& holder = checkThing(L, 1);
    World& world = toolboxWorld(L);
    const qor::things::ThingDb& things = toolboxMode(L).host->simulation().things;
    lua_createtable(L, static_cast<int>(holder.inventory.size()), 0);
    int n = 0;
    for (const std::uint32_t id : holder.inventory) {
        const ServerObject* item = world.objectById(id);
        if (!item)
            continue;
        lua_createtable(L, 0, 3);
        setNumberField(L, "id", item->id);
        const std::string_view type = typeNameOf(things, *item);
        lua_pushlstring(L, type.data(), type.size());
        lua_setfield(L, -2, "type");
        setBoolField(L, "flag", item->hasClass(object_class::FLAG));
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

int qorNewMark(lua_State* L) {
    World& world = toolboxWorld(L);
    lua_createtable(L, 0, 3);
    setNumberField(L, "frame", world.frame);
    setNumberField(L, "n", static_cast<double>(world.newObjectIds.size()));
    setNumberField(L, "last", world.newObjectIds.empty() ? 0 : world.newObjectIds.back());
    return 1;
}

int qorMadeSince(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const std::uint32_t frame = markField(L, "frame");
    const std::uint32_t n = markField(L, "n");
    const std::uint32_t last = markField(L, "last");
    World& world = toolboxWorld(L);
    const std::vector<std::uint32_t>& made = world.newObjectIds;
    std::size_t from = 0;
    if (frame == world.frame && n <= made.size() && (n == 0 || made[n - 1] == last))
        from = n;
    const std::size_t count = made.size() - from;
    lua_createtable(L, static_cast<int>(std::min<std::size_t>(count, 65536)), 0);
    for (std::size_t i = 0; i < count; ++i) {
        lua_pushnumber(L, made[from + i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int qorIsEnemy(lua_State* L) {
    ServerObject& a = checkThing(L, 1);
    ServerObject& b = checkThing(L, 2);
    lua_pushboolean(L, toolboxWorld(L).isEnemy(a, b));
    return 1;
}

int qorMonsterInfo(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    const qor::things::MonsterDb* monsters = mode.host ? mode.host->world().monsters : nullptr;
    const qor::things::MonsterRecord* record = monsters ? monsters->find(std::string_view(name, size)) : nullptr;
    if (!record) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 4);
    setNumberField(L, "experience", record->experience);
    setNumberField(L, "health", record->health);
    setNumberField(L, "questHealth", record->questHealth);
    setNumberField(L, "speed", record->speed);
    return 1;
}

int qorSpellInfo(lua_State* L) {
    qor::server::Fight fight = toolboxFight(L);
    const qor::things::ThingDb& things = checkThings(L);
    const std::uint32_t spell = checkSpell(L, 1);
    const qor::things::SpellRecord* record = things.spell(spell);
    if (!record) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 4);
    setNumberField(L, "flags", record->flags);
    setBoolField(L, "onceOnly", isOnceOnlySpell(toolboxMode(L), spell));
    setNumberField(L, "manaCost", qor::server::spellCost(fight.world, spell, true, false).mana);
    setNumberField(L, "trapCost", qor::server::spellCost(fight.world, spell, true, true).mana);
    return 1;
}

int qorChests(lua_State* L) {
    toolboxFight(L);
    const qor::things::ThingDb& things = checkThings(L);
    World& world = toolboxWorld(L);
    std::vector<std::uint32_t> ids;
    LoopSafepoints safepoints(L);
    for (const auto& [id, thing] : world.objects) {
        safepoints.step();
        if (thing.destroyed() || thing.holderId != 0 || !thing.inventory.empty() || thing.typeId == 0 ||
            thing.typeId > things.types.size())
            continue;
        const std::optional<std::string_view> init = things.types[thing.typeId - 1U].field("INIT");
        if (init && *init == "ChestInit")
            ids.push_back(id);
    }
    pushIdList(L, ids);
    return 1;
}

int qorGameNumber(lua_State* L) {
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    const std::uint64_t index =
        lua_isnoneornil(L, 2) ? 0 : static_cast<std::uint64_t>(checkWhole(L, 2, "an index 0-254", 0, 254));
    World& world = toolboxWorld(L);
    const std::vector<float>* values = world.gameData ? world.gameData->find({name, size}, world.flags) : nullptr;
    if (!values) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, world.gameNumber({name, size}, index));
    return 1;
}

int qorFloorAt(lua_State* L) {
    World& world = toolboxWorld(L);
    const double y = luaL_checknumber(L, 2);
    const double x = luaL_checknumber(L, 1);
    lua_pushinteger(L, world.floorTypeAt(static_cast<float>(x), static_cast<float>(y)));
    return 1;
}

int qorWallAt(lua_State* L) {
    World& world = toolboxWorld(L);
    const lua_Integer cy = luaL_checkinteger(L, 2);
    const lua_Integer cx = luaL_checkinteger(L, 1);
    const bool inRange = cx >= INT32_MIN && cx <= INT32_MAX && cy >= INT32_MIN && cy <= INT32_MAX;
    lua_pushboolean(L, inRange && world.wallCell(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)));
    return 1;
}

int qorTraceRay(lua_State* L) {
    const float x1 = checkPoint(L, 1), y1 = checkPoint(L, 2), x2 = checkPoint(L, 3), y2 = checkPoint(L, 4);
    constexpr const char* kFlags = "the ray's flags (1, 4, 8, 0x40, 0x80)";
    const auto flags = static_cast<std::uint32_t>(checkWhole(L, 5, kFlags, 0, 255));
    if (flags & ~0xCDU)
        ::luaL_argerror(L, 5, kFlags);
    World& world = toolboxWorld(L);
    qor::server::RayHit hit;
    hit.cellX = -1;
    if (world.traceRay(flags, &hit, x1, y1, x2, y2)) {
        lua_pushboolean(L, true);
        return 1;
    }
    lua_pushboolean(L, false);
    if (hit.cellX < 0)
        return 1;
    lua_pushnumber(L, hit.x);
    lua_pushnumber(L, hit.y);
    lua_pushinteger(L, hit.cellX);
    lua_pushinteger(L, hit.cellY);
    return 5;
}

int qorClearPointNear(lua_State* L) {
    World& world = toolboxWorld(L);
    const float r = checkPoint(L, 3), y = checkPoint(L, 2), x = checkPoint(L, 1);
    if (!world.rng)
        luau::luaL_error(L, "no game yet (the world is there from start on)");
    const qor::server::RayPoint spot = world.clearPointNear(*world.rng, x, y, r);
    lua_pushnumber(L, spot.x);
    lua_pushnumber(L, spot.y);
    return 2;
}

int qorNearSoulGate(lua_State* L) {
    ServerObject& gate = checkThing(L, 1);
    World& world = toolboxWorld(L);
    toolboxMode(L);
    std::optional<std::pair<float, float>> spot;
    if (world.rng && world.seams && world.seams->quest)
        spot = world.seams->quest->freeSpotNear(world, *world.rng, gate);
    const auto [x, y] = spot.value_or(std::pair<float, float>{gate.x, gate.y});
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

} // namespace qor::modes::script
