// The map writer and its script as Luau values: "gen.map", "gen.script" and
// "gen.scriptfn", the checks their methods share, and the readers of the
// spec and light tables `w:thing` takes.
#pragma once

#include "modes/mapgen/map_writer.h"

#include <lua.hpp>

#include <cstdint>
#include <string>

namespace qor::mapgen {

inline constexpr const char* kMapType = "gen.map";
inline constexpr const char* kScriptType = "gen.script";
inline constexpr const char* kScriptFnType = "gen.scriptfn";

// Makes the named metatable, with a read-only method table as __index and
// the name as __type, the first time; afterwards changes nothing.
void defineMethods(lua_State* L, const char* typeName, const luaL_Reg* methods);
// Defines the three types once per VM and pushes a new "gen.map" value for
// the writer, which must outlive every script that can reach it.
void pushMapWriter(lua_State* L, MapWriter& writer);

// v unless it fails "<label>: <v> isn't a whole number from <min> to <max>"
// (a Luau error).
double checkWhole(lua_State* L, double v, double min, double max, const char* label);
// A field of the table at t read raw, checked as checkWhole does; a value
// that is no number (nor a string that reads as one) gives fallback.
double wholeField(lua_State* L, int t, const char* key, double fallback, double min, double max, const char* label);
// The colour table at the top of the stack as r + 256 g + 65536 b.
std::uint32_t readColour(lua_State* L, const char* label);
// A string argument (a number as its text), every byte kept.
std::string stringArg(lua_State* L, int idx);
// A table field read without metamethods: a string, a number as text,
// anything else empty.
std::string optStringField(lua_State* L, int idx, const char* key);
// A number narrowed to 32 bits the way the machine rounds, infinities past
// the float range.
float toF32(double v);

ThingSpec readThingSpec(lua_State* L, int idx);
map::xfer::InvisibleLight readLightSpec(lua_State* L, int idx);

// The methods of "gen.script" and "gen.scriptfn", and a new "gen.script".
extern const luaL_Reg kScriptMethods[];
extern const luaL_Reg kScriptFnMethods[];
void pushScript(lua_State* L, MapScript& script);

} // namespace qor::mapgen
