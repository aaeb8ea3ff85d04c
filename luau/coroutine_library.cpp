// coroutine.close, and the status and resume that know a closed coroutine is
// dead. LuaJIT cannot reset a thread, so closed threads are remembered in a
// weak set that status and resume consult. coroutine.finally registers
// functions that run, last registered first, in the resumer once a resume
// ends the coroutine.
#include "luau/libraries.h"

#include <lua.hpp>

#include <string_view>

namespace qor::luau {

namespace {

constexpr const char* kClosedKey = "qor.luau.closedthreads";
// Threads that died with an error -> the error, which close returns.
constexpr const char* kErrorsKey = "qor.luau.threaderrors";
// Threads -> the array of their finalizers, in the order registered.
constexpr const char* kFinalizersKey = "qor.luau.threadfinalizers";

void pushWeakMap(lua_State* L, const char* key) {
    pushWeakKeyedRegistryTable(L, key);
}

void pushClosedSet(lua_State* L) {
    pushWeakMap(L, kClosedKey);
}

bool isClosed(lua_State* L, int idx) {
    if (!lua_isthread(L, idx))
        return false;
    pushClosedSet(L);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    bool closed = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return closed;
}

void markClosed(lua_State* L, int idx) {
    pushClosedSet(L);
    lua_pushvalue(L, idx);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Runs the finalizers of the thread at idx, last registered first, on L:
// each gets "finished" and the n values on top of L's stack (the results),
// or "error" and the error. The values stay. A failing finalizer stops the
// rest: false, with its error pushed above the values.
bool runFinalizers(lua_State* L, int idx, bool failed, int n) {
    if (idx < 0)
        idx = lua_gettop(L) + idx + 1;
    int first = lua_gettop(L) - n + 1;
    pushWeakMap(L, kFinalizersKey);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return true;
    }
    // Each runs once: the list goes before the first of them runs.
    lua_pushvalue(L, idx);
    lua_pushnil(L);
    lua_rawset(L, -4);
    lua_remove(L, -2);
    int list = lua_gettop(L);
    for (int i = static_cast<int>(lua_objlen(L, list)); i >= 1; --i) {
        lua_rawgeti(L, list, i);
        lua_pushstring(L, failed ? "error" : "finished");
        for (int v = 0; v < n; ++v)
            lua_pushvalue(L, first + v);
        if (lua_pcall(L, n + 1, 0, 0) != 0) {
            lua_remove(L, list);
            return false;
        }
    }
    lua_pop(L, 1);
    return true;
}

int coroutineFinally(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTHREAD);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    pushWeakMap(L, kFinalizersKey);
    lua_pushvalue(L, 1);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    return 0;
}

// Upvalue 1: the library's coroutine.status.
int coroutineClose(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTHREAD);
    lua_settop(L, 1);
    if (isClosed(L, 1)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    const char* status = lua_tostring(L, -1);
    if (status && std::string_view(status) != "suspended" && std::string_view(status) != "dead")
        return luaL_error(L, "cannot close %s coroutine", status);
    lua_pop(L, 1);
    lua_State* co = lua_tothread(L, 1);
    markClosed(L, 1);
    int coStatus = lua_status(co);
    if (coStatus == 0 || coStatus == LUA_YIELD) {
        lua_pushboolean(L, 1);
        return 1;
    }
    // It died with an error: resume kept the error value.
    lua_pushboolean(L, 0);
    pushWeakMap(L, kErrorsKey);
    lua_pushvalue(L, 1);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    return 2;
}

int coroutineStatus(lua_State* L) {
    if (isClosed(L, 1)) {
        lua_pushliteral(L, "dead");
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int coroutineResume(lua_State* L) {
    if (isClosed(L, 1)) {
        lua_pushboolean(L, 0);
        lua_pushliteral(L, "cannot resume dead coroutine");
        return 2;
    }
    lua_State* co = lua_tothread(L, 1);
    bool wasSuspended = co && lua_status(co) <= LUA_YIELD;
    lua_pushvalue(L, 1); // the thread, kept below the call
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    lua_call(L, lua_gettop(L) - 2, LUA_MULTRET);
    // A resume that ends the thread in an error keeps the error for close.
    if (wasSuspended && lua_status(co) > LUA_YIELD && lua_gettop(L) >= 3) {
        pushWeakMap(L, kErrorsKey);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    // It returned (a true resume leaving no yield) or died.
    bool succeeded = lua_toboolean(L, 2) != 0;
    if (wasSuspended && (lua_status(co) > LUA_YIELD || (succeeded && lua_status(co) == 0))) {
        if (!runFinalizers(L, 1, !succeeded, lua_gettop(L) - 2)) {
            lua_replace(L, 2);
            lua_settop(L, 2);
            lua_pushboolean(L, 0);
            lua_insert(L, 2);
        }
    }
    lua_remove(L, 1);
    return lua_gettop(L);
}

} // namespace

void openCoroutineAdditions(lua_State* L) {
    lua_getglobal(L, "coroutine");
    lua_getfield(L, -1, "status");
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, coroutineClose, 1);
    lua_setfield(L, -3, "close");
    lua_pushcclosure(L, coroutineStatus, 1);
    lua_setfield(L, -2, "status");
    lua_getfield(L, -1, "resume");
    lua_pushcclosure(L, coroutineResume, 1);
    lua_setfield(L, -2, "resume");
    lua_pushcfunction(L, coroutineFinally);
    lua_setfield(L, -2, "finally");
    lua_pop(L, 1);
}

int resumeThread(lua_State* L, lua_State* co, int nargs) {
    int status = lua_resume(co, nargs);
    if (status == LUA_YIELD)
        return status;
    // The results, or only the error (a failed thread keeps its frames).
    bool failed = status != 0;
    int n = failed ? 1 : lua_gettop(co);
    int first = lua_gettop(co) - n + 1;
    lua_pushthread(co);
    lua_xmove(co, L, 1);
    for (int i = 0; i < n; ++i) {
        lua_pushvalue(co, first + i);
        lua_xmove(co, L, 1);
    }
    bool ok = runFinalizers(L, -n - 1, failed, n);
    if (ok) {
        lua_pop(L, n + 1);
        return status;
    }
    // The failing finalizer's error becomes the resume's.
    lua_settop(co, 0);
    lua_xmove(L, co, 1);
    lua_pop(L, n + 1);
    return LUA_ERRRUN;
}

} // namespace qor::luau
