#include "luau/runtime.h"

#include "luau/compile.h"
#include "luau/libraries.h"
#include "luau/lowering_helpers.h"
#include "luau/script_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace qor::luau {

void pushWeakKeyedRegistryTable(lua_State* L, const char* key) {
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, key);
}

namespace {

// Lives beside each state (as its allocator's user data), so nothing here is
// shared between states.
struct RuntimeState {
    lua_Alloc alloc;
    void* ud;
    lua_Callbacks callbacks;
    int nativeDepth = 0;               // natives that called back into script code, nested
    int handlerDepth = 0;              // xpcall handlers running, nested
    int nativeLimit = kMaxNativeDepth; // the nesting allowed now (higher in a handler)
    int interruptsPassed = 1;          // what the running interrupt stands for
};

void* runtimeAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* rs = static_cast<RuntimeState*>(ud);
    return rs->alloc(rs->ud, ptr, osize, nsize);
}

RuntimeState* runtimeOf(lua_State* L) {
    void* ud = nullptr;
    lua_Alloc f = lua_getallocf(L, &ud);
    return f == runtimeAlloc ? static_cast<RuntimeState*>(ud) : nullptr;
}

// Runs the interrupt as standing for `passed` interrupts' worth of
// safepoints; back to one when it returns or raises.
void runInterrupt(lua_State* L, RuntimeState* rs, int passed) {
    struct Standing {
        RuntimeState* rs;
        ~Standing() { rs->interruptsPassed = 1; }
    } standing{rs};
    rs->interruptsPassed = passed;
    luaJIT_setuncatchable(L, 1);
    rs->callbacks.interrupt(L, -1);
    luaJIT_setuncatchable(L, 0);
}

void countHook(lua_State* L, lua_Debug*) {
    RuntimeState* rs = runtimeOf(L);
    if (rs && rs->callbacks.interrupt)
        runInterrupt(L, rs, std::max(1, lua_gethookcount(L) / kSafepointsPerInterrupt));
}

constexpr const char* kReadonlyKey = "qor.luau.readonly"; // proxy -> table holding the contents
constexpr const char* kReadonlyMessage = "attempt to modify a readonly table";

// Pushes the registry's weak map of read-only tables.
void pushReadonlyMap(lua_State* L) {
    pushWeakKeyedRegistryTable(L, kReadonlyKey);
}

bool isReadonly(lua_State* L, int idx) {
    if (!lua_istable(L, idx))
        return false;
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    pushReadonlyMap(L);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    bool readonly = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return readonly;
}

int readonlyNewindex(lua_State* L) {
    return ::luaL_error(L, "%s", kReadonlyMessage);
}

constexpr const char* kOwnMetatableKey = "qor.luau.ownmetatable"; // read-only table -> its own metatable

// Pushes the registry's weak map of read-only tables to the metatables they
// had when frozen.
void pushOwnMetatables(lua_State* L) {
    pushWeakKeyedRegistryTable(L, kOwnMetatableKey);
}

// Pushes the metatable that the read-only table at idx had of its own, or
// returns false (nothing pushed).
bool pushOwnMetatable(lua_State* L, int idx) {
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    pushOwnMetatables(L);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// A frozen table with a metatable of its own: present keys read from the
// contents (upvalue 1), missing ones through the own metatable's __index
// (upvalue 2).
int frozenIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    lua_getfield(L, lua_upvalueindex(2), "__index");
    if (lua_isnil(L, -1))
        return 1;
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    return 1;
}

// Writes to a frozen table fail, except that a missing key goes to the own
// metatable's __newindex when there is one.
int frozenNewindex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    lua_getfield(L, lua_upvalueindex(2), "__newindex");
    if (present || lua_isnil(L, -1))
        return ::luaL_error(L, "%s", kReadonlyMessage);
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_call(L, 3, 0);
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_settable(L, -3);
    return 0;
}

int readonlyLen(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(lua_objlen(L, lua_upvalueindex(1))));
    return 1;
}

int readonlyPairs(lua_State* L) {
    lua_getglobal(L, "next");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushnil(L);
    return 3;
}

int readonlyIpairs(lua_State* L) {
    lua_getglobal(L, "ipairs");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 1, 3);
    return 3;
}

// Plain tables (no metatable) cost one check.
bool pushContents(lua_State* L, int idx) {
    if (!lua_istable(L, idx) || !lua_getmetatable(L, idx))
        return false;
    lua_pop(L, 1);
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    pushReadonlyMap(L);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// Library functions that call back into script code nest on the machine
// stack (LuaJIT sets no limit there): each such call counts, and one nested
// too deep is refused with a script error instead of overflowing the stack.
// While an error handler runs, the calls open when the error was raised are
// still there: the handler gets a small allowance above the limit, and past
// it the error is one in error handling.
// The metamethods the VM calls (__index, __newindex, operators) nest the
// same way: the thread's open ones count with the natives, and the VM refuses
// one past the limit through nestLimitReached.
bool nativeDepthAllows(const RuntimeState& rs, lua_State* L) {
    return rs.nativeDepth + luaJIT_metacalls(L) < rs.nativeLimit;
}

void nestLimitReached(lua_State* L) {
    RuntimeState* rs = runtimeOf(L);
    if (rs && rs->handlerDepth > 0)
        ::luaL_error(L, "error in error handling");
    // The VM's call has no native frame: level 0 is the calling script.
    qor::luau::luaL_error(L, "%s", kNativeDepthMessage);
}

// A resume counts the resuming thread's open metamethod calls too: they stay
// open below the resumed thread's calls.
class NativeDepth {
public:
    explicit NativeDepth(lua_State* L, int weight = 1) : rs_(runtimeOf(L)), weight_(weight) {
        if (!rs_)
            return;
        if (!nativeDepthAllows(*rs_, L))
            raiseNativeDepth(L);
        rs_->nativeDepth += weight_;
    }
    ~NativeDepth() {
        if (rs_)
            rs_->nativeDepth -= weight_;
    }
    NativeDepth(const NativeDepth&) = delete;
    NativeDepth& operator=(const NativeDepth&) = delete;

private:
    RuntimeState* rs_;
    int weight_;
};

int depthCountedCall(lua_State* L) {
    NativeDepth depth(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// An xpcall handler runs through this native (the handler is its upvalue): it
// counts as a call through a native, and while it runs the nesting limit has
// the handlers' allowance.
class HandlerScope {
public:
    explicit HandlerScope(lua_State* L) : rs_(runtimeOf(L)) {
        if (rs_)
            update(+1);
    }
    ~HandlerScope() {
        if (rs_)
            update(-1);
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    void update(int step) {
        rs_->handlerDepth += step;
        rs_->nativeLimit = kMaxNativeDepth + (rs_->handlerDepth > 0 ? kHandlerNativeAllowance : 0);
    }
    RuntimeState* rs_;
};

int runErrorHandler(lua_State* L) {
    HandlerScope scope(L);
    return depthCountedCall(L);
}

// xpcall's handler as it runs: a function goes through runErrorHandler.
int wrapErrorHandler(lua_State* L) {
    if (lua_type(L, 1) == LUA_TFUNCTION)
        lua_pushcclosure(L, runErrorHandler, 1);
    return 1;
}

void countDepth(lua_State* L, int table, const char* name) {
    lua_getfield(L, table, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, depthCountedCall, 1);
    lua_setfield(L, table, name);
}

// A resume is refused once the natives and metamethods open, with the host's
// call into the script's thread (counted as for protected calls), have
// reached the limit, also inside an error handler (whose allowance is for
// its own calls).
bool resumeAllowed(lua_State* L) {
    const RuntimeState* rs = runtimeOf(L);
    return !rs || 1 + rs->nativeDepth + luaJIT_metacalls(L) < kMaxNativeDepth;
}

// Making a coroutine and resuming one (a switch of threads through the
// library's wrappers) are charged as the loop turns that would take as long.
constexpr std::size_t kSafepointsPerCoroutineCall = 64;

int countedResumeCall(lua_State* L) {
    luaJIT_safepoints(L, kSafepointsPerCoroutineCall);
    NativeDepth depth(L, 1 + luaJIT_metacalls(L));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// coroutine.resume: false and the error when refused.
int coroutineResumeCounted(lua_State* L) {
    if (!resumeAllowed(L)) {
        lua_pushboolean(L, 0);
        lua_pushstring(L, kNativeDepthMessage);
        return 2;
    }
    return countedResumeCall(L);
}

// A wrapped coroutine's function raises the refusal.
int wrappedResumeCounted(lua_State* L) {
    if (!resumeAllowed(L))
        ::luaL_error(L, "%s", kNativeDepthMessage);
    return countedResumeCall(L);
}

int coroutineCreateCharged(lua_State* L) {
    luaJIT_safepoints(L, kSafepointsPerCoroutineCall);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// coroutine.wrap whose functions count as nested natives when they resume.
int coroutineWrap(lua_State* L) {
    luaJIT_safepoints(L, kSafepointsPerCoroutineCall);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    lua_pushcclosure(L, wrappedResumeCounted, 1);
    return 1;
}

// The registry's key of a state's print sink.
char printSinkKey;

struct PrintTarget {
    PrintSink sink;
    void* context;
};

// print as the plain runtime's (its upvalue) until a sink is set; then each
// value through the global tostring, as that one does, joined by tabs, and
// only the line's first few KB kept: a script printing a huge text costs the
// sink no copy of it.
int printLuau(lua_State* L) {
    lua_pushlightuserdata(L, &printSinkKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const auto* target = static_cast<const PrintTarget*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!target || !target->sink) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 0);
        return 0;
    }
    const PrintTarget copy = *target;
    constexpr std::size_t kHeadBytes = kMaxOutputLineBytes + 8;
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    std::string head;
    std::size_t size = 0;
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (!text)
            return ::luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1) {
            ++size;
            if (head.size() < kHeadBytes)
                head += '\t';
        }
        head.append(text, std::min(length, kHeadBytes - std::min(head.size(), kHeadBytes)));
        size += length;
        lua_pop(L, 1);
    }
    copy.sink(copy.context, head, size);
    return 0;
}

void openPrint(lua_State* L) {
    lua_getglobal(L, "print");
    lua_pushcclosure(L, printLuau, 1);
    lua_setglobal(L, "print");
}

void countLibraryDepth(lua_State* L) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    int globals = lua_gettop(L);
    countDepth(L, globals, "print");
    lua_getglobal(L, "string");
    countDepth(L, lua_gettop(L), "gsub");
    lua_getglobal(L, "table");
    countDepth(L, lua_gettop(L), "sort");
    lua_getglobal(L, "coroutine");
    int coroutine = lua_gettop(L);
    lua_getfield(L, coroutine, "resume");
    lua_pushcclosure(L, coroutineResumeCounted, 1);
    lua_setfield(L, coroutine, "resume");
    lua_getfield(L, coroutine, "wrap");
    lua_pushcclosure(L, coroutineWrap, 1);
    lua_setfield(L, coroutine, "wrap");
    lua_getfield(L, coroutine, "create");
    lua_pushcclosure(L, coroutineCreateCharged, 1);
    lua_setfield(L, coroutine, "create");
    lua_settop(L, globals - 1);
}

// Functions that read tables raw (next, rawget, concat, unpack) read a
// read-only table's contents.
int readThroughCall(lua_State* L) {
    if (pushContents(L, 1))
        lua_replace(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// unpack with its range checked as numbers: LuaJIT reads the bounds as
// 32-bit integers, so a range reaching past 2^31 wrapped round to no
// results at all instead of being refused.
int unpackCall(lua_State* L) {
    constexpr double kMaxResults = 8000; // the most values a call may return
    if (lua_type(L, 2) == LUA_TNUMBER || lua_type(L, 3) == LUA_TNUMBER) {
        double first = luaL_optnumber(L, 2, 1);
        if (lua_type(L, 3) == LUA_TNUMBER) {
            double last = lua_tonumber(L, 3);
            if (first <= last && last - first >= kMaxResults)
                return ::luaL_error(L, "too many results to unpack");
        }
    }
    // Each value read and returned, charged as a loop's turn.
    const int results = readThroughCall(L);
    luaJIT_safepoints(L, static_cast<std::size_t>(results) * kSafepointsPerElement);
    return results;
}

// Replaces table[name], when there is one, with `wrapper` holding the
// original as its upvalue.
void wrapField(lua_State* L, int table, const char* name, lua_CFunction wrapper) {
    lua_getfield(L, table, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, table, name);
}

void readThrough(lua_State* L, int table, const char* name) {
    wrapField(L, table, name, readThroughCall);
}

void checkWritable(lua_State* L, int idx) {
    if (isReadonly(L, idx))
        ::luaL_error(L, "%s", kReadonlyMessage);
}

// Guards of the functions that write tables raw.
int guardedCall(lua_State* L) {
    checkWritable(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void guard(lua_State* L, int table, const char* name) {
    wrapField(L, table, name, guardedCall);
}

int getmetatableSandboxed(lua_State* L) {
    luaL_checkany(L, 1);
    if (isReadonly(L, 1)) {
        // A frozen table shows the metatable it had (or what that one's
        // __metatable says); the library tables show none.
        if (!pushOwnMetatable(L, 1)) {
            lua_pushnil(L);
            return 1;
        }
        lua_getfield(L, -1, "__metatable");
        if (lua_isnil(L, -1))
            lua_pop(L, 1);
        return 1;
    }
    if (isBuffer(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    if (lua_isvector(L, 1)) {
        if (!pushVectorMetatable(L))
            lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// type: Luau's built-in types that are userdata here (vector, buffer) by
// their own names.
// Luau's luaL_checkany: an argument that is not there at all.
void checkPresent(lua_State* L, int narg) {
    if (lua_type(L, narg) == LUA_TNONE)
        ::luaL_error(L, "missing argument #%d", narg);
}

int typeLuau(lua_State* L) {
    checkPresent(L, 1);
    int kind = lua_type(L, 1);
    if (kind == LUA_TUSERDATA && lua_isvector(L, 1))
        lua_pushliteral(L, "vector");
    else if (kind == LUA_TUSERDATA && isBuffer(L, 1))
        lua_pushliteral(L, "buffer");
    else
        lua_pushstring(L, lua_typename(L, kind));
    return 1;
}

// rawequal: vectors compare by their components.
int rawequalLuau(lua_State* L) {
    checkPresent(L, 1);
    checkPresent(L, 2);
    const float* a = lua_tovector(L, 1);
    const float* b = lua_tovector(L, 2);
    if (a && b)
        lua_pushboolean(L, a[0] == b[0] && a[1] == b[1] && a[2] == b[2]);
    else
        lua_pushboolean(L, lua_rawequal(L, 1, 2));
    return 1;
}

int collectgarbageCount(lua_State* L) {
    const char* option = luaL_optstring(L, 1, "collect");
    if (std::strcmp(option, "count") != 0)
        return ::luaL_error(L, "collectgarbage must be called with 'count'");
    lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0);
    return 1;
}

// newproxy(): an empty userdata; newproxy(true): one with its own
// metatable. Only a boolean (or nothing) is accepted: no proxy shares the
// metatable of another.
int newproxyLuau(lua_State* L) {
    if (!lua_isnoneornil(L, 1))
        luaL_checktype(L, 1, LUA_TBOOLEAN);
    bool withMetatable = lua_toboolean(L, 1) != 0;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushboolean(L, withMetatable);
    lua_call(L, 1, 1);
    return 1;
}

// os.date of a time before the epoch gives nil.
int osDate(lua_State* L) {
    if (lua_type(L, 2) == LUA_TNUMBER && lua_tonumber(L, 2) < 0) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// loadstring of Luau text (never bytecode). Without a chunk name the text
// itself names the chunk, so its errors read [string "..."]:line:.
int loadstringLuau(lua_State* L) {
    std::size_t size = 0;
    const char* source = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, source);
    std::size_t outsize = 0;
    char* data = luau_compile(source, size, nullptr, &outsize);
    int status = luau_load(L, name, data, outsize, 0);
    std::free(data);
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

void keepOnly(lua_State* L, const char* library, std::initializer_list<const char*> names) {
    lua_getglobal(L, library);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_newtable(L);
    for (const char* name : names) {
        lua_getfield(L, -2, name);
        lua_setfield(L, -2, name);
    }
    lua_setglobal(L, library);
    lua_pop(L, 1);
}

// Luau's library additions that LuaJIT lacks, written in Lua so that errors
// name the caller's line.
constexpr char kLibraryAdditions[] = R"(
local rawmeta, freeze, isfrozen, roundHalfAway, protectedDepths, maxProtectedDepth, wrapHandler = ...
local type, rawget, error, select, setmetatable, next, pairs = type, rawget, error, select, setmetatable, next, pairs
local sub, find = string.sub, string.find

function typeof(...)
  if select("#", ...) == 0 then error("missing argument #1", 2) end
  local value = ...
  local kind = type(value)
  if kind == "userdata" then
    local mt = rawmeta(value)
    if type(mt) == "table" and type(rawget(mt, "__type")) == "string" then return rawget(mt, "__type") end
  end
  return kind
end

math.round = roundHalfAway

function string.split(s, separator)
  separator = separator or ","
  local parts = {}
  if separator == "" then
    for i = 1, #s do parts[i] = sub(s, i, i) end
    return parts
  end
  local start = 1
  while true do
    local i, j = find(s, separator, start, true)
    if not i then break end
    parts[#parts + 1] = sub(s, start, i - 1)
    start = j + 1
  end
  parts[#parts + 1] = sub(s, start)
  return parts
end

-- Reads t[init], t[init + 1], ... raw until the first nil, so elements that
-- sit in the hash part count too.
function table.find(t, needle, init)
  if type(t) ~= "table" then error("invalid argument #1 to 'find' (table expected, got " .. type(t) .. ')', 2) end
  local i = init or 1
  if i < 1 then error("invalid argument #3 to 'find' (index out of range" .. ')', 2) end
  while true do
    local value = rawget(t, i)
    if value == nil then return nil end
    if value == needle then return i end
    i = i + 1
  end
end
function table.clear(t)
  if isfrozen(t) then error("attempt to modify a readonly table", 2) end
  for k in next, t do t[k] = nil end
end
function table.clone(t)
  local copy = {}
  if isfrozen(t) then
    -- a frozen table's copy is writable
    for k, v in pairs(t) do copy[k] = v end
  else
    for k, v in next, t do copy[k] = v end
  end
  local mt = rawmeta(t)
  if mt ~= nil then
    if rawget(mt, "__metatable") ~= nil then error("table has a protected metatable", 2) end
    setmetatable(copy, mt)
  end
  return copy
end
table.freeze = freeze
table.isfrozen = isfrozen

-- pcall and xpcall nest as calls through natives do: with maxProtectedDepth
-- of them open on a thread, one more fails at once with "stack overflow"
-- (a recursion through pcall in a loop would otherwise reach the top of the
-- stack, where every call fails slowly). The counts live in a weak table by
-- thread; the host clears a thread's count when a call from it starts.
do
  local pcall, xpcall, running = pcall, xpcall, coroutine.running
  local function leave(thread, ...)
    local depth = protectedDepths[thread]
    if depth and depth > 0 then protectedDepths[thread] = depth - 1 end
    return ...
  end
  local function enter()
    local thread = running()
    local depth = protectedDepths[thread] or 0
    if depth >= maxProtectedDepth then return nil end
    protectedDepths[thread] = depth + 1
    return thread
  end
  _G.pcall = function(f, ...)
    local thread = enter()
    if not thread then return false, "stack overflow" end
    return leave(thread, pcall(f, ...))
  end
  _G.xpcall = function(f, handler, ...)
    local thread = enter()
    if not thread then return false, "stack overflow" end
    return leave(thread, xpcall(f, wrapHandler(handler), ...))
  end
end
)";

constexpr const char* kLibrarySource = "=luau library";
constexpr const char* kProtectedDepthsKey = "qor.luau.protecteddepths"; // thread -> open pcalls (weak keys)

// The metatable as the script set it (a frozen table's own one).
int rawMetatable(lua_State* L) {
    if (isReadonly(L, 1)) {
        if (!pushOwnMetatable(L, 1))
            lua_pushnil(L);
        return 1;
    }
    if (!lua_getmetatable(L, 1))
        lua_pushnil(L);
    return 1;
}

int tableFreeze(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    if (isReadonly(L, 1))
        return ::luaL_error(L, "%s", kReadonlyMessage);
    if (lua_getmetatable(L, 1)) {
        lua_getfield(L, -1, "__metatable");
        luaL_argcheck(L, lua_isnil(L, -1), 1, "table has a protected metatable");
        lua_pop(L, 2);
    }
    lua_setreadonly(L, 1, 1);
    lua_settop(L, 1);
    return 1;
}

int tableIsFrozen(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushboolean(L, isReadonly(L, 1));
    return 1;
}

int mathRound(lua_State* L) {
    lua_pushnumber(L, std::round(luaL_checknumber(L, 1)));
    return 1;
}

void openLibraryAdditions(lua_State* L) {
    if (luaL_loadbuffer(L, kLibraryAdditions, sizeof(kLibraryAdditions) - 1, kLibrarySource) != 0)
        lua_error(L);
    lua_pushcfunction(L, rawMetatable);
    lua_pushcfunction(L, tableFreeze);
    lua_pushcfunction(L, tableIsFrozen);
    lua_pushcfunction(L, mathRound);
    pushWeakKeyedRegistryTable(L, kProtectedDepthsKey);
    lua_pushinteger(L, kMaxProtectedDepth);
    lua_pushcfunction(L, wrapErrorHandler);
    lua_call(L, 7, 0);
}

constexpr const char* kDebugNamesKey = "qor.luau.debugnames"; // function -> its debug name (weak keys)

// Pushes the registry's weak map of functions to their debug names.
void pushDebugNames(lua_State* L) {
    pushWeakKeyedRegistryTable(L, kDebugNamesKey);
}

bool isLibrarySource(const char* source) {
    return source && (std::strcmp(source, kLibrarySource) == 0 || std::strcmp(source, kHelpersSource) == 0);
}

// A script function's debug name from its chunk's table of names (see
// lowering_helpers.h), else the name its caller knows it by; empty when neither.
void pushFunctionName(lua_State* L, const lua_Debug& ar) {
    if (ar.source && ar.linedefined > 0) {
        lua_getfield(L, LUA_REGISTRYINDEX, kFunctionNamesKey);
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, ar.source);
            if (lua_istable(L, -1)) {
                lua_rawgeti(L, -1, ar.linedefined);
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
    }
    lua_pushstring(L, ar.name ? ar.name : "");
}

// debug.traceback([thread,] [message [, level]]): the message on a line of
// its own, then a line per script frame from the level on (natives are left
// out): "source:line", with " function name" for a named function.
int debugTraceback(lua_State* L) {
    lua_State* target = L;
    int arg = 0;
    if (lua_isthread(L, 1)) {
        target = lua_tothread(L, 1);
        arg = 1;
    }
    const char* message = luaL_optstring(L, arg + 1, nullptr);
    double level = luaL_optnumber(L, arg + 2, target == L ? 1 : 0);
    luaL_argcheck(L, level >= 0, arg + 2, "level can't be negative");
    std::string text;
    if (message) {
        text += message;
        text += '\n';
    }
    // Each level is stepped to from the one before: finding every level from
    // the top would make a traceback of a deep stack take time in the square
    // of its depth.
    lua_Debug ar{};
    for (bool more = lua_getstack(target, static_cast<int>(std::min(level, 1e6)), &ar) != 0; more;
         more = luaJIT_getstacknext(target, &ar) != 0) {
        lua_getinfo(target, "Sln", &ar);
        // Natives are left out, and so are the library's own functions that
        // are written in Lua (pcall, xpcall and the lowering's helpers stand
        // for natives).
        if (std::strcmp(ar.what, "C") == 0 || isLibrarySource(ar.source))
            continue;
        text += ar.short_src;
        if (ar.currentline > 0)
            text += ':' + std::to_string(ar.currentline);
        pushFunctionName(L, ar);
        if (lua_objlen(L, -1) > 0) {
            text += " function ";
            text += lua_tostring(L, -1);
        }
        lua_pop(L, 1);
        text += '\n';
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// debug.info([thread,] level or function, options): one value per option
// letter (two for 'a'): s source, l line, n name, a parameters and vararg,
// f function. A level beyond the stack gives no values.
int debugInfo(lua_State* L) {
    lua_State* target = L;
    int arg = 1;
    if (lua_isthread(L, 1)) {
        target = lua_tothread(L, 1);
        arg = 2;
    }
    bool level = lua_isnumber(L, arg) != 0;
    luaL_argcheck(L, level || lua_isfunction(L, arg), arg, "function or level expected");
    if (level)
        luaL_argcheck(L, lua_tonumber(L, arg) >= 0, arg, "level can't be negative");
    const char* options = luaL_checkstring(L, arg + 1);
    for (const char* o = options; *o; ++o) {
        luaL_argcheck(L, std::strchr("slnaf", *o) != nullptr, arg + 1, "invalid option");
        luaL_argcheck(L, std::strchr(o + 1, *o) == nullptr, arg + 1, "duplicate option");
    }
    lua_Debug ar{};
    if (level) {
        double d = lua_tonumber(L, arg);
        // Level 0 is the innermost function: debug.info itself on this
        // thread, the yield that suspended another thread.
        int at = static_cast<int>(std::min(d, 1e6));
        if (!lua_getstack(target, at, &ar))
            return 0;
        lua_getinfo(target, "Slnuf", &ar);
        lua_xmove(target, L, 1);
    } else {
        lua_pushvalue(L, arg);
        lua_pushvalue(L, -1);
        lua_getinfo(L, ">Slnu", &ar);
    }
    int function = lua_gettop(L);
    int results = 0;
    for (const char* o = options; *o; ++o) {
        luaL_checkstack(L, 2, "too many options");
        switch (*o) {
            case 's':
                lua_pushstring(L, ar.short_src);
                break;
            case 'l':
                lua_pushnumber(L, level ? ar.currentline : ar.linedefined);
                break;
            case 'n': {
                pushDebugNames(L);
                lua_pushvalue(L, function);
                lua_rawget(L, -2);
                lua_remove(L, -2);
                if (lua_isnil(L, -1)) {
                    lua_pop(L, 1);
                    pushFunctionName(L, ar);
                }
                break;
            }
            case 'a':
                // Parameters from LuaJIT's function info (upvalue 1); natives
                // take any number.
                lua_pushvalue(L, lua_upvalueindex(1));
                lua_pushvalue(L, function);
                lua_call(L, 1, 1);
                lua_getfield(L, -1, "params");
                lua_getfield(L, -2, "isvararg");
                if (lua_isnil(L, -2)) {
                    lua_pop(L, 2);
                    lua_pushnumber(L, 0);
                    lua_pushboolean(L, 1);
                }
                lua_remove(L, -3);
                ++results;
                break;
            case 'f':
                lua_pushvalue(L, function);
                break;
            default:
                return luaL_argerror(L, arg + 1, "invalid option");
        }
        ++results;
    }
    return results;
}

// Gives every library function its field name as debug name, so argument
// errors name the function whatever name the script called it by.
void nameLibraryFunctions(lua_State* L) {
    pushDebugNames(L);
    int names = lua_gettop(L);
    auto nameFields = [&](int table) {
        lua_pushnil(L);
        while (lua_next(L, table)) {
            if (lua_iscfunction(L, -1) && lua_type(L, -2) == LUA_TSTRING) {
                lua_pushvalue(L, -2);
                lua_rawset(L, names);
            } else {
                lua_pop(L, 1);
            }
        }
    };
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    nameFields(lua_gettop(L));
    for (const char* library :
         {"coroutine", "table", "string", "math", "os", "debug", "bit32", "utf8", "buffer", "vector"}) {
        lua_getglobal(L, library);
        if (lua_istable(L, -1))
            nameFields(lua_gettop(L));
        lua_pop(L, 1);
    }
    lua_settop(L, names - 1);
}

// A chunk's name as messages give it, in at most kIdLength characters: a
// "=" name is cut at its end, a "@" (file) name keeps its last part after
// "...".
std::string chunkId(const char* chunkname) {
    constexpr std::size_t kIdLength = 255;
    std::string_view name(chunkname);
    if (name.starts_with('='))
        return std::string(name.substr(1, kIdLength));
    if (name.starts_with('@')) {
        name.remove_prefix(1);
        if (name.size() <= kIdLength)
            return std::string(name);
        return "..." + std::string(name.substr(name.size() - (kIdLength - 3)));
    }
    return fmt::format("[string \"{}\"]", chunkname);
}

} // namespace

bool runningNativeIsNamed(lua_State* L) {
    lua_Debug ar{};
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "f", &ar))
        return true;
    pushDebugNames(L);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    const bool named = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 3);
    return named;
}

void passSafepoint(lua_State* L) {
    RuntimeState* rs = runtimeOf(L);
    if (rs && rs->callbacks.interrupt)
        runInterrupt(L, rs, 1);
}

void chargeBytes(lua_State* L, std::size_t bytes) {
    if (bytes >= kBytesPerSafepoint)
        luaJIT_safepoints(L, bytes / kBytesPerSafepoint);
}

int interruptsPassed(lua_State* L) {
    const RuntimeState* rs = runtimeOf(L);
    return rs ? rs->interruptsPassed : 1;
}

lua_State* lua_newstate(lua_Alloc f, void* ud) {
    auto* rs = new RuntimeState{f, ud, {}, 0};
    lua_State* L = ::lua_newstate(runtimeAlloc, rs);
    if (!L) {
        delete rs;
        return nullptr;
    }
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_sethook(L, countHook, LUA_MASKCOUNT, kSafepointsPerInterrupt);
    luaJIT_setnestlimit(L, &rs->nativeDepth, &rs->nativeLimit, nestLimitReached);
    return L;
}

void lua_close(lua_State* L) {
    RuntimeState* rs = runtimeOf(L);
    ::lua_close(L);
    delete rs;
}

lua_Callbacks* lua_callbacks(lua_State* L) {
    RuntimeState* rs = runtimeOf(L);
    return rs ? &rs->callbacks : nullptr;
}

int luaL_error(lua_State* L, const char* fmt, ...) {
    // Inside an interrupt the running script function is level 0; inside a
    // native it is level 1. Frames of the library's own Lua functions (pcall
    // and xpcall among them) are passed over: the position is the script's.
    lua_Debug ar;
    std::string where;
    for (int level = 0, looked = 0; looked <= 1 && where.empty(); ++level) {
        if (!lua_getstack(L, level, &ar)) {
            ++looked;
            continue;
        }
        if (lua_getinfo(L, "Sl", &ar) && isLibrarySource(ar.source))
            continue;
        ++looked;
        if (ar.currentline > 0)
            where = fmt::format("{}:{}: ", ar.short_src, ar.currentline);
    }
    va_list args;
    va_start(args, fmt);
    lua_pushstring(L, where.c_str());
    lua_pushvfstring(L, fmt, args);
    va_end(args);
    lua_concat(L, 2);
    lua_error(L);
    std::abort(); // lua_error does not return
}

void luaL_openlibs(lua_State* L) {
    ::luaL_openlibs(L);
    // Opening the jit library switches the compiler back on.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    // debug.info reads parameter counts through jit.util.funcinfo, kept
    // before the jit library goes.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_getfield(L, -1, "jit.util");
    lua_call(L, 0, 1);
    lua_getfield(L, -1, "funcinfo");
    lua_pushcclosure(L, debugInfo, 1);
    int info = lua_gettop(L);
    lua_getglobal(L, "newproxy");
    lua_pushcclosure(L, newproxyLuau, 1);
    lua_setglobal(L, "newproxy");
    for (const char* name : {"io", "package", "jit", "ffi", "bit", "require", "module", "dofile", "loadfile", "load"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    keepOnly(L, "os", {"clock", "time", "date", "difftime"});
    lua_getglobal(L, "os");
    lua_getfield(L, -1, "date");
    lua_pushcclosure(L, osDate, 1);
    lua_setfield(L, -2, "date");
    lua_pop(L, 1);
    keepOnly(L, "debug", {"traceback"});
    lua_getglobal(L, "debug");
    lua_pushvalue(L, info);
    lua_setfield(L, -2, "info");
    lua_pushcfunction(L, debugTraceback);
    lua_setfield(L, -2, "traceback");
    lua_settop(L, info - 4);
    openBit32(L);
    openUtf8(L);
    openBuffer(L);
    openVector(L);
    openMathAdditions(L);
    openTableAdditions(L);
    openStringAdditions(L);
    openCoroutineAdditions(L);
    lua_getglobal(L, "string");
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
    lua_getglobal(L, "table");
    lua_getfield(L, -1, "unpack");
    if (lua_isnil(L, -1)) {
        lua_getglobal(L, "unpack");
        lua_setfield(L, -3, "unpack");
    }
    lua_pop(L, 2);
    lua_pushcfunction(L, collectgarbageCount);
    lua_setglobal(L, "collectgarbage");
    lua_pushcfunction(L, loadstringLuau);
    lua_setglobal(L, "loadstring");
    openLoweringHelpers(L);
    openLibraryAdditions(L);
    openBaseAdditions(L); // after the pcall wrappers took coroutine.running
    // After the helpers and additions, which keep the raw next for plain
    // tables (read-only ones iterate through their __iter).
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    readThrough(L, lua_gettop(L), "next");
    readThrough(L, lua_gettop(L), "rawget");
    wrapField(L, lua_gettop(L), "unpack", unpackCall);
    lua_getglobal(L, "table");
    readThrough(L, lua_gettop(L), "concat");
    wrapField(L, lua_gettop(L), "unpack", unpackCall);
    lua_pop(L, 2);
    lua_pushcfunction(L, typeLuau);
    lua_setglobal(L, "type");
    lua_pushcfunction(L, rawequalLuau);
    lua_setglobal(L, "rawequal");
    openPrint(L);
    nameLibraryFunctions(L);
    countLibraryDepth(L);
    nameLibraryFunctions(L);
    lua_pushliteral(L, "Luau");
    lua_setglobal(L, "_VERSION");
}

void setPrintSink(lua_State* L, PrintSink sink, void* context) {
    lua_pushlightuserdata(L, &printSinkKey);
    if (sink) {
        auto* target = static_cast<PrintTarget*>(lua_newuserdata(L, sizeof(PrintTarget)));
        *target = PrintTarget{sink, context};
    } else {
        lua_pushnil(L);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void lua_setreadonly(lua_State* L, int idx, int enabled) {
    luaL_checktype(L, idx, LUA_TTABLE);
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    if ((enabled != 0) == isReadonly(L, idx))
        return;
    pushReadonlyMap(L);
    int map = lua_gettop(L);
    if (enabled) {
        // The table keeps its identity: its contents move to a hidden table
        // that a locked metatable reads through to.
        lua_newtable(L);
        int contents = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, contents);
        }
        lua_pushnil(L);
        while (lua_next(L, contents)) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, idx);
        }
        // A metatable of the table's own stays in force: its metamethods are
        // copied over, and reads and writes of missing keys reach its
        // __index and __newindex.
        int own = 0;
        if (lua_getmetatable(L, idx)) {
            own = lua_gettop(L);
            pushOwnMetatables(L);
            lua_pushvalue(L, idx);
            lua_pushvalue(L, own);
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }
        lua_newtable(L);
        if (own) {
            lua_pushnil(L);
            while (lua_next(L, own)) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -4);
            }
            lua_pushnil(L);
            lua_setfield(L, -2, "__mode");
            lua_pushvalue(L, contents);
            lua_pushvalue(L, own);
            lua_pushcclosure(L, frozenIndex, 2);
            lua_setfield(L, -2, "__index");
            lua_pushvalue(L, contents);
            lua_pushvalue(L, own);
            lua_pushcclosure(L, frozenNewindex, 2);
            lua_setfield(L, -2, "__newindex");
        } else {
            lua_pushvalue(L, contents);
            lua_setfield(L, -2, "__index");
            lua_pushcfunction(L, readonlyNewindex);
            lua_setfield(L, -2, "__newindex");
        }
        auto setUnlessOwn = [&](const char* name) {
            if (own) {
                lua_getfield(L, own, name);
                bool has = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (has) {
                    lua_pop(L, 1);
                    return;
                }
            }
            lua_setfield(L, -2, name);
        };
        lua_pushvalue(L, contents);
        lua_pushcclosure(L, readonlyLen, 1);
        setUnlessOwn("__len");
        lua_pushvalue(L, contents);
        lua_pushcclosure(L, readonlyPairs, 1);
        setUnlessOwn("__pairs");
        lua_pushvalue(L, contents);
        lua_pushcclosure(L, readonlyPairs, 1);
        setUnlessOwn("__iter");
        lua_pushvalue(L, contents);
        lua_pushcclosure(L, readonlyIpairs, 1);
        lua_setfield(L, -2, "__ipairs");
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
        lua_setmetatable(L, idx);
        lua_pushvalue(L, idx);
        lua_pushvalue(L, contents);
        lua_rawset(L, map);
    } else {
        lua_pushvalue(L, idx);
        lua_rawget(L, map);
        int contents = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, contents)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, idx);
        }
        lua_newtable(L);
        lua_setmetatable(L, idx); // replaced by an empty one: __metatable is gone
        if (!pushOwnMetatable(L, idx))
            lua_pushnil(L);
        lua_setmetatable(L, idx);
        pushOwnMetatables(L);
        lua_pushvalue(L, idx);
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        lua_pushvalue(L, idx);
        lua_pushnil(L);
        lua_rawset(L, map);
    }
    lua_settop(L, map - 1);
}

int lua_getreadonly(lua_State* L, int idx) {
    return isReadonly(L, idx) ? 1 : 0;
}

void luaL_sandbox(lua_State* L) {
    // Functions that write tables raw must respect read-only tables.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    int globals = lua_gettop(L);
    guard(L, globals, "rawset");
    guard(L, globals, "setmetatable");
    lua_getglobal(L, "getmetatable");
    lua_pushcclosure(L, getmetatableSandboxed, 1);
    lua_setfield(L, globals, "getmetatable");
    lua_getglobal(L, "table");
    for (const char* name : {"insert", "remove", "sort"})
        guard(L, lua_gettop(L), name);
    lua_pop(L, 1);

    // Strings find their methods through a metatable that scripts can no
    // longer reach.
    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1)) {
        lua_pushliteral(L, "the metatable is locked");
        lua_setfield(L, -2, "__metatable");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    for (const char* library :
         {"coroutine", "table", "string", "math", "os", "debug", "bit32", "utf8", "buffer", "vector"}) {
        lua_getfield(L, globals, library);
        if (lua_istable(L, -1))
            lua_setreadonly(L, -1, 1);
        lua_pop(L, 1);
    }
    lua_setreadonly(L, globals, 1);
    lua_settop(L, globals - 1);
}

void luaL_sandboxthread(lua_State* L) {
    // A fresh globals table whose misses read the base globals' contents.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    pushReadonlyMap(L);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2); // read through the globals table itself
    } else {
        lua_remove(L, -2);
        lua_remove(L, -2);
    }
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_replace(L, LUA_GLOBALSINDEX);
}

void lua_pushcclosurek(lua_State* L, lua_CFunction fn, const char* debugname, int nup, lua_Continuation cont) {
    if (cont)
        pushContinuable(L, fn, debugname, nup, cont);
    else
        lua_pushcclosure(L, fn, nup);
    if (!debugname)
        return;
    pushDebugNames(L);
    lua_pushvalue(L, -2);
    lua_pushstring(L, debugname);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void nameNative(lua_State* L, int idx, const char* debugname) {
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    pushDebugNames(L);
    lua_pushvalue(L, idx);
    lua_pushstring(L, debugname);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

namespace {

struct DtorGuard {
    void (*dtor)(void*);
    void* block;
};

int runDtor(lua_State* L) {
    auto* guard = static_cast<DtorGuard*>(lua_touserdata(L, 1));
    if (guard && guard->dtor) {
        auto dtor = guard->dtor;
        guard->dtor = nullptr;
        dtor(guard->block);
    }
    return 0;
}

} // namespace

void* lua_newuserdatadtor(lua_State* L, std::size_t size, void (*dtor)(void*)) {
    // A hidden guard object runs dtor; the block and its guard keep each
    // other alive, so the block is still there when the guard is finalised,
    // and the block keeps its own metatable free for the caller.
    void* block = lua_newuserdata(L, size);
    auto* guard = static_cast<DtorGuard*>(lua_newuserdata(L, sizeof(DtorGuard)));
    guard->dtor = dtor;
    guard->block = block;
    if (luaL_newmetatable(L, "qor.luau.dtorguard")) {
        lua_pushcfunction(L, runDtor);
        lua_setfield(L, -2, "__gc");
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    lua_setmetatable(L, -2);
    lua_createtable(L, 1, 0);
    lua_pushvalue(L, -3);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, -2);
    lua_createtable(L, 1, 0);
    lua_insert(L, -2);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, -2);
    return block;
}

bool pushReadonlyContents(lua_State* L, int idx) {
    return pushContents(L, idx);
}

bool pushTableContents(lua_State* L, int idx) {
    if (!lua_istable(L, idx))
        return false;
    if (!pushReadonlyContents(L, idx))
        lua_pushvalue(L, idx);
    return true;
}

int lua_rawgetfield(lua_State* L, int idx, const char* k) {
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    bool contents = pushContents(L, idx);
    if (contents)
        idx = lua_gettop(L);
    lua_pushstring(L, k);
    lua_rawget(L, idx);
    if (contents)
        lua_remove(L, -2);
    return lua_type(L, -1);
}

void raiseNativeDepth(lua_State* L) {
    RuntimeState* rs = runtimeOf(L);
    if (rs && rs->handlerDepth > 0)
        ::luaL_error(L, "error in error handling");
    ::luaL_error(L, "%s", kNativeDepthMessage);
    std::abort(); // luaL_error does not return
}

bool enterNativeCall(lua_State* L) {
    RuntimeState* rs = runtimeOf(L);
    if (!rs)
        return true;
    if (!nativeDepthAllows(*rs, L))
        return false;
    ++rs->nativeDepth;
    return true;
}

void leaveNativeCall(lua_State* L) {
    if (RuntimeState* rs = runtimeOf(L))
        --rs->nativeDepth;
}

void resetProtectedDepth(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kProtectedDepthsKey);
    if (lua_istable(L, -1)) {
        lua_pushthread(L);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

int lua_ref(lua_State* L, int idx) {
    lua_pushvalue(L, idx);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void lua_unref(lua_State* L, int ref) {
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

char* luau_compile(const char* source, std::size_t size, lua_CompileOptions* options, std::size_t* outsize) {
    CompileOptions compileOptions;
    if (options) {
        compileOptions.optimizationLevel = options->optimizationLevel;
        compileOptions.debugLevel = options->debugLevel;
        compileOptions.limits.maxMemoryBytes = options->memoryBytes;
        compileOptions.limits.expired = options->expired;
        compileOptions.limits.expiredContext = options->expiredContext;
    }
    CompileResult result = compile(std::string_view(source, size), compileOptions);
    // A compiled chunk carries the front end's memory, which luau_load
    // counts against the state's cap: "\1", 16 hex digits, the chunk.
    std::string blob = result.ok() ? fmt::format("\1{:016x}", result.memoryBytes) + result.chunk
                                   : fmt::format("{}:{}: {}", '\0', result.error->line, result.error->message);
    char* out = static_cast<char*>(std::malloc(blob.size() + 1));
    if (!out)
        return nullptr;
    std::memcpy(out, blob.data(), blob.size());
    out[blob.size()] = '\0';
    if (outsize)
        *outsize = blob.size();
    return out;
}

int luau_load(lua_State* L, const char* chunkname, const char* data, std::size_t size, int env) {
    if (!data) {
        lua_pushfstring(L, "%s: no bytecode", chunkId(chunkname).c_str());
        return LUA_ERRSYNTAX;
    }
    if (size > 0 && data[0] == '\0') {
        std::string message = chunkId(chunkname) + std::string(data + 1, size - 1);
        lua_pushlstring(L, message.data(), message.size());
        return LUA_ERRSYNTAX;
    }
    // The front end's memory and the loader's count together: the loader
    // runs while a block of the front end's size is held through the
    // state's allocator, so a chunk that needed more than the cap allows
    // fails with a memory error.
    constexpr std::size_t kHeader = 17;
    std::size_t frontEnd = 0;
    if (size >= kHeader && data[0] == '\1') {
        frontEnd = std::strtoull(std::string(data + 1, kHeader - 1).c_str(), nullptr, 16);
        data += kHeader;
        size -= kHeader;
    }
    void* ud = nullptr;
    lua_Alloc alloc = lua_getallocf(L, &ud);
    void* held = nullptr;
    if (frontEnd > 0) {
        held = alloc(ud, nullptr, 0, frontEnd);
        if (!held) {
            lua_gc(L, LUA_GCCOLLECT, 0);
            held = alloc(ud, nullptr, 0, frontEnd);
        }
        if (!held) {
            lua_pushfstring(L, "%s: not enough memory", chunkId(chunkname).c_str());
            return LUA_ERRMEM;
        }
    }
    int status = luaL_loadbuffer(L, data, size, chunkname);
    if (held)
        alloc(ud, held, frontEnd, 0);
    if (status != 0 || env == 0)
        return status;
    lua_pushvalue(L, env < 0 && env > LUA_REGISTRYINDEX ? env - 1 : env);
    lua_setfenv(L, -2);
    return 0;
}

} // namespace qor::luau
