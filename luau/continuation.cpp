// Natives that yield and are continued. LuaJIT cannot suspend a C frame, so
// a native pushed with a continuation runs under a small Lua driver: the
// native (or its continuation) either returns its results, or returns a
// request (lua_yield's or luaL_callyieldable's) that carries the native's
// stack below the yielded values or the call. The driver yields from Lua, or
// makes the call from Lua (so that the callee may yield through it), and
// then runs the continuation with that stack restored and the resume's
// values, or the call's results, on top of it.
#include "luau/libraries.h"
#include "luau/lowering_helpers.h"
#include "luau/runtime.h"

#include <lua.hpp>

namespace qor::luau {

namespace {

// Marks a request among a native's results; no script value equals it.
char requestMark;
constexpr int kYieldRequest = 1;
constexpr int kCallRequest = 2;
constexpr int kProtectedCallRequest = 3;

constexpr const char* kDriverKey = "qor.luau.continuationdriver";
constexpr const char* kContinuationsKey = "qor.luau.continuations"; // native or runner -> its continuation

// make(native, runner) gives the function scripts call.
constexpr char kDriver[] = R"(
local mark, yieldRequest, protectedCallRequest, yield, pcall = ...
local select = select
local function call(f, ...) return f(...) end
return function(native, runner)
  local function step(...)
    local first, kind, state = ...
    if first ~= mark then return ... end
    if kind == yieldRequest then return step(runner(state, yield(select(4, ...)))) end
    if kind == protectedCallRequest then return step(runner(state, pcall(select(4, ...)))) end
    return step(runner(state, call(select(4, ...))))
  end
  return function(...) return step(native(...)) end
end
)";

void pushDriver(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kDriverKey);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    if (luaL_loadbuffer(L, kDriver, sizeof(kDriver) - 1, kHelpersSource) != 0)
        lua_error(L);
    lua_pushlightuserdata(L, &requestMark);
    lua_pushinteger(L, kYieldRequest);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "coroutine");
    lua_remove(L, -2);
    lua_pushinteger(L, kProtectedCallRequest);
    lua_insert(L, -2);
    lua_getfield(L, -1, "yield");
    lua_remove(L, -2);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "_G");
    lua_remove(L, -2);
    lua_getfield(L, -1, "pcall");
    lua_remove(L, -2);
    lua_call(L, 5, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kDriverKey);
}

// The continuation of the native (or runner) that is running, or null.
lua_Continuation runningContinuation(lua_State* L) {
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "f", &ar))
        return nullptr;
    pushWeakKeyedRegistryTable(L, kContinuationsKey);
    lua_insert(L, -2);
    lua_rawget(L, -2);
    auto cont = reinterpret_cast<lua_Continuation>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return cont;
}

void remember(lua_State* L, int idx, lua_Continuation cont) {
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    pushWeakKeyedRegistryTable(L, kContinuationsKey);
    lua_pushvalue(L, idx);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(cont));
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Replaces the stack with a request: the mark, its kind, the state (the
// first `kept` slots, the continuation and, for a call, its result count)
// and the `moved` values above the kept slots. Returns the count to return.
int makeRequest(lua_State* L, int kind, int kept, int moved, lua_Continuation cont, int nresults) {
    luaL_checkstack(L, moved + 4, "continuation");
    lua_createtable(L, kept, 3);
    for (int i = 1; i <= kept; ++i) {
        lua_pushvalue(L, i);
        lua_rawseti(L, -2, i);
    }
    lua_pushinteger(L, kept);
    lua_setfield(L, -2, "n");
    lua_pushinteger(L, nresults);
    lua_setfield(L, -2, "nresults");
    lua_pushlightuserdata(L, reinterpret_cast<void*>(cont));
    lua_setfield(L, -2, "cont");
    lua_pushboolean(L, kind == kProtectedCallRequest);
    lua_setfield(L, -2, "protected");
    lua_pushlightuserdata(L, &requestMark);
    lua_pushinteger(L, kind);
    lua_pushvalue(L, -3);
    for (int i = kept + 1; i <= kept + moved; ++i)
        lua_pushvalue(L, i);
    return moved + 3;
}

// The runner: state, then the resume's values or the call's results (after
// a protected call, pcall's: whether it ran to its end, then its results or
// the error). Puts the native's kept slots back below them and runs the
// continuation.
int runContinuation(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_getfield(L, 1, "nresults");
    int nresults = static_cast<int>(lua_tointeger(L, -1));
    lua_getfield(L, 1, "n");
    int kept = static_cast<int>(lua_tointeger(L, -1));
    lua_getfield(L, 1, "cont");
    auto cont = reinterpret_cast<lua_Continuation>(lua_touserdata(L, -1));
    lua_getfield(L, 1, "protected");
    bool isProtected = lua_toboolean(L, -1) != 0;
    lua_pop(L, 4);
    int status = 0;
    if (isProtected) {
        status = lua_toboolean(L, 2) ? 0 : LUA_ERRRUN;
        lua_remove(L, 2);
        if (status != 0) {
            lua_settop(L, 2);
            nresults = LUA_MULTRET;
        }
    }
    if (nresults != LUA_MULTRET)
        lua_settop(L, nresults + 1);
    luaL_checkstack(L, kept + 1, "continuation");
    for (int i = 1; i <= kept; ++i) {
        lua_rawgeti(L, 1, i);
        lua_insert(L, i + 1);
    }
    lua_remove(L, 1);
    return cont(L, status);
}

} // namespace

void pushContinuable(lua_State* L, lua_CFunction fn, const char* debugname, int nup, lua_Continuation cont) {
    // The runner gets copies of the native's upvalues, so the continuation
    // reads them at the same indices.
    luaL_checkstack(L, nup + 4, "continuation");
    for (int i = 0; i < nup; ++i)
        lua_pushvalue(L, -nup);
    lua_pushcclosure(L, runContinuation, nup);
    remember(L, -1, cont);
    lua_insert(L, -(nup + 1));
    lua_pushcclosure(L, fn, nup);
    remember(L, -1, cont);
    if (debugname)
        nameNative(L, -1, debugname);
    pushDriver(L);
    lua_insert(L, -3);
    lua_insert(L, -2);
    lua_call(L, 2, 1);
}

int lua_yield(lua_State* L, int nresults) {
    lua_Continuation cont = runningContinuation(L);
    if (!cont)
        return ::lua_yield(L, nresults);
    int kept = lua_gettop(L) - nresults;
    return makeRequest(L, kYieldRequest, kept, nresults, cont, LUA_MULTRET);
}

int luaL_callyieldable(lua_State* L, int nargs, int nresults) {
    lua_Continuation cont = runningContinuation(L);
    if (!cont) {
        lua_call(L, nargs, nresults);
        return 0;
    }
    int kept = lua_gettop(L) - nargs - 1;
    return makeRequest(L, kCallRequest, kept, nargs + 1, cont, nresults);
}

int luaL_pcallyieldable(lua_State* L, int nargs, int nresults) {
    lua_Continuation cont = runningContinuation(L);
    if (!cont)
        return lua_pcall(L, nargs, nresults, 0);
    int kept = lua_gettop(L) - nargs - 1;
    return makeRequest(L, kProtectedCallRequest, kept, nargs + 1, cont, nresults);
}

} // namespace qor::luau
