// The native cell types of `gen` and their registration, in the order
// gen.cells, gen.list, gen.cellmap, gen.backs, gen.plot.
#pragma once

#include "modes/mapgen/cell_map.h"
#include "modes/mapgen/cell_set.h"

#include <lua.hpp>

#include <cstdint>

namespace qor::mapgen {

inline constexpr const char* kCellsType = "gen.cells";
inline constexpr const char* kCellMapType = "gen.cellmap";
inline constexpr const char* kListType = "gen.list";
inline constexpr const char* kBacksType = "gen.backs";
inline constexpr const char* kPlotType = "gen.plot";

// Bytes counted for each value at its creation: the userdata and the
// object's whole store, though the store is made on first use.
inline constexpr std::uint64_t kCellsBytes = 32840;
inline constexpr std::uint64_t kCellMapBytes = 557640;
inline constexpr std::uint64_t kPlotBytes = 131208;
inline constexpr std::uint64_t kBlobBytes = 72; // each blob a plot lays
// A list's and a back-wall list's value, and each element of their capacity.
inline constexpr std::uint64_t kListBytes = 48;
inline constexpr std::uint64_t kListCellBytes = 8;
inline constexpr std::uint64_t kBacksBytes = 48;
inline constexpr std::uint64_t kBackWallBytes = 16;

// Registers the types' metatables and their functions into the table at gen.
void registerCellNatives(lua_State* L, int gen);

// Whether the value at idx is a native value of that type.
bool isNativeType(lua_State* L, int idx, const char* typeName);

CellSet& checkCells(lua_State* L, int idx);
CellMap& checkCellMap(lua_State* L, int idx);
// A new gen.cells value on the stack, empty or a copy.
CellSet& newCells(lua_State* L, const CellSet* copyOf = nullptr);
CellMap& newCellMap(lua_State* L);

// Parts of the registration kept with their types.
extern const luaL_Reg kCellSetMethods[];
extern const luaL_Reg kCellMapMethods[];
extern const luaL_Reg kListMethods[];
extern const luaL_Reg kBacksMethods[];
extern const luaL_Reg kPlotMethods[];
int genCells(lua_State* L);
int genCellMap(lua_State* L);
int genPlot(lua_State* L);
int genRoom(lua_State* L);
int genUnusedAround(lua_State* L);
int genSpotsNear(lua_State* L);
int genFirstAround(lua_State* L);
int genWallsAround(lua_State* L);
int genBackWalls(lua_State* L);
int genRoomy(lua_State* L);
int genFreeCell(lua_State* L);
int genScatter(lua_State* L);
int genHarmingFloor(lua_State* L);

} // namespace qor::mapgen
