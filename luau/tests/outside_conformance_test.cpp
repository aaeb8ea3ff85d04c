// Runs a folder of outside conformance scripts (the language's own suite,
// kept out of the tree) on two runners. Both run a script as the language's
// own runner does: a sandboxed state with a silent print, a host
// collectgarbage and the globals as _G; each script is compiled, loaded,
// run, and must return "OK". The project's runner gives every script each
// host function it has (hostresume, makelud, setblockallocations,
// is_native_if_supported, cxxthrow, int64, the natives that yield and are
// continued, on the runtime's continuations), the vector script a metatable
// for vectors and the coverage script getcoverage, and resumes a script
// whenever it yields. The plain runner gives each script only what the
// language's own test runner gives it (its test case's set-up), stops a
// script that yields without a handler there, and makes the checks that
// runner makes at a yield. The folder comes from QOR_LUAU_CONFORMANCE_DIR at
// run time, else from the one the build names (QOR_LUAU_OUTSIDE_CONFORMANCE_DIR,
// the suite of the language's release 0.735 kept beside the checkout);
// without either the tests are skipped. QOR_LUAU_CONFORMANCE_MIN and
// QOR_LUAU_CONFORMANCE_PLAIN_MIN, when set, are the numbers of scripts that
// must pass on each. Prints one line per script: pass (and the host
// function of the project's runner it needs, if any), or the first error
// and the gap named for it.
#include "luau/runtime.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// While the runner's setblockallocations(true) holds, every request for
// more memory fails (shrinking and freeing still work). With the limit set,
// as the language's runner sets it for some scripts, every block over 8 MB
// is refused.
bool g_blockAllocations = false;
bool g_limitBlocks = false;
constexpr std::size_t kBlockLimit = 8u * 1024 * 1024;

void* plainAlloc(void*, void* ptr, std::size_t osize, std::size_t nsize) {
    if (nsize == 0) {
        std::free(ptr);
        return nullptr;
    }
    if (g_blockAllocations && (ptr == nullptr || nsize > osize))
        return nullptr;
    if (g_limitBlocks && nsize > kBlockLimit)
        return nullptr;
    return std::realloc(ptr, nsize);
}

int setBlockAllocations(lua_State* L) {
    g_blockAllocations = lua_toboolean(L, 1) != 0;
    return 0;
}

int silentPrint(lua_State*) {
    return 0;
}

// The runner's collectgarbage: a full collection, a step, stopping and
// restarting the collector, or the count in KB.
int hostCollectgarbage(lua_State* L) {
    const char* option = luaL_optstring(L, 1, "collect");
    if (std::strcmp(option, "count") == 0) {
        lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0);
        return 1;
    }
    if (std::strcmp(option, "collect") == 0) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        return 0;
    }
    if (std::strcmp(option, "stop") == 0 || std::strcmp(option, "restart") == 0) {
        lua_gc(L, option[0] == 's' ? LUA_GCSTOP : LUA_GCRESTART, 0);
        return 0;
    }
    if (std::strcmp(option, "step") == 0) {
        lua_pushboolean(L, lua_gc(L, LUA_GCSTEP, static_cast<int>(luaL_optinteger(L, 2, 0))));
        return 1;
    }
    return luaL_error(L, "collectgarbage: unknown option '%s'", option);
}

// The runner's hostresume(co, ...): resumes co from the host, as an
// embedder does, and gives true and the results, or false and the error.
int hostResume(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTHREAD);
    lua_State* co = lua_tothread(L, 1);
    int nargs = lua_gettop(L) - 1;
    lua_xmove(L, co, nargs);
    int status = qor::luau::resumeThread(L, co, nargs);
    int n = lua_gettop(co);
    lua_pushboolean(L, status == 0 || status == LUA_YIELD);
    if (status > LUA_YIELD)
        n = 1;
    lua_xmove(co, L, n);
    return n + 1;
}

// The runner's makelud(n): a light userdata holding n as its address, or
// the address of a string's bytes.
int makeLightUserdata(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING)
        lua_pushlightuserdata(L, const_cast<char*>(lua_tostring(L, 1)));
    else
        lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<std::intptr_t>(luaL_checknumber(L, 1))));
    return 1;
}

// The runner's is_native_if_supported(): true unless native code generation
// is on and the caller is not native; this runtime generates no native code.
int isNativeIfSupported(lua_State* L) {
    lua_pushboolean(L, 1);
    return 1;
}

// The runner's is_native(): whether the caller runs as native code; here
// never.
int isNative(lua_State* L) {
    lua_pushboolean(L, 0);
    return 1;
}

// The runner's cxxthrow(): an error "oops" raised from a native, as the
// language's own runner raises it where errors are not C++ exceptions.
int cxxThrow(lua_State* L) {
    return luaL_error(L, "oops");
}

// The runner's natives that yield and are continued, on the runtime's
// continuations (lua_pushcclosurek with a continuation, lua_yield and
// luaL_callyieldable).

// singleYield(): yields 2; continued, returns 4.
int singleYield(lua_State* L) {
    lua_pushnumber(L, 2);
    return qor::luau::lua_yield(L, 1);
}
int singleYieldContinued(lua_State* L, int) {
    lua_pushnumber(L, 4);
    return 1;
}

// multipleYields(base): yields base+1, base+2, base+3, then returns base+4;
// slot 2 keeps the step across the yields.
int multipleYields(lua_State* L) {
    lua_settop(L, 1);
    lua_pushnumber(L, 1);
    lua_pushnumber(L, luaL_checknumber(L, 1) + 1);
    return qor::luau::lua_yield(L, 1);
}
int multipleYieldsContinued(lua_State* L, int) {
    double base = luaL_checknumber(L, 1);
    double step = luaL_checknumber(L, 2) + 1;
    lua_pushnumber(L, step);
    lua_replace(L, 2);
    lua_pushnumber(L, base + step);
    return step < 4 ? qor::luau::lua_yield(L, 1) : 1;
}

// The nested natives of multipleYieldsWithNestedCall, with upvalue 1 a
// number: one yields it + 100 and, continued, returns it + 110; the other
// returns it + 105.
int nestedYielding(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, lua_upvalueindex(1)) + 100);
    return qor::luau::lua_yield(L, 1);
}
int nestedYieldingContinued(lua_State* L, int) {
    lua_pushnumber(L, lua_tonumber(L, lua_upvalueindex(1)) + 110);
    return 1;
}
int nestedReturning(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, lua_upvalueindex(1)) + 105);
    return 1;
}

// multipleYieldsWithNestedCall(x, nestedShouldYield): calls a nested native
// that may yield, yields its result, then yields x + 200 and returns x + 210;
// slot 3 keeps the step.
int multipleYieldsWithNestedCall(lua_State* L) {
    lua_settop(L, 2);
    bool nestedYields = lua_toboolean(L, 2) != 0;
    lua_pushnumber(L, 0);
    lua_pushnumber(L, 5);
    if (nestedYields)
        qor::luau::lua_pushcclosurek(L, nestedYielding, nullptr, 1, nestedYieldingContinued);
    else
        lua_pushcclosure(L, nestedReturning, 1);
    return qor::luau::luaL_callyieldable(L, 0, 1);
}
int multipleYieldsWithNestedCallContinued(lua_State* L, int) {
    double x = luaL_checknumber(L, 1);
    double step = luaL_checknumber(L, 3);
    lua_pushnumber(L, step + 1);
    lua_replace(L, 3);
    if (step == 0)
        return qor::luau::lua_yield(L, lua_gettop(L) - 3);
    lua_pushnumber(L, x + (step == 1 ? 200 : 210));
    return step == 1 ? qor::luau::lua_yield(L, 1) : 1;
}

// passthroughCall(f, a, b) and its variants call f(a, b) yieldably and
// return its result; each checks the stack its continuation gets.
int passthroughCall(lua_State* L) {
    luaL_checkstack(L, 3, "passthrough");
    for (int i = 1; i <= 3; ++i)
        lua_pushvalue(L, i);
    return qor::luau::luaL_callyieldable(L, 2, 1);
}
int passthroughCallContinued(lua_State* L, int) {
    if (lua_gettop(L) != 4)
        return luaL_error(L, "passthroughCall: %d values after the call", lua_gettop(L));
    return 1;
}
int passthroughCallMoreResults(lua_State* L) {
    luaL_checkstack(L, 3, "passthrough");
    for (int i = 1; i <= 3; ++i)
        lua_pushvalue(L, i);
    return qor::luau::luaL_callyieldable(L, 2, 10);
}
int passthroughCallMoreResultsContinued(lua_State* L, int) {
    if (lua_gettop(L) != 13)
        return luaL_error(L, "passthroughCallMoreResults: %d values after the call", lua_gettop(L));
    lua_pop(L, 9);
    return 1;
}
int passthroughCallArgReuse(lua_State* L) {
    return qor::luau::luaL_callyieldable(L, 2, 1);
}
int passthroughCallArgReuseContinued(lua_State* L, int) {
    if (lua_gettop(L) != 1)
        return luaL_error(L, "passthroughCallArgReuse: %d values after the call", lua_gettop(L));
    return 1;
}
int passthroughCallVaradic(lua_State* L) {
    luaL_checkany(L, 1);
    return qor::luau::luaL_callyieldable(L, lua_gettop(L) - 1, LUA_MULTRET);
}
int passthroughCallVaradicContinued(lua_State* L, int) {
    return lua_gettop(L);
}
int passthroughCallWithState(lua_State* L) {
    luaL_checkany(L, 1);
    int args = lua_gettop(L) - 1;
    lua_pushnumber(L, 42);
    lua_insert(L, 1);
    return qor::luau::luaL_callyieldable(L, args, LUA_MULTRET);
}
int passthroughCallWithStateContinued(lua_State* L, int) {
    if (lua_tonumber(L, 1) != 42)
        return luaL_error(L, "passthroughCallWithState: its state is gone");
    return lua_gettop(L) - 1;
}

// cYieldingIterator(max, index): ends the loop at max; else yields index+1
// and, continued, gives index+1 as key and value.
int cYieldingIterator(lua_State* L) {
    if (luaL_checknumber(L, 2) >= luaL_checknumber(L, 1))
        return 0;
    lua_pushnumber(L, lua_tonumber(L, 2) + 1);
    return qor::luau::lua_yield(L, 1);
}
int cYieldingIteratorContinued(lua_State* L, int) {
    double next = luaL_checknumber(L, 2) + 1;
    lua_pushnumber(L, next);
    lua_pushnumber(L, next);
    return 2;
}

// pcallThenCall(f, g) and pcallThenPcall(f, g): call f protected, then g
// (protected in the second), each yieldably, and return the product of their
// results, an error counting as -1. Slot 3 keeps f's result once it has one.
int pcallThenCall(lua_State* L) {
    lua_settop(L, 2);
    lua_pushnil(L);
    lua_pushvalue(L, 1);
    return qor::luau::luaL_pcallyieldable(L, 0, 1);
}
template <bool kSecondProtected>
int pcallThenCallContinued(lua_State* L, int status) {
    double result = status == 0 ? lua_tonumber(L, -1) : -1;
    if (lua_isnil(L, 3)) {
        lua_settop(L, 2);
        lua_pushnumber(L, result);
        lua_pushvalue(L, 2);
        return kSecondProtected ? qor::luau::luaL_pcallyieldable(L, 0, 1) : qor::luau::luaL_callyieldable(L, 0, 1);
    }
    lua_pushnumber(L, lua_tonumber(L, 3) * result);
    return 1;
}

void registerContinuedNatives(lua_State* L) {
    struct Native {
        const char* name;
        lua_CFunction fn;
        qor::luau::lua_Continuation cont;
    };
    const Native natives[] = {
        {"singleYield", singleYield, singleYieldContinued},
        {"multipleYields", multipleYields, multipleYieldsContinued},
        {"multipleYieldsWithNestedCall", multipleYieldsWithNestedCall, multipleYieldsWithNestedCallContinued},
        {"passthroughCall", passthroughCall, passthroughCallContinued},
        {"passthroughCallMoreResults", passthroughCallMoreResults, passthroughCallMoreResultsContinued},
        {"passthroughCallArgReuse", passthroughCallArgReuse, passthroughCallArgReuseContinued},
        {"passthroughCallVaradic", passthroughCallVaradic, passthroughCallVaradicContinued},
        {"passthroughCallWithState", passthroughCallWithState, passthroughCallWithStateContinued},
        {"cYieldingIterator", cYieldingIterator, cYieldingIteratorContinued},
        {"pcallThenCall", pcallThenCall, pcallThenCallContinued<false>},
        {"pcallThenPcall", pcallThenCall, pcallThenCallContinued<true>},
    };
    for (const Native& native : natives) {
        qor::luau::lua_pushcclosurek(L, native.fn, native.name, 0, native.cont);
        lua_setglobal(L, native.name);
    }
}

// The runner's metatable for vectors (for the vector script only): the
// members Magnitude and Unit, and the methods Dot and Cross, whose argument
// errors name no function. This runtime has no __namecall, so the methods
// come through __index.
int vectorDot(lua_State* L) {
    const float* a = qor::luau::luaL_checkvector(L, 1);
    const float* b = qor::luau::luaL_checkvector(L, 2);
    lua_pushnumber(L, a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    return 1;
}

int vectorCross(lua_State* L) {
    const float* a = qor::luau::luaL_checkvector(L, 1);
    const float* b = qor::luau::luaL_checkvector(L, 2);
    qor::luau::lua_pushvector(L, a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
    return 1;
}

int vectorIndex(lua_State* L) {
    const float* v = qor::luau::luaL_checkvector(L, 1);
    const char* name = luaL_checkstring(L, 2);
    float magnitude = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (std::strcmp(name, "Magnitude") == 0) {
        lua_pushnumber(L, magnitude);
        return 1;
    }
    if (std::strcmp(name, "Unit") == 0) {
        qor::luau::lua_pushvector(L, v[0] / magnitude, v[1] / magnitude, v[2] / magnitude);
        return 1;
    }
    if (std::strcmp(name, "Dot") == 0 || std::strcmp(name, "Cross") == 0) {
        lua_pushcfunction(L, name[0] == 'D' ? vectorDot : vectorCross);
        return 1;
    }
    return qor::luau::luaL_error(L, "%s is not a valid member of vector", name);
}

void setupVectorHelpers(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, vectorIndex);
    lua_setfield(L, -2, "__index");
    qor::luau::setVectorMetatable(L);
}

// The runner's getcoverage(f), for the coverage script: one table for f and
// one for each function nested in it (depth first), each with the function's
// name, the line it is defined at, how deep it is nested in f and, for every
// line that holds code, the times it ran. Lines are counted by a line hook
// set for that script alone; the code lines come from the bytecode's line
// information (jit.util), less the final return that the compiler adds at a
// function's last line.
std::map<std::string, std::map<int, int>> g_lineHits;
// The bytecode operations the line counts treat apart.
constexpr int kOpUclo = 50;
constexpr int kOpFnew = 51;
constexpr int kOpRet0 = 75;
lua_Hook g_passedHook = nullptr;

std::string functionKey(const char* source, int linedefined) {
    return std::string(source ? source : "?") + ':' + std::to_string(linedefined);
}

void coverageHook(lua_State* L, lua_Debug* ar) {
    if (ar->event != LUA_HOOKLINE) {
        if (g_passedHook)
            g_passedHook(L, ar);
        return;
    }
    if (lua_getinfo(L, "S", ar) && ar->linedefined > 0)
        ++g_lineHits[functionKey(ar->source, ar->linedefined)][ar->currentline];
}

void startCoverage(lua_State* L) {
    g_lineHits.clear();
    g_passedHook = lua_gethook(L);
    lua_sethook(L, coverageHook, LUA_MASKLINE | (g_passedHook ? LUA_MASKCOUNT : 0), lua_gethookcount(L));
}

// Pushes field name of jit.util, kept in the registry's loaded packages.
void pushJitUtil(lua_State* L, const char* name) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "jit.util");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, -1, "package");
        lua_getfield(L, -1, "preload");
        lua_getfield(L, -1, "jit.util");
        lua_call(L, 0, 1);
        lua_replace(L, -3);
        lua_pop(L, 1);
    }
    lua_getfield(L, -1, name);
    lua_replace(L, -3);
    lua_pop(L, 1);
}

// jit.util.funcinfo(f [, pc]) field, as an integer (0 when absent).
int funcInfoField(lua_State* L, int fn, int pc, const char* field) {
    pushJitUtil(L, "funcinfo");
    lua_pushvalue(L, fn);
    int nargs = 1;
    if (pc >= 0) {
        lua_pushinteger(L, pc);
        nargs = 2;
    }
    lua_call(L, nargs, 1);
    lua_getfield(L, -1, field);
    int value = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 2);
    return value;
}

void pushFunctionName(lua_State* L, const char* source, int linedefined) {
    lua_getfield(L, LUA_REGISTRYINDEX, "qor.luau.functionnames");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, source);
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, linedefined);
            if (lua_isstring(L, -1)) {
                lua_replace(L, -3);
                lua_pop(L, 1);
                return;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushnil(L);
}

// Appends the coverage of the function or prototype at fn, then of the
// functions nested in it, to the list at out; depth is how deep fn is nested
// in the function getcoverage was given.
void addCoverage(lua_State* L, int fn, int out, int depth) {
    int bytecodes = funcInfoField(L, fn, -1, "bytecodes");
    int linedefined = funcInfoField(L, fn, -1, "linedefined");
    int lastline = funcInfoField(L, fn, -1, "lastlinedefined");
    pushJitUtil(L, "funcinfo");
    lua_pushvalue(L, fn);
    lua_call(L, 1, 1);
    lua_getfield(L, -1, "source");
    std::string source = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_getfield(L, -2, "gcconsts");
    int gcconsts = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 3);

    // Each instruction's line, and the line the language counts it at: a
    // function made where its body ends is counted where it starts.
    struct CodeLine {
        int line;
        int counted;
    };
    std::vector<CodeLine> lines;
    std::vector<int> ops;
    for (int pc = 1; pc < bytecodes; ++pc) {
        pushJitUtil(L, "funcbc");
        lua_pushvalue(L, fn);
        lua_pushinteger(L, pc);
        lua_call(L, 2, 1);
        auto ins = static_cast<std::uint32_t>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        int line = funcInfoField(L, fn, pc, "currentline");
        int counted = line;
        if (static_cast<int>(ins & 0xff) == kOpFnew) {
            pushJitUtil(L, "funck");
            lua_pushvalue(L, fn);
            lua_pushinteger(L, -static_cast<int>(ins >> 16) - 1);
            lua_call(L, 2, 1);
            counted = funcInfoField(L, lua_gettop(L), -1, "linedefined");
            lua_pop(L, 1);
        }
        lines.push_back({line, counted});
        ops.push_back(static_cast<int>(ins & 0xff));
    }
    // The closing return the compiler adds on the last line counts for no line.
    std::size_t end = lines.size();
    if (end > 0 && ops[end - 1] == kOpRet0 && lines[end - 1].line == lastline) {
        --end;
        if (end > 0 && ops[end - 1] == kOpUclo && lines[end - 1].line == lastline)
            --end;
    }
    const auto& hits = g_lineHits[functionKey(source.c_str(), linedefined)];
    lua_newtable(L);
    pushFunctionName(L, source.c_str(), linedefined);
    lua_setfield(L, -2, "name");
    lua_pushinteger(L, linedefined);
    lua_setfield(L, -2, "linedefined");
    lua_pushinteger(L, depth);
    lua_setfield(L, -2, "depth");
    for (std::size_t i = 0; i < end; ++i) {
        auto hit = hits.find(lines[i].line);
        lua_rawgeti(L, -1, lines[i].counted);
        int before = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        lua_pushinteger(L, std::max(before, hit == hits.end() ? 0 : hit->second));
        lua_rawseti(L, -2, lines[i].counted);
    }
    lua_rawseti(L, out, static_cast<int>(lua_objlen(L, out)) + 1);

    for (int k = 1; k <= gcconsts; ++k) {
        pushJitUtil(L, "funck");
        lua_pushvalue(L, fn);
        lua_pushinteger(L, -k);
        lua_call(L, 2, 1);
        if (std::strcmp(luaL_typename(L, -1), "proto") == 0)
            addCoverage(L, lua_gettop(L), out, depth + 1);
        lua_pop(L, 1);
    }
}

int getCoverage(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_newtable(L);
    addCoverage(L, 1, lua_gettop(L), 0);
    return 1;
}

// The runner's int64(n), for the userdata script: a userdata holding a 64-bit
// integer, with equality, order, arithmetic (with an int64 or a number on
// either side; / truncates, // floors), tostring and a member "value" that
// reads and writes it.
constexpr const char* kInt64Type = "int64";

std::int64_t* pushInt64(lua_State* L, std::int64_t value) {
    auto* cell = static_cast<std::int64_t*>(lua_newuserdata(L, sizeof(std::int64_t)));
    *cell = value;
    luaL_getmetatable(L, kInt64Type);
    lua_setmetatable(L, -2);
    return cell;
}

std::int64_t toInt64(lua_State* L, int idx) {
    if (auto* cell = static_cast<std::int64_t*>(luaL_testudata(L, idx, kInt64Type)))
        return *cell;
    return static_cast<std::int64_t>(luaL_checknumber(L, idx));
}

int newInt64(lua_State* L) {
    pushInt64(L, static_cast<std::int64_t>(luaL_checknumber(L, 1)));
    return 1;
}

template <typename Op>
int int64Binary(lua_State* L) {
    std::int64_t a = toInt64(L, 1);
    std::int64_t b = toInt64(L, 2);
    Op op;
    if constexpr (std::is_same_v<decltype(op(a, b)), bool>)
        lua_pushboolean(L, op(a, b));
    else
        pushInt64(L, op(a, b));
    return 1;
}

struct Int64Div {
    std::int64_t operator()(std::int64_t a, std::int64_t b) const { return b == 0 ? 0 : a / b; }
};
struct Int64FloorDiv {
    std::int64_t operator()(std::int64_t a, std::int64_t b) const {
        if (b == 0)
            return 0;
        std::int64_t q = a / b;
        return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
    }
};
struct Int64Mod {
    std::int64_t operator()(std::int64_t a, std::int64_t b) const { return b == 0 ? 0 : a % b; }
};
struct Int64Pow {
    std::int64_t operator()(std::int64_t a, std::int64_t b) const {
        std::int64_t r = 1;
        for (std::int64_t i = 0; i < b; ++i)
            r *= a;
        return r;
    }
};

int int64Unm(lua_State* L) {
    pushInt64(L, -toInt64(L, 1));
    return 1;
}

int int64ToString(lua_State* L) {
    std::string text = std::to_string(toInt64(L, 1));
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int int64Index(lua_State* L) {
    auto* cell = static_cast<std::int64_t*>(luaL_checkudata(L, 1, kInt64Type));
    if (std::strcmp(luaL_checkstring(L, 2), "value") != 0)
        return qor::luau::luaL_error(L, "unknown field %s", lua_tostring(L, 2));
    lua_pushnumber(L, static_cast<double>(*cell));
    return 1;
}

int int64NewIndex(lua_State* L) {
    auto* cell = static_cast<std::int64_t*>(luaL_checkudata(L, 1, kInt64Type));
    if (std::strcmp(luaL_checkstring(L, 2), "value") != 0)
        return qor::luau::luaL_error(L, "unknown field %s", lua_tostring(L, 2));
    *cell = static_cast<std::int64_t>(luaL_checknumber(L, 3));
    return 0;
}

void setupInt64(lua_State* L) {
    const luaL_Reg methods[] = {
        {"__eq", int64Binary<std::equal_to<std::int64_t>>},
        {"__lt", int64Binary<std::less<std::int64_t>>},
        {"__le", int64Binary<std::less_equal<std::int64_t>>},
        {"__add", int64Binary<std::plus<std::int64_t>>},
        {"__sub", int64Binary<std::minus<std::int64_t>>},
        {"__mul", int64Binary<std::multiplies<std::int64_t>>},
        {"__div", int64Binary<Int64Div>},
        {"__idiv", int64Binary<Int64FloorDiv>},
        {"__mod", int64Binary<Int64Mod>},
        {"__pow", int64Binary<Int64Pow>},
        {"__unm", int64Unm},
        {"__tostring", int64ToString},
        {"__index", int64Index},
        {"__newindex", int64NewIndex},
        {nullptr, nullptr},
    };
    luaL_newmetatable(L, kInt64Type);
    for (const luaL_Reg* m = methods; m->name; ++m) {
        lua_pushcfunction(L, m->func);
        lua_setfield(L, -2, m->name);
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, newInt64);
    lua_setglobal(L, "int64");
}

using Clock = std::chrono::steady_clock;
Clock::time_point g_deadline;

void stopLongScripts(lua_State* L, int) {
    if (Clock::now() > g_deadline)
        qor::luau::luaL_error(L, "the script ran past the runner's time limit");
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a host gives a script beyond the runtime's own libraries and what
// every runner gives (a silent print and the host's collectgarbage).
enum Gift : unsigned {
    kMakeLud = 1u << 0,
    kBlockAllocations = 1u << 1,
    kCxxThrow = 1u << 2,
    kHostResume = 1u << 3,
    kContinuedNatives = 1u << 4,
    kYieldingIterator = 1u << 5,
    kNativeHelpers = 1u << 6,
    kVectorMetatable = 1u << 7,
    kCoverage = 1u << 8,
    kResumeAfterYield = 1u << 9,
    kUpvalueCheckAtYield = 1u << 10,
    kLimitedBlocks = 1u << 11,
    kInt64 = 1u << 12,
};

// The project's runner: each of its host functions to every script, the
// vector metatable and getcoverage to their scripts, and a script resumed
// whenever it yields.
unsigned projectGifts(const std::string& name) {
    unsigned gifts = kMakeLud | kBlockAllocations | kCxxThrow | kHostResume | kContinuedNatives | kYieldingIterator |
                     kNativeHelpers | kResumeAfterYield | kInt64;
    if (name == "vector.luau")
        gifts |= kVectorMetatable;
    if (name == "coverage.luau")
        gifts |= kCoverage;
    return gifts;
}

// The plain runner: what the language's own test runner gives each script
// through its test case's set-up, and nothing more; a script it gives no
// yield handler stops at a yield of its main chunk. The host types of the
// last three (vec2, vertex) are not given here.
struct PlainSetup {
    const char* script;
    unsigned gifts;
};
constexpr PlainSetup kPlainSetups[] = {
    {"apicalls.luau", kLimitedBlocks},
    {"buffers.luau", kNativeHelpers},
    {"coroutinehost.luau", kHostResume},
    {"coverage.luau", kCoverage},
    {"cyield.luau", kContinuedNatives},
    {"debugger.luau", kResumeAfterYield},
    {"gc.luau", kBlockAllocations},
    {"integers.luau", kNativeHelpers},
    {"iter.luau", kNativeHelpers | kYieldingIterator},
    {"native.luau", kNativeHelpers},
    {"native_types.luau", kNativeHelpers | kVectorMetatable},
    {"ndebug_upvalues.luau", kResumeAfterYield | kUpvalueCheckAtYield},
    {"pcall.luau", kCxxThrow | kLimitedBlocks},
    {"tables.luau", kMakeLud | kLimitedBlocks},
    {"tmerror.luau", kResumeAfterYield},
    {"userdata.luau", kInt64},
    {"vector.luau", kVectorMetatable | kNativeHelpers},
    {"vector_library.luau", kNativeHelpers},
    {"native_userdata.luau", kVectorMetatable},
    {"promotion.luau", kVectorMetatable},
    {"udata_direct.luau", kVectorMetatable},
};

unsigned plainGifts(const std::string& name) {
    for (const PlainSetup& setup : kPlainSetups)
        if (name == setup.script)
            return setup.gifts;
    return 0;
}

void setGlobalFunction(lua_State* L, const char* name, lua_CFunction fn) {
    lua_pushcfunction(L, fn);
    lua_setglobal(L, name);
}

// The language's runner at the yield of the script that is compiled without
// debug information: the yielding function's first upvalue has no name and
// holds 5. Empty when it holds, else what was found.
std::string checkUpvalueAtYield(lua_State* T) {
    lua_Debug ar;
    for (int level = 0; lua_getstack(T, level, &ar); ++level) {
        lua_getinfo(T, "f", &ar);
        if (lua_iscfunction(T, -1)) {
            lua_pop(T, 1);
            continue;
        }
        const char* name = lua_getupvalue(T, -1, 1);
        std::string found = name ? std::string("upvalue 1 named '") + name + "' holding " + luaL_typename(T, -1)
                                 : std::string("no upvalue 1");
        bool holds = name && name[0] == '\0' && lua_tonumber(T, -1) == 5;
        lua_pop(T, name ? 2 : 1);
        return holds ? std::string() : "at the yield, " + found + " (the runner expects a nameless upvalue holding 5)";
    }
    return "at the yield, no function of the script on the stack";
}

// Empty on success, else the first error.
std::string runScript(const std::string& name, const std::string& source, unsigned gifts) {
    g_limitBlocks = (gifts & kLimitedBlocks) != 0;
    lua_State* L = qor::luau::lua_newstate(plainAlloc, nullptr);
    qor::luau::luaL_openlibs(L);
    setGlobalFunction(L, "print", silentPrint);
    setGlobalFunction(L, "collectgarbage", hostCollectgarbage);
    if (gifts & kHostResume)
        setGlobalFunction(L, "hostresume", hostResume);
    if (gifts & kMakeLud)
        setGlobalFunction(L, "makelud", makeLightUserdata);
    if (gifts & kNativeHelpers) {
        setGlobalFunction(L, "is_native_if_supported", isNativeIfSupported);
        setGlobalFunction(L, "is_native", isNative);
    }
    if (gifts & kBlockAllocations)
        setGlobalFunction(L, "setblockallocations", setBlockAllocations);
    if (gifts & kCxxThrow)
        setGlobalFunction(L, "cxxthrow", cxxThrow);
    if (gifts & kContinuedNatives)
        registerContinuedNatives(L);
    else if (gifts & kYieldingIterator) {
        qor::luau::lua_pushcclosurek(L, cYieldingIterator, "cYieldingIterator", 0, cYieldingIteratorContinued);
        lua_setglobal(L, "cYieldingIterator");
    }
    if (gifts & kVectorMetatable)
        setupVectorHelpers(L);
    if (gifts & kInt64)
        setupInt64(L);
    if (gifts & kCoverage) {
        setGlobalFunction(L, "getcoverage", getCoverage);
        startCoverage(L);
    }
    qor::luau::luaL_sandbox(L);
    // The script runs on a thread of its own, with globals of its own.
    lua_State* T = qor::luau::newScriptThread(L);
    qor::luau::luaL_sandboxthread(T);
    lua_pushvalue(T, LUA_GLOBALSINDEX);
    lua_setfield(T, LUA_GLOBALSINDEX, "_G");
    qor::luau::lua_callbacks(L)->interrupt = stopLongScripts;
    g_deadline = Clock::now() + std::chrono::seconds(20);

    std::size_t size = 0;
    char* chunk = qor::luau::luau_compile(source.data(), source.size(), nullptr, &size);
    int status = qor::luau::luau_load(T, ("=" + name).c_str(), chunk, size, 0);
    std::free(chunk);
    std::string result;
    if (status == 0) {
        qor::luau::resetProtectedDepth(T);
        status = lua_resume(T, 0);
        while (status == LUA_YIELD && (gifts & kResumeAfterYield) && result.empty()) {
            if (gifts & kUpvalueCheckAtYield)
                result = checkUpvalueAtYield(T);
            lua_settop(T, 0);
            status = lua_resume(T, 0);
        }
    }
    if (!result.empty()) {
        // The runner's own check at a yield failed.
    } else if (status == LUA_YIELD)
        result = "thread yielded unexpectedly";
    else if (status != 0)
        result =
            lua_isstring(T, -1) ? lua_tostring(T, -1) : std::string("(error object is a ") + luaL_typename(T, -1) + ")";
    else if (!lua_isstring(T, -1) || std::string(lua_tostring(T, -1)) != "OK")
        result = std::string("returned ") + (lua_isstring(T, -1) ? lua_tostring(T, -1) : luaL_typename(T, -1));
    g_blockAllocations = false;
    g_limitBlocks = false;
    qor::luau::lua_close(L);
    return result;
}

// Scripts that stop before their end on either runner, each with the one
// feature of the language's VM or test host that its first failing check
// needs and that this runtime does not have. Every other script must run to
// its end, and a listed one that does is reported, so that the list stays
// true.
struct KnownGap {
    const char* script;
    const char* needs;
};
constexpr KnownGap kKnownGaps[] = {
    {"basic.luau",
     "the language's own hash-part iteration order (pairs over {1, 2, 3, a=5, b=6, c=7} visits a, c, b there: its "
     "string hash and node placement; LuaJIT's visit a, b, c)"},
    {"classes.luau", "the class declaration syntax"},
    {"debugger.luau", "the test host's breakpoint() and the VM's debugger hooks: breakpoints and single stepping"},
    {"integers.luau", "the integer value type"},
    {"integers_regspill.luau", "the integer value type"},
    {"native.luau", "native code generation"},
    {"native_integer_spills.luau", "the integer value type"},
    {"native_types.luau", "native code generation"},
    {"native_userdata.luau", "native code generation"},
    {"pcall.luau",
     "the positions the language's VM gives when xpcall's handler is a native (debug.traceback): the "
     "error at the enclosing call's line, the outer frame at the error's line; later the host's "
     "resumeerror, the 20000-frame limit and an allocator refusing blocks over 8 MB"},
    {"tables.luau",
     "the language's own hash-part iteration order (a constructor with the constant keys foo, bar, thing is "
     "visited thing, bar, foo there)"},
    {"types.luau", "run-time type information of the builtins (the host's RTTI table)"},
    {"udata_direct.luau", "the test host's tagged userdata types (vec2 and vertex, with direct member access)"},
};

// Scripts that run to their end on the project's runner and stop on the
// plain one, each with what the project's runner gives them that the
// language's own runner does not, or the check of the language's runner
// that this runtime fails.
constexpr KnownGap kPlainGaps[] = {
    {"ndebug_upvalues.luau",
     "upvalues without names: the language's runner compiles this script without debug information and, at "
     "its yield, reads the first upvalue through the debug interface expecting no name; this runtime's chunks "
     "always keep their upvalue names (LuaJIT keeps them with the line information)"},
};

// Scripts that run to their end only on a host function beyond the
// runtime's own libraries, and the one each needs: a runner that gives a
// script less stops it there.
constexpr KnownGap kHostNeeds[] = {
    {"coroutine.luau", "collectgarbage's full collection (the runtime's own answers only \"count\")"},
    {"coverage.luau", "getcoverage"},
    {"cyield.luau", "natives that yield and are continued (singleYield, passthroughCall, pcallThenCall and the rest)"},
    {"events.luau", "collectgarbage's full collection"},
    {"gc.luau", "setblockallocations and collectgarbage's step, stop and restart (else \"not enough memory\")"},
    {"iter.luau", "cYieldingIterator and is_native_if_supported"},
    {"ndebug_upvalues.luau", "resuming of the script's thread after its top-level yield"},
    {"sort.luau", "collectgarbage's full collection"},
    {"userdata.luau", "int64"},
    {"vector.luau", "vector metatable (Magnitude, Unit, Dot, Cross)"},
};

template <std::size_t N>
const char* lookUp(const KnownGap (&list)[N], const std::string& script) {
    for (const KnownGap& gap : list)
        if (script == gap.script)
            return gap.needs;
    return nullptr;
}

// Runs every script of the folder on one runner and checks each against the
// gaps named for it; the number that ran to their end, when
// minimumVariable names a number, must reach it.
void runFolder(bool plain, const char* minimumVariable) {
    const char* dir = std::getenv("QOR_LUAU_CONFORMANCE_DIR");
#ifdef QOR_LUAU_OUTSIDE_CONFORMANCE_DIR
    if (!dir)
        dir = QOR_LUAU_OUTSIDE_CONFORMANCE_DIR;
#endif
    if (!dir || !std::filesystem::is_directory(dir)) {
        GTEST_SKIP() << "QOR_LUAU_CONFORMANCE_DIR names no folder";
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".luau")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::printf("%s runner:\n", plain ? "plain" : "project's");
    int passed = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        std::string error = runScript(name, readFile(path), plain ? plainGifts(name) : projectGifts(name));
        const char* needs = lookUp(kKnownGaps, name);
        if (!needs && plain)
            needs = lookUp(kPlainGaps, name);
        passed += error.empty() ? 1 : 0;
        if (error.empty()) {
            const char* host = plain ? nullptr : lookUp(kHostNeeds, name);
            std::printf("%-32s pass%s%s%s\n", name.c_str(), host ? " (needs the runner's " : "", host ? host : "",
                        host ? ")" : "");
            EXPECT_EQ(needs, nullptr) << name << " now runs to its end: take it off the gaps";
        } else {
            std::printf("%-32s %s\n%-32s needs: %s\n", name.c_str(), error.substr(0, 1200).c_str(), "",
                        needs ? needs : "(not a known gap)");
            EXPECT_NE(needs, nullptr) << name << " stops before its end: " << error;
        }
    }
    std::printf("%d of %zu scripts run to their end on the %s runner\n", passed, files.size(),
                plain ? "plain" : "project's");
    if (const char* min = std::getenv(minimumVariable)) {
        EXPECT_GE(passed, std::atoi(min));
    }
}

TEST(LuauOutsideConformance, ScriptsRunToTheirEnd) {
    runFolder(false, "QOR_LUAU_CONFORMANCE_MIN");
}

// The same folder given only what the language's own test runner gives
// each script.
TEST(LuauOutsideConformance, ScriptsRunToTheirEndOnThePlainHost) {
    runFolder(true, "QOR_LUAU_CONFORMANCE_PLAIN_MIN");
}

// The two hosts on small scripts of their own, so the difference between
// them holds without the outside folder: a yield of the main chunk, and a
// host function the language's runner gives one script only.
TEST(LuauOutsideConformance, ThePlainHostGivesAScriptOnlyItsOwnSetUp) {
    const std::string yields = "coroutine.yield() return 'OK'";
    EXPECT_EQ(runScript("any.luau", yields, projectGifts("any.luau")), "");
    EXPECT_EQ(runScript("any.luau", yields, plainGifts("any.luau")), "thread yielded unexpectedly");
    EXPECT_EQ(runScript("tmerror.luau", yields, plainGifts("tmerror.luau")), "");

    const std::string usesMakelud = "assert(type(makelud(1)) == 'userdata') return 'OK'";
    EXPECT_EQ(runScript("tables.luau", usesMakelud, plainGifts("tables.luau")), "");
    EXPECT_EQ(runScript("any.luau", usesMakelud, projectGifts("any.luau")), "");
    EXPECT_NE(runScript("any.luau", usesMakelud, plainGifts("any.luau")), "");

    // int64 to the userdata script on both, to any script on the project's.
    const std::string usesInt64 =
        "local v = int64(-5) v.value += 1 "
        "assert(v // int64(2) == int64(-2) and tostring(v / 2) == '-2' and v < int64(0)) "
        "return 'OK'";
    EXPECT_EQ(runScript("userdata.luau", usesInt64, plainGifts("userdata.luau")), "");
    EXPECT_EQ(runScript("any.luau", usesInt64, projectGifts("any.luau")), "");
    EXPECT_NE(runScript("any.luau", usesInt64, plainGifts("any.luau")), "");

    // getcoverage names each function's line and depth.
    const std::string usesCoverage =
        "function f()\n local function g()\n end\n g()\nend\nf()\n"
        "local c = getcoverage(f)\n"
        "assert(#c == 2 and c[1].linedefined == 1 and c[1].depth == 0)\n"
        "assert(c[2].name == 'g' and c[2].linedefined == 2 and c[2].depth == 1)\n"
        "return 'OK'";
    EXPECT_EQ(runScript("coverage.luau", usesCoverage, plainGifts("coverage.luau")), "");

    // Every runner gives the host's collectgarbage and a loadstring.
    EXPECT_EQ(runScript("any.luau", "collectgarbage() return loadstring('return \"OK\"')()", 0), "");
    EXPECT_EQ(runScript("any.luau", "return 'no'", 0), "returned no");
}

} // namespace
