// Luau's behaviour where LuaJIT's base functions differ in their edge cases:
// coroutine.running on the main thread and os.date's conversion specifiers
// (assert without an argument, tostring's check of a __tostring result,
// string.format's "%q", the pattern matcher's texts and math.min and
// math.max with NaN are LuaJIT's own, patched).
#include "luau/libraries.h"
#include "luau/runtime.h"

#include <lua.hpp>

#include <cstring>
#include <ctime>
#include <string>

namespace qor::luau {

namespace {

int callOriginal(lua_State* L, int results) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, results);
    return results == LUA_MULTRET ? lua_gettop(L) : results;
}

constexpr const char* kScriptThreadsKey = "qor.luau.scriptthreads"; // host-made threads (weak keys)

// The main thread and the host's script threads are no coroutines.
int runningLuau(lua_State* L) {
    if (lua_pushthread(L)) {
        lua_pushnil(L);
        return 1;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, kScriptThreadsKey);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_rawget(L, -2);
        bool scriptThread = lua_toboolean(L, -1) != 0;
        lua_pop(L, 2);
        if (scriptThread)
            lua_pushnil(L);
        return 1;
    }
    lua_pop(L, 1);
    return 1;
}

// A long format is formatted in pieces of at least this many bytes, each
// charged to the budget before it is made (a conversion takes a few loop
// turns' worth of work), so that a format of millions of conversions meets
// the budget while it is made.
constexpr std::size_t kDatePiece = 4096;

// The format (after any '!') made piece by piece through the original, each
// piece cut where a conversion ends and not before a '!' (which would read
// as a piece's own mark of UTC), the last piece at least as long as the
// others (so none reads as "*t"); one reading of the time for every piece.
int osDateInPieces(lua_State* L, bool utc, const char* format, std::size_t length) {
    const double time = lua_isnoneornil(L, 2) ? static_cast<double>(std::time(nullptr)) : luaL_checknumber(L, 2);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    std::size_t start = 0;
    while (start < length) {
        std::size_t end = start;
        while (end < length && (end - start < kDatePiece || format[end] == '!'))
            end += format[end] == '%' && end + 1 < length ? 2 : 1;
        if (length - end < kDatePiece)
            end = length;
        luaJIT_safepoints(L, (end - start) * 2);
        lua_pushvalue(L, lua_upvalueindex(1));
        if (utc)
            lua_pushliteral(L, "!");
        lua_pushlstring(L, format + start, end - start);
        if (utc)
            lua_concat(L, 2);
        lua_pushnumber(L, time);
        lua_call(L, 2, 1);
        luaL_addvalue(&b);
        start = end;
    }
    luaL_pushresult(&b);
    return 1;
}

int osDateChecked(lua_State* L) {
    const char* format = luaL_optstring(L, 1, "%c");
    static constexpr const char* kSpecifiers = "aAbBcdHIjmMpSUwWxXyYzZ%";
    const bool utc = format[0] == '!';
    const char* s = utc ? format + 1 : format;
    if (std::strcmp(s, "*t") != 0) {
        for (; *s; ++s) {
            if (*s != '%' || s[1] == '\0')
                continue;
            ++s;
            if (!std::strchr(kSpecifiers, *s))
                return luaL_argerror(L, 1, "invalid conversion specifier");
        }
    }
    const char* body = utc ? format + 1 : format;
    const std::size_t length = std::strlen(body);
    if (length >= 2 * kDatePiece)
        return osDateInPieces(L, utc, body, length);
    return callOriginal(L, 1);
}

// Replaces library[name] with wrapper, the original (named for its argument
// errors) as its upvalue.
void wrap(lua_State* L, const char* library, const char* name, lua_CFunction wrapper) {
    if (library)
        lua_getglobal(L, library);
    else
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_getfield(L, -1, name);
    nameNative(L, -1, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

void set(lua_State* L, const char* library, const char* name, lua_CFunction fn) {
    lua_getglobal(L, library);
    lua_pushcfunction(L, fn);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

} // namespace

lua_State* newScriptThread(lua_State* L) {
    lua_State* thread = lua_newthread(L);
    pushWeakKeyedRegistryTable(L, kScriptThreadsKey);
    lua_pushvalue(L, -2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return thread;
}

void openBaseAdditions(lua_State* L) {
    set(L, "coroutine", "running", runningLuau);
    wrap(L, "os", "date", osDateChecked);
}

} // namespace qor::luau
