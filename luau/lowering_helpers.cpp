#include "luau/lowering_helpers.h"

#include "luau/lowering.h"

#include <lua.hpp>

#include <stdexcept>
#include <string>

namespace qor::luau {

namespace {

// Written in Lua so that errors can name the caller's line (level 2).
constexpr char kHelpers[] = R"(
local rawmeta, type, next, tostring, floor, error, tonumber, rawget = ...

local function iter(g, ...)
  local kind = type(g)
  if kind == "function" then return g, ... end
  if kind == "table" or kind == "userdata" then
    local mt = rawmeta(g)
    if mt ~= nil then
      local it = rawget(mt, "__iter")
      if it ~= nil then return it(g) end
      if rawget(mt, "__call") ~= nil then return g, ... end
    end
    if kind == "table" then return next, g, nil end
  end
  error("attempt to iterate over a " .. kind .. " value", 2)
end

local function handler(v)
  local mt = rawmeta(v)
  if type(mt) == "table" then return rawget(mt, "__idiv") end
  return nil
end

local function idiv(a, b)
  if type(a) == "number" and type(b) == "number" then return floor(a / b) end
  local h = handler(a)
  if h == nil then h = handler(b) end
  if h ~= nil then return (h(a, b)) end
  local na, nb = tonumber(a), tonumber(b)
  if na ~= nil and nb ~= nil then return floor(na / nb) end
  local ta, tb = type(a), type(b)
  if ta == tb then error("attempt to perform arithmetic (idiv) on " .. ta, 2) end
  error("attempt to perform arithmetic (idiv) on " .. ta .. " and " .. tb, 2)
end

local function method(object, name, ...)
  return object[name](object, ...)
end

return iter, idiv, tostring, method
)";

int rawMetatable(lua_State* L) {
    if (!lua_getmetatable(L, 1))
        lua_pushnil(L);
    return 1;
}

// Returns its arguments: the call in `return f(...)` is then no tail call.
int keep(lua_State* L) {
    return lua_gettop(L);
}

// A numeric for's step: 0 becomes -0, which the VM's loop treats as counting
// down (the loop runs while the limit is not above the counter).
int forStep(lua_State* L) {
    if (lua_type(L, 1) == LUA_TNUMBER && lua_tonumber(L, 1) == 0)
        lua_pushnumber(L, -0.0);
    else
        lua_settop(L, 1);
    return 1;
}

constexpr const char* kTextChunksKey = "qor.luau.textchunks"; // ring of the last text-named sources

// Records source in the ring of text-named chunks; the entry of the chunk it
// displaces leaves the names table at index names.
void forgetOldTextChunk(lua_State* L, int names, const char* source) {
    lua_getfield(L, LUA_REGISTRYINDEX, kTextChunksKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, kTextChunkNames, 1);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kTextChunksKey);
    }
    lua_getfield(L, -1, "next");
    int slot = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 1;
    lua_pop(L, 1);
    lua_rawgeti(L, -1, slot);
    if (lua_isstring(L, -1)) {
        lua_pushnil(L);
        lua_rawset(L, names);
    } else {
        lua_pop(L, 1);
    }
    lua_pushstring(L, source);
    lua_rawseti(L, -2, slot);
    lua_pushinteger(L, slot % kTextChunkNames + 1);
    lua_setfield(L, -2, "next");
    lua_pop(L, 1);
}

// Keeps the calling chunk's table of function names under its source.
int functionNames(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_Debug ar{};
    if (!lua_getstack(L, 1, &ar) || !lua_getinfo(L, "S", &ar) || !ar.source)
        return 0;
    lua_getfield(L, LUA_REGISTRYINDEX, kFunctionNamesKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kFunctionNamesKey);
    }
    int names = lua_gettop(L);
    lua_pushstring(L, ar.source);
    lua_rawget(L, names);
    bool known = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!known && ar.source[0] != '=' && ar.source[0] != '@')
        forgetOldTextChunk(L, names, ar.source);
    lua_pushstring(L, ar.source);
    lua_pushvalue(L, 1);
    lua_rawset(L, names);
    return 0;
}

} // namespace

void openLoweringHelpers(lua_State* L) {
    int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kHelpers, sizeof(kHelpers) - 1, kHelpersSource) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_settop(L, top);
        throw std::runtime_error("luau helpers: " + message);
    }
    lua_pushcfunction(L, rawMetatable);
    for (const char* name : {"type", "next", "tostring"})
        lua_getglobal(L, name);
    lua_getglobal(L, "math");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "floor");
        lua_remove(L, -2);
    }
    for (const char* name : {"error", "tonumber", "rawget"})
        lua_getglobal(L, name);
    if (lua_pcall(L, 8, 4, 0) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_settop(L, top);
        throw std::runtime_error("luau helpers: " + message);
    }
    lua_setglobal(L, kMethodHelper);
    lua_setglobal(L, kToStringHelper);
    lua_setglobal(L, kFloorDivHelper);
    lua_setglobal(L, kIterHelper);
    lua_pushcfunction(L, keep);
    lua_setglobal(L, kKeepHelper);
    lua_pushcfunction(L, forStep);
    lua_setglobal(L, kForStepHelper);
    lua_pushcfunction(L, functionNames);
    lua_setglobal(L, kNamesHelper);
    lua_settop(L, top);
}

} // namespace qor::luau
