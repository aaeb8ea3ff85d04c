#include "modes/mapgen/cell_natives.h"

#include "modes/mapgen/natives.h"

namespace qor::mapgen {

void registerCellNatives(lua_State* L, int gen) {
    gen = gen < 0 && gen > LUA_REGISTRYINDEX ? lua_gettop(L) + gen + 1 : gen;
    newNativeType(L, kCellsType, kCellSetMethods);
    newNativeType(L, kListType, kListMethods);
    newNativeType(L, kCellMapType, kCellMapMethods);
    newNativeType(L, kBacksType, kBacksMethods);
    newNativeType(L, kPlotType, kPlotMethods);
    const luaL_Reg functions[] = {{"cells", genCells},
                                  {"plot", genPlot},
                                  {"room", genRoom},
                                  {"cellmap", genCellMap},
                                  {"unusedAround", genUnusedAround},
                                  {"spotsNear", genSpotsNear},
                                  {"firstAround", genFirstAround},
                                  {"wallsAround", genWallsAround},
                                  {"backWalls", genBackWalls},
                                  {"roomy", genRoomy},
                                  {"freeCell", genFreeCell},
                                  {"scatter", genScatter},
                                  {"harmingFloor", genHarmingFloor},
                                  {nullptr, nullptr}};
    setNatives(L, gen, functions);
}

bool isNativeType(lua_State* L, int idx, const char* typeName) {
    if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx))
        return false;
    luaL_getmetatable(L, typeName);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

CellSet& checkCells(lua_State* L, int idx) {
    return checkNative<CellSet>(L, idx, kCellsType);
}

CellMap& checkCellMap(lua_State* L, int idx) {
    return checkNative<CellMap>(L, idx, kCellMapType);
}

CellSet& newCells(lua_State* L, const CellSet* copyOf) {
    return newNative<CellSet>(L, kCellsType, kCellsBytes, [&](void* at) {
        if (copyOf)
            new (at) CellSet(*copyOf);
        else
            new (at) CellSet();
    });
}

CellMap& newCellMap(lua_State* L) {
    return newNative<CellMap>(L, kCellMapType, kCellMapBytes, [](void* at) { new (at) CellMap(); });
}

} // namespace qor::mapgen
