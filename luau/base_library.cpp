// Luau's behaviour where LuaJIT's base functions differ in their edge cases:
// assert without an argument, tostring of a __tostring result that is
// no string, coroutine.running on the main thread, math.min and math.max with
// NaN, os.date's conversion specifiers, string.format's "%q" and the
// malformed patterns and replacement strings of the string library.
#include "luau/libraries.h"
#include "luau/runtime.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

int assertLuau(lua_State* L) {
    if (lua_gettop(L) == 0)
        return ::luaL_error(L, "missing argument #1");
    if (lua_toboolean(L, 1))
        return lua_gettop(L);
    return callOriginal(L, LUA_MULTRET);
}

int tostringLuau(lua_State* L) {
    int type = lua_type(L, 1);
    if (type == LUA_TNUMBER || type == LUA_TSTRING) {
        lua_settop(L, 1);
        lua_tostring(L, 1);
        return 1;
    }
    callOriginal(L, 1);
    // A __tostring may give a number (which becomes its text), never
    // another value.
    type = lua_type(L, -1);
    if (type == LUA_TNUMBER)
        lua_tostring(L, -1);
    else if (type != LUA_TSTRING)
        return ::luaL_error(L, "'__tostring' must return a string");
    return 1;
}

// The main thread is no coroutine.
int runningLuau(lua_State* L) {
    if (lua_pushthread(L)) {
        lua_pushnil(L);
        return 1;
    }
    return 1;
}

// Each argument in turn replaces the result when it compares below (above)
// it, so a NaN first stays, and a NaN later is passed over.
template <bool Min>
int minmax(lua_State* L) {
    int n = lua_gettop(L);
    double result = luaL_checknumber(L, 1);
    for (int i = 2; i <= n; ++i) {
        double d = luaL_checknumber(L, i);
        if (Min ? d < result : d > result)
            result = d;
    }
    lua_pushnumber(L, result);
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

// Malformed patterns that LuaJIT words differently (or takes): "%b" without
// its two characters and back-references to a capture that is not closed
// before them. Other faults are left to LuaJIT's matcher, whose texts are
// Luau's. Returns the number of captures, or -1 with the message in error.
int scanPattern(const char* p, std::size_t len, std::string& error) {
    constexpr int kMaxCaptures = 32;
    bool open[kMaxCaptures] = {};
    int level = 0;
    std::size_t i = 0;
    while (i < len) {
        char c = p[i];
        if (c == '(') {
            if (level >= kMaxCaptures)
                return level; // LuaJIT reports too many captures
            open[level++] = !(i + 1 < len && p[i + 1] == ')');
            i += open[level - 1] ? 1 : 2;
        } else if (c == ')') {
            for (int l = level - 1; l >= 0; --l) {
                if (open[l]) {
                    open[l] = false;
                    break;
                }
            }
            ++i;
        } else if (c == '%') {
            if (i + 1 >= len)
                return level;
            char n = p[i + 1];
            if (n == 'b') {
                if (i + 3 >= len) {
                    error = "malformed pattern (missing arguments to '%b')";
                    return -1;
                }
                i += 4;
            } else if (n >= '0' && n <= '9') {
                int l = n - '1';
                if (l < 0 || l >= level || open[l]) {
                    error = "invalid capture index %" + std::to_string(l + 1);
                    return -1;
                }
                i += 2;
            } else {
                i += 2;
            }
        } else if (c == '[') {
            std::size_t j = i + 1;
            if (j < len && p[j] == '^')
                ++j;
            // The first character of a set is never its end.
            do {
                if (j >= len)
                    return level;
                if (p[j++] == '%') {
                    if (j >= len)
                        return level;
                    ++j;
                }
            } while (j >= len || p[j] != ']');
            i = j + 1;
        } else {
            ++i;
        }
    }
    return level;
}

// The pattern of string.find (unless plain), match, gmatch and gsub is
// checked before LuaJIT's matcher runs.
int patternChecked(lua_State* L) {
    bool plain = lua_toboolean(L, lua_upvalueindex(2)) && lua_toboolean(L, 4);
    if (!plain && lua_type(L, 2) == LUA_TSTRING) {
        std::size_t len = 0;
        const char* p = lua_tolstring(L, 2, &len);
        std::string error;
        if (scanPattern(p, len, error) < 0)
            return ::luaL_error(L, "%s", error.c_str());
    }
    return callOriginal(L, LUA_MULTRET);
}

// A replacement string's fault is raised when the first match reaches it.
int replacementFault(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return lua_error(L);
}

// gsub: its pattern checked as above, and a replacement string's "%" only
// before a digit naming the whole match or a capture, or before "%".
int gsubChecked(lua_State* L) {
    std::string error;
    int captures = 0;
    if (lua_type(L, 2) == LUA_TSTRING) {
        std::size_t len = 0;
        const char* p = lua_tolstring(L, 2, &len);
        captures = scanPattern(p, len, error);
        if (captures < 0)
            return ::luaL_error(L, "%s", error.c_str());
    }
    if (lua_type(L, 3) == LUA_TSTRING) {
        std::size_t len = 0;
        const char* r = lua_tolstring(L, 3, &len);
        for (std::size_t i = 0; i < len && error.empty(); ++i) {
            if (r[i] != '%')
                continue;
            ++i;
            char n = i < len ? r[i] : '\0';
            if (n >= '1' && n <= '9') {
                int index = n - '0';
                if (index > captures && !(index == 1 && captures == 0))
                    error = "invalid capture index %" + std::to_string(index);
            } else if (n != '0' && n != '%') {
                error = "invalid use of '%' in replacement string";
            }
        }
        if (!error.empty()) {
            luaL_where(L, 1);
            lua_pushstring(L, error.c_str());
            lua_concat(L, 2);
            lua_pushcclosure(L, replacementFault, 1);
            lua_replace(L, 3);
        }
    }
    return callOriginal(L, LUA_MULTRET);
}

// Replaces library[name] with wrapper, the original (named for its argument
// errors) as upvalue 1 and extra as upvalue 2 when given.
void wrap(lua_State* L, const char* library, const char* name, lua_CFunction wrapper, int extra = -1) {
    if (library)
        lua_getglobal(L, library);
    else
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_getfield(L, -1, name);
    nameNative(L, -1, name);
    int upvalues = 1;
    if (extra >= 0) {
        lua_pushboolean(L, extra);
        ++upvalues;
    }
    lua_pushcclosure(L, wrapper, upvalues);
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
    wrap(L, nullptr, "assert", assertLuau);
    wrap(L, nullptr, "tostring", tostringLuau);
    set(L, "coroutine", "running", runningLuau);
    set(L, "math", "min", minmax<true>);
    set(L, "math", "max", minmax<false>);
    wrap(L, "os", "date", osDateChecked);
    wrap(L, "string", "format", formatLuau);
    wrap(L, "string", "find", patternChecked, 1); // find takes a plain flag
    wrap(L, "string", "match", patternChecked, 0);
    wrap(L, "string", "gmatch", patternChecked, 0);
    wrap(L, "string", "gsub", gsubChecked);
}

} // namespace qor::luau
