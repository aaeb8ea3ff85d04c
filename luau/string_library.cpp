// Luau's string.rep limit over LuaJIT's, string.format's "%*" and its
// nesting count through LuaJIT's own string.format, and the templates of
// interpolated-string calls (string.interpparse, string.interp).
#include "luau/libraries.h"
#include "luau/runtime.h"

#include <lua.hpp>

#include <cmath>
#include <string>
#include <string_view>

namespace qor::luau {

namespace {

// The longest string string.rep builds; longer results are refused before
// any memory is taken.
constexpr double kMaxRepResult = 1073741824.0;

int stringRep(lua_State* L) {
    std::size_t len = 0;
    luaL_checklstring(L, 1, &len);
    // The count becomes a whole number as the language makes one: NaN and
    // anything outside the 32-bit range become the most negative number, so
    // they repeat nothing, as do negative counts. A count in range whose
    // result would pass the limit is refused.
    double n = luaL_checknumber(L, 2);
    if (!(n > -2147483649.0 && n < 2147483648.0)) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (n > 0 && len > 0 && static_cast<double>(len) * std::trunc(n) > kMaxRepResult)
        return ::luaL_error(L, "resulting string too large");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// The tostring "%*" formats with, as it was when the library opened.
constexpr const char* kFormatTostringKey = "qor.luau.format.tostring";

// Counts one native nesting while a call out of string.format runs.
class CallbackDepth {
public:
    explicit CallbackDepth(lua_State* L) : L_(L) {
        if (!enterNativeCall(L))
            raiseNativeDepth(L);
    }
    ~CallbackDepth() { leaveNativeCall(L_); }
    CallbackDepth(const CallbackDepth&) = delete;
    CallbackDepth& operator=(const CallbackDepth&) = delete;

private:
    lua_State* L_;
};

// LuaJIT's string.format calls out here for a value's __tostring (the
// function and the value on top) and for "%*" (the value on top, which
// becomes its text as tostring gives it). Only a call that can run script
// code counts as a native nesting: a __tostring, or tostring of a value other
// than a string, number, boolean or nil (a __tostring that formats its own
// table would otherwise nest without end).
void formatHook(lua_State* L, int kind) {
    bool nests = true;
    if (kind == LUA_STRFMT_ANY) {
        int type = lua_type(L, -1);
        nests = type != LUA_TSTRING && type != LUA_TNUMBER && type != LUA_TBOOLEAN && type != LUA_TNIL;
        lua_getfield(L, LUA_REGISTRYINDEX, kFormatTostringKey);
        lua_insert(L, -2);
    }
    if (!nests) {
        lua_call(L, 1, 1);
        return;
    }
    CallbackDepth depth(L);
    lua_call(L, 1, 1);
}

// Walks a template: literal text, where "{{" and "}}" stand for single
// braces, and "{expression}" parts (braces inside an expression nest).
// part(text, isExpression) sees each in order; false for an unclosed '{'.
template <typename Part>
bool walkTemplate(std::string_view t, Part&& part) {
    std::string literal;
    for (std::size_t i = 0; i < t.size();) {
        char c = t[i];
        if ((c == '{' || c == '}') && i + 1 < t.size() && t[i + 1] == c) {
            literal += c;
            i += 2;
        } else if (c == '{') {
            std::size_t depth = 1;
            std::size_t j = i + 1;
            for (; j < t.size(); ++j) {
                depth += t[j] == '{' ? 1 : t[j] == '}' ? -1 : 0;
                if (depth == 0)
                    break;
            }
            if (depth != 0)
                return false;
            part(literal, false);
            literal.clear();
            part(std::string(t.substr(i + 1, j - i - 1)), true);
            i = j + 1;
        } else {
            literal += c;
            ++i;
        }
    }
    part(literal, false);
    return true;
}

// string.interpparse(template): the texts of its expressions, in order.
int interpParse(lua_State* L) {
    std::size_t len = 0;
    const char* t = luaL_checklstring(L, 1, &len);
    lua_newtable(L);
    int n = 0;
    bool ok = walkTemplate({t, len}, [&](const std::string& text, bool expression) {
        if (!expression)
            return;
        lua_pushlstring(L, text.data(), text.size());
        lua_rawseti(L, -2, ++n);
    });
    if (!ok)
        return ::luaL_error(L, "malformed interpolation template (unclosed '{')");
    return 1;
}

// string.interp(template, values): the template with each expression's
// value as tostring gives it: values[i] for the i-th expression, else the
// value under the expression's text.
int interpRender(lua_State* L) {
    std::size_t len = 0;
    const char* t = luaL_checklstring(L, 1, &len);
    luaL_checktype(L, 2, LUA_TTABLE);
    std::string out;
    int n = 0;
    bool ok = walkTemplate({t, len}, [&](const std::string& text, bool expression) {
        if (!expression) {
            out += text;
            return;
        }
        lua_getfield(L, LUA_REGISTRYINDEX, kFormatTostringKey);
        lua_rawgeti(L, 2, ++n);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushlstring(L, text.data(), text.size());
            lua_gettable(L, 2);
        }
        {
            CallbackDepth depth(L);
            lua_call(L, 1, 1);
        }
        std::size_t size = 0;
        const char* s = lua_tolstring(L, -1, &size);
        if (s)
            out.append(s, size);
        lua_pop(L, 1);
    });
    if (!ok)
        return ::luaL_error(L, "malformed interpolation template (unclosed '{')");
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

} // namespace

void openStringAdditions(lua_State* L) {
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "rep");
    lua_pushcclosure(L, stringRep, 1);
    lua_setfield(L, -2, "rep");
    lua_getglobal(L, "tostring");
    lua_setfield(L, LUA_REGISTRYINDEX, kFormatTostringKey);
    luaJIT_setstrfmthook(L, formatHook);
    lua_pushcfunction(L, interpParse);
    lua_setfield(L, -2, "interpparse");
    lua_pushcfunction(L, interpRender);
    lua_setfield(L, -2, "interp");
    lua_pop(L, 1);
    openStringPack(L);
}

} // namespace qor::luau
