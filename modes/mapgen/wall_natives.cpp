// gen.wallsAround, gen.backWalls and the gen.backs type.
#include "modes/mapgen/cell_natives.h"
#include "modes/mapgen/natives.h"
#include "modes/mapgen/plot.h"
#include "modes/mapgen/walls.h"

namespace qor::mapgen {

namespace {

using BackWalls = std::vector<BackWall>;

BackWalls& checkBacks(lua_State* L, int idx) {
    return checkNative<BackWalls>(L, idx, kBacksType);
}

int backsCount(lua_State* L) {
    lua_pushinteger(L, static_cast<int>(checkBacks(L, 1).size()));
    return 1;
}

int backsAt(lua_State* L) {
    const BackWalls& backs = checkBacks(L, 1);
    const std::int64_t i = checkInt(L, 2);
    if (i < 1 || i > static_cast<std::int64_t>(backs.size()))
        luaL_argerror(L, 2, "backs: no such back wall");
    const BackWall& b = backs[static_cast<std::size_t>(i - 1)];
    lua_pushnumber(L, keyOf(b.wall));
    lua_pushnumber(L, keyOf(b.mount));
    return 2;
}

void pushIndices(lua_State* L, const std::vector<std::size_t>& indices) {
    lua_createtable(L, static_cast<int>(indices.size()), 0);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        lua_pushinteger(L, static_cast<int>(indices[i] + 1));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

int backsMounts(lua_State* L) {
    const BackWalls& backs = checkBacks(L, 1);
    const CellMap& walls = checkCellMap(L, 2);
    MountsQuery q;
    q.shape = checkInt(L, 3);
    const CellSet& open = checkCells(L, 4);
    const CellSet& used = checkCells(L, 5);
    const std::vector<Cell> path = readCells(L, 6);
    q.path = path;
    q.from = checkInt(L, 7);
    q.to = checkInt(L, 8);
    q.within = checkInt(L, 9);
    q.apart = checkInt(L, 10);
    q.most = checkInt(L, 11);
    // Outside a try: the walk passes safepoints, and allocates nothing but
    // its answer.
    LoopGuard guard(L);
    pushIndices(L, chooseMounts(backs, walls, open, used, q, [&] { guard.step(); }));
    return 1;
}

int backsNear(lua_State* L) {
    const BackWalls& backs = checkBacks(L, 1);
    const Cell c = checkCell(L, 2);
    const std::int64_t r = checkInt(L, 3);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < backs.size(); ++i)
        if (chebyshev(backs[i].mount.x, backs[i].mount.y, c.x, c.y) <= r)
            found.push_back(i);
    pushIndices(L, found);
    return 1;
}

int backsStraightBack(lua_State* L) {
    const BackWalls& backs = checkBacks(L, 1);
    const CellMap& walls = checkCellMap(L, 2);
    const std::int64_t shape = checkInt(L, 3);
    const Cell c = checkCell(L, 4);
    const std::vector<Cell> avoid = readCells(L, 5);
    Cell found;
    LoopGuard guard(L);
    if (straightBack(backs, walls, shape, c, avoid, found, [&] { guard.step(); }))
        lua_pushnumber(L, keyOf(found));
    else
        lua_pushnil(L);
    return 1;
}

} // namespace

const luaL_Reg kBacksMethods[] = {{"count", backsCount},
                                  {"at", backsAt},
                                  {"mounts", backsMounts},
                                  {"near", backsNear},
                                  {"straightBack", backsStraightBack},
                                  {nullptr, nullptr}};

int genWallsAround(lua_State* L) {
    const CellSet& open = checkCells(L, 1);
    CellMap& walls = newCellMap(L);
    raiseIf(L, tryNative([&] { wallsAround(open, walls); }));
    return 1;
}

int genBackWalls(lua_State* L) {
    const CellMap& walls = checkCellMap(L, 1);
    const CellSet& open = checkCells(L, 2);
    const CellSet* secret = lua_isnoneornil(L, 3) ? nullptr : &checkCells(L, 3);
    BackWalls found;
    raiseIf(L, tryNative([&] { found = backWalls(walls, open, secret); }));
    const std::uint64_t bytes = found.capacity() * kBackWallBytes;
    newNative<BackWalls>(L, kBacksType, kBacksBytes, [&](void* at) { new (at) BackWalls(std::move(found)); });
    countMore<BackWalls>(L, -1, kBacksType, bytes);
    return 1;
}

} // namespace qor::mapgen
