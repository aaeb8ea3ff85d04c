// The toolbox's world lists (things of a type, players' units), a list of
// things set on a circle, the engine's area damage about each thing of a
// list, and the shuffle of a list by a script's own stream.

#include "modes/server/toolbox.h"
#include "modes/server/toolbox_natives.h"
#include "modes/server/toolbox_support.h"

#include "luau/runtime.h"
#include "server/world/fight.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace qor::modes::script {

namespace {

using qor::server::ServerObject;
using qor::server::World;

constexpr const char* kStreamMeta = "qor.mt19937";

std::mt19937& checkStream(lua_State* L, int arg) {
    return *static_cast<std::mt19937*>(luaL_checkudata(L, arg, kStreamMeta));
}

} // namespace

int streamNext(lua_State* L) {
    lua_pushnumber(L, static_cast<double>(checkStream(L, 1)()));
    return 1;
}

// Permutes positions[0..n-1] with the stream: for each j from 1 on, a draw
// in 0..j taken from whole blocks of the 32-bit range.
void shuffleWithStream(std::mt19937& stream, std::vector<int>& positions, LoopSafepoints& safepoints) {
    for (std::size_t j = 1; j < positions.size(); ++j) {
        const std::uint64_t k = j + 1;
        std::uint64_t x = 0;
        do {
            x = static_cast<std::uint32_t>(stream());
        } while (!(x / k < 4294967295ULL / k || 4294967295ULL % k == j));
        const std::size_t p = static_cast<std::size_t>(x % k);
        if (p != j)
            std::swap(positions[j], positions[p]);
        safepoints.step();
    }
}

int qorObjects(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const std::string_view type(text, size);
    World& world = toolboxWorld(L);
    ScriptedMode::Impl& mode = toolboxMode(L);
    const qor::things::ThingDb& things = mode.host->simulation().things;
    std::vector<std::uint32_t> ids;
    LoopSafepoints safepoints(L);
    for (const auto& [id, thing] : world.objects) {
        safepoints.step();
        if (!thing.destroyed() && typeNameOf(things, thing) == type && !isLeavingUnit(mode, thing))
            ids.push_back(id);
    }
    pushIdList(L, ids);
    return 1;
}

int qorUnits(lua_State* L) {
    World& world = toolboxWorld(L);
    ScriptedMode::Impl& mode = toolboxMode(L);
    const auto units = world.playerObjects();
    lua_createtable(L, static_cast<int>(units->size()), 0);
    int n = 0;
    for (const ServerObject* unit : *units) {
        if (!unit->playerData || unit->destroyed() || isLeavingUnit(mode, *unit))
            continue;
        lua_pushnumber(L, unit->id);
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

int qorCircle(lua_State* L) {
    const IdList ids(L, 1);
    const float cx = checkPoint(L, 2), cy = checkPoint(L, 3), radius = checkPoint(L, 4);
    const double angleArg = lua_isnumber(L, 5) ? lua_tonumber(L, 5) : NAN;
    if (!(angleArg >= -1000000 && angleArg <= 1000000))
        ::luaL_argerror(L, 5, "an angle (radians), finite");
    const auto count = static_cast<float>(checkWhole(L, 6, "a count 1-65535", 1, 65535));
    qor::server::Fight fight = toolboxFight(L);
    const auto angle = static_cast<float>(angleArg);
    LoopSafepoints safepoints(L);
    lua_Integer placed = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        safepoints.step();
        ServerObject* thing = ids[i] ? fight.world.objectById(ids[i]) : nullptr;
        if (!thing || thing->holderId != 0)
            continue;
        const float a = static_cast<float>(i) * 6.2831855f / count + angle;
        float s = 0, c = 0;
        ::sincosf(a, &s, &c);
        thing->vx = 0;
        thing->vy = 0;
        fight.world.placeObject(*thing, fight.frame, cx + c * radius, cy + s * radius);
        ++placed;
    }
    lua_pushinteger(L, placed);
    return 1;
}

int qorDamageAtEach(lua_State* L) {
    refuseWorldChange(L, "damageAtEach");
    const IdList ids(L, 1);
    const float reach = checkPoint(L, 2), full = checkPoint(L, 3);
    if (!(reach > full))
        ::luaL_argerror(L, 3, "the full damage's radius below the reach");
    const auto damage = static_cast<int>(checkWhole(L, 4, "a whole damage 0-65535", 0, 65535));
    const auto type = static_cast<int>(checkWhole(L, 5, "a damage type 0-17", 0, 17));
    ServerObject* except = lua_isnoneornil(L, 6) ? nullptr : &checkThing(L, 6);
    const bool spareSource = lua_toboolean(L, 7) != 0;
    qor::server::Fight fight = toolboxFight(L);
    checkThings(L);
    refuseInsideGridWalk(L);
    LoopSafepoints safepoints(L);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        safepoints.step();
        ServerObject* source = ids[i] ? fight.world.objectById(ids[i]) : nullptr;
        if (!source)
            continue;
        fight.world.damageAt(fight, damage, type, source, except, spareSource, source->x, source->y, reach, full);
    }
    return 0;
}

int qorShuffle(lua_State* L) {
    std::mt19937& stream = checkStream(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    const auto n = static_cast<int>(lua_objlen(L, 2));
    std::vector<int> positions(static_cast<std::size_t>(n));
    std::iota(positions.begin(), positions.end(), 1);
    LoopSafepoints safepoints(L);
    shuffleWithStream(stream, positions, safepoints);
    if (n < 2) {
        lua_settop(L, 2);
        return 1;
    }
    lua_createtable(L, n, 0);
    const int copy = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 2, i);
        lua_rawseti(L, copy, i);
        safepoints.step();
    }
    for (int j = 1; j <= n; ++j) {
        lua_rawgeti(L, copy, positions[static_cast<std::size_t>(j - 1)]);
        lua_rawseti(L, 2, j);
        safepoints.step();
    }
    lua_settop(L, 2);
    return 1;
}

} // namespace qor::modes::script
