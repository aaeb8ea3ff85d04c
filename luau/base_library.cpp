// Luau's behaviour where LuaJIT's base functions differ in their edge cases:
// coroutine.running on the main thread, os.date's conversion specifiers and
// string.format's "%q" (assert without an argument, tostring's check of a
// __tostring result, the pattern matcher's texts and math.min and math.max
// with NaN are LuaJIT's own, patched).
#include "luau/libraries.h"
#include "luau/runtime.h"

#include <lua.hpp>

#include <cstring>
#include <string>

namespace qor::luau {

namespace {

int callOriginal(lua_State* L, int results) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, results);
    return results == LUA_MULTRET ? lua_gettop(L) : results;
}

// The main thread is no coroutine.
int runningLuau(lua_State* L) {
    if (lua_pushthread(L))
        lua_pushnil(L);
    return 1;
}

int osDateChecked(lua_State* L) {
    const char* format = luaL_optstring(L, 1, "%c");
    static constexpr const char* kSpecifiers = "aAbBcdHIjmMpSUwWxXyYzZ%";
    const char* s = format[0] == '!' ? format + 1 : format;
    if (std::strcmp(s, "*t") != 0) {
        for (; *s; ++s) {
            if (*s != '%' || s[1] == '\0')
                continue;
            ++s;
            if (!std::strchr(kSpecifiers, *s))
                return luaL_argerror(L, 1, "invalid conversion specifier");
        }
    }
    return callOriginal(L, 1);
}

// "%q" as Luau quotes: '"', '\\' and newline after a backslash, "\r" and
// "\0" as "\r" and "\000", every other byte as it is.
void addQuoted(luaL_Buffer* b, const char* s, std::size_t len) {
    luaL_addchar(b, '"');
    for (std::size_t i = 0; i < len; ++i) {
        switch (s[i]) {
            case '"':
            case '\\':
            case '\n':
                luaL_addchar(b, '\\');
                luaL_addchar(b, s[i]);
                break;
            case '\r':
                luaL_addlstring(b, "\\r", 2);
                break;
            case '\0':
                luaL_addlstring(b, "\\000", 4);
                break;
            default:
                luaL_addchar(b, s[i]);
        }
    }
    luaL_addchar(b, '"');
}

// string.format: the format is handed to LuaJIT's whole unless it has a
// "%q", which is then formatted one conversion at a time.
int formatLuau(lua_State* L) {
    std::size_t len = 0;
    const char* format = luaL_checklstring(L, 1, &len);
    bool quoted = false;
    for (std::size_t i = 0; i + 1 < len; ++i) {
        if (format[i] != '%')
            continue;
        if (format[i + 1] == 'q') {
            quoted = true;
            break;
        }
        ++i;
    }
    if (!quoted)
        return callOriginal(L, 1);
    luaL_Buffer b;
    int top = lua_gettop(L);
    int arg = 1;
    std::string pieces; // the text of the buffer, kept off the stack
    std::size_t i = 0;
    while (i < len) {
        if (format[i] != '%') {
            pieces += format[i++];
            continue;
        }
        if (i + 1 < len && format[i + 1] == '%') {
            pieces += '%';
            i += 2;
            continue;
        }
        std::size_t end = i + 1;
        while (end < len && std::strchr("-+ #0123456789.", format[end]))
            ++end;
        if (end >= len) {
            // LuaJIT's own error for an unfinished conversion.
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_pushlstring(L, format + i, len - i);
            lua_call(L, 1, 1);
            pieces += lua_tostring(L, -1);
            lua_pop(L, 1);
            break;
        }
        ++end;
        ++arg;
        if (format[end - 1] == 'q') {
            std::size_t slen = 0;
            const char* s = luaL_checklstring(L, arg, &slen);
            luaL_buffinit(L, &b);
            addQuoted(&b, s, slen);
            luaL_pushresult(&b);
        } else {
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_pushlstring(L, format + i, end - i);
            if (arg <= top)
                lua_pushvalue(L, arg);
            lua_call(L, arg <= top ? 2 : 1, 1);
        }
        std::size_t plen = 0;
        const char* piece = lua_tolstring(L, -1, &plen);
        pieces.append(piece, plen);
        lua_pop(L, 1);
        i = end;
    }
    lua_pushlstring(L, pieces.data(), pieces.size());
    return 1;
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

void openBaseAdditions(lua_State* L) {
    set(L, "coroutine", "running", runningLuau);
    wrap(L, "os", "date", osDateChecked);
    wrap(L, "string", "format", formatLuau);
}

} // namespace qor::luau
