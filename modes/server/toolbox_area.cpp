// The toolbox's area queries: the things round a point, their count, and
// the nearest live foes a unit can see. They walk the world's object grid
// query themselves, so none may start inside another walk.

#include "modes/server/toolbox.h"
#include "modes/server/toolbox_natives.h"
#include "modes/server/toolbox_support.h"

#include "luau/runtime.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qor::modes::script {

namespace {

using qor::server::GridBox;
using qor::server::ObjectGrid;
using qor::server::ServerObject;
using qor::server::World;
namespace object_flag = qor::server::object_flag;

struct UnitFilter {
    bool monsters = false, players = false, alive = false, notDead = false, notGone = false;
    ServerObject* enemiesOf = nullptr;

    bool keeps(World& world, ServerObject& thing) const {
        if (monsters && !thing.monsterData)
            return false;
        if (players && !thing.playerData)
            return false;
        if (alive) {
            if (thing.hasFlag(object_flag::DESTROYED | object_flag::DEAD) || thing.deleted || thing.health == 0)
                return false;
        } else {
            if (notDead && thing.hasFlag(object_flag::DEAD))
                return false;
            if (notGone && thing.hasFlag(object_flag::DESTROYED))
                return false;
        }
        return !enemiesOf || world.isEnemy(*enemiesOf, thing);
    }
};

bool rawFlag(lua_State* L, const char* name) {
    luau::lua_rawgetfield(L, 4, name);
    const bool on = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return on;
}

UnitFilter readFilter(lua_State* L) {
    toolboxMode(L);
    UnitFilter filter;
    if (!lua_istable(L, 4))
        return filter;
    lua_settop(L, 4);
    filter.monsters = rawFlag(L, "monsters");
    filter.players = rawFlag(L, "players");
    filter.alive = rawFlag(L, "alive");
    filter.notDead = rawFlag(L, "notDead");
    filter.notGone = rawFlag(L, "notGone");
    luau::lua_rawgetfield(L, 4, "enemiesOf");
    if (!lua_isnil(L, 5))
        filter.enemiesOf = &checkThing(L, 5);
    lua_pop(L, 1);
    return filter;
}

// Puts the grid's walk depth back however the walk ends.
struct WalkDepthGuard {
    ObjectGrid& grid;
    ~WalkDepthGuard() { grid.queryDepth = 0; }
};

// Walks the square round (cx, cy) and calls keep(thing) for each thing
// whose box overlaps the open square and whose centre lies strictly
// inside the circle, in the grid query's order.
template <class Keep>
void walkCircle(World& world, float cx, float cy, float r, Keep&& keep) {
    const GridBox square{cx - r, cy - r, cx + r, cy + r};
    const double reach = static_cast<double>(r * r);
    WalkDepthGuard guard{world.objectGrid};
    world.objectGrid.query(square, ObjectGrid::CellList::Box, [&](ServerObject& thing) {
        const double dx = static_cast<double>(cx) - thing.x, dy = static_cast<double>(cy) - thing.y;
        if (reach > dx * dx + dy * dy)
            keep(thing);
        return true;
    });
}

struct AreaArgs {
    float x, y, r;
    UnitFilter filter;
};

AreaArgs readAreaArgs(lua_State* L) {
    AreaArgs args{};
    args.x = checkPoint(L, 1);
    args.y = checkPoint(L, 2);
    args.r = checkPoint(L, 3);
    args.filter = readFilter(L);
    return args;
}

} // namespace

int qorUnitsNear(lua_State* L) {
    const AreaArgs args = readAreaArgs(L);
    World& world = toolboxWorld(L);
    refuseInsideGridWalk(L);
    ScriptedMode::Impl& mode = toolboxMode(L);
    std::vector<std::uint32_t> ids;
    walkCircle(world, args.x, args.y, args.r, [&](ServerObject& thing) {
        if (args.filter.keeps(world, thing) && !isLeavingUnit(mode, thing))
            ids.push_back(thing.id);
    });
    pushIdList(L, ids);
    return 1;
}

int qorCountNear(lua_State* L) {
    const AreaArgs args = readAreaArgs(L);
    World& world = toolboxWorld(L);
    refuseInsideGridWalk(L);
    ScriptedMode::Impl& mode = toolboxMode(L);
    lua_Integer count = 0;
    walkCircle(world, args.x, args.y, args.r, [&](ServerObject& thing) {
        if (args.filter.keeps(world, thing) && !isLeavingUnit(mode, thing))
            ++count;
    });
    lua_pushinteger(L, count);
    return 1;
}

int qorNearestFoes(lua_State* L) {
    ServerObject& unit = checkThing(L, 1);
    const float range = checkPoint(L, 2);
    const auto most = static_cast<std::size_t>(checkWhole(L, 3, "at most how many: 0-65535", 0, 65535));
    const auto traced = static_cast<std::size_t>(checkWhole(L, 4, "how many traced: 0-65535", 0, 65535));
    World& world = toolboxWorld(L);
    refuseInsideGridWalk(L);
    ScriptedMode::Impl& mode = toolboxMode(L);
    lua_createtable(L, static_cast<int>(std::min<std::size_t>({most, traced, 24})), 0);
    if (most == 0)
        return 1;
    struct Candidate {
        float distance;
        ServerObject* thing;
    };
    std::array<Candidate, 24> kept{};
    std::size_t count = 0;
    const float ux = unit.x, uy = unit.y;
    walkCircle(world, ux, uy, range, [&](ServerObject& thing) {
        if (!thing.monsterData || thing.hasFlag(object_flag::DESTROYED | object_flag::DEAD) || thing.deleted ||
            thing.health == 0 || !world.isEnemy(unit, thing))
            return;
        const float dx = thing.x - ux, dy = thing.y - uy;
        const float distance = dx * dx + dy * dy;
        if (count < kept.size()) {
            kept[count++] = {distance, &thing};
            return;
        }
        std::size_t farthest = 0;
        for (std::size_t i = 1; i < kept.size(); ++i)
            if (kept[i].distance > kept[farthest].distance)
                farthest = i;
        if (distance < kept[farthest].distance)
            kept[farthest] = {distance, &thing};
    });
    std::stable_sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(count),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    int found = 0;
    for (std::size_t i = 0; i < std::min(count, traced); ++i) {
        ServerObject& foe = *kept[i].thing;
        if (!world.traceRay(5, nullptr, ux, uy, foe.x, foe.y) || isLeavingUnit(mode, foe))
            continue;
        lua_pushnumber(L, foe.id);
        lua_rawseti(L, -2, ++found);
        if (static_cast<std::size_t>(found) >= most)
            break;
    }
    return 1;
}

} // namespace qor::modes::script
