// The `gen` library's random engines and number functions, as Luau natives.
#pragma once

#include <lua.hpp>

namespace qor::mapgen {

// The metatables "gen.mt19937" and "gen.minstd", in that order.
void registerRandomTypes(lua_State* L);

int genF32(lua_State* L);
int genMul32(lua_State* L);
int genMt19937(lua_State* L);
int genMinstd(lua_State* L);
int genSorted(lua_State* L);

} // namespace qor::mapgen
