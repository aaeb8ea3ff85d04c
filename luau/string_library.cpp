// Luau's string.rep limit and string.format's "%*" over LuaJIT's functions.
#include "luau/libraries.h"
#include "luau/runtime.h"

#include <lua.hpp>

#include <cstring>
#include <string>

namespace qor::luau {

namespace {

// The longest string string.rep builds; longer results are refused before
// any memory is taken.
constexpr double kMaxRepResult = 1073741824.0;

int stringRep(lua_State* L) {
    std::size_t len = 0;
    luaL_checklstring(L, 1, &len);
    double n = luaL_checknumber(L, 2);
    if (n > 0 && len > 0 && static_cast<double>(len) * n > kMaxRepResult)
        return ::luaL_error(L, "resulting string too large");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Formatting calls back into script code only through __tostring, of a
// value other than a string, number, boolean or nil: only such a call counts
// as a native nesting (a __tostring that formats its own table would
// otherwise nest without end).
class CallbackDepth {
public:
    explicit CallbackDepth(lua_State* L) {
        int top = lua_gettop(L);
        for (int i = 2; i <= top; ++i) {
            int type = lua_type(L, i);
            if (type != LUA_TSTRING && type != LUA_TNUMBER && type != LUA_TBOOLEAN && type != LUA_TNIL) {
                if (!enterNativeCall(L))
                    ::luaL_error(L, "stack overflow (calls nested too deep through library functions)");
                L_ = L;
                return;
            }
        }
    }
    ~CallbackDepth() {
        if (L_)
            leaveNativeCall(L_);
    }
    CallbackDepth(const CallbackDepth&) = delete;
    CallbackDepth& operator=(const CallbackDepth&) = delete;

private:
    lua_State* L_ = nullptr;
};

// "%*" formats any value as tostring does; the other conversions are
// LuaJIT's. The format is rewritten with "%s" for each "%*" and those
// arguments are replaced by their text.
int stringFormat(lua_State* L) {
    std::size_t len = 0;
    const char* fmt = luaL_checklstring(L, 1, &len);
    CallbackDepth depth(L);
    if (!std::memchr(fmt, '*', len)) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 1);
        return 1;
    }
    std::string rewritten;
    rewritten.reserve(len);
    int arg = 1;
    for (std::size_t i = 0; i < len; ++i) {
        char c = fmt[i];
        rewritten += c;
        if (c != '%')
            continue;
        if (i + 1 < len && fmt[i + 1] == '%') {
            rewritten += '%';
            ++i;
            continue;
        }
        ++arg;
        if (i + 1 < len && fmt[i + 1] == '*') {
            luaL_checkany(L, arg);
            lua_pushvalue(L, lua_upvalueindex(2)); // tostring
            lua_pushvalue(L, arg);
            lua_call(L, 1, 1);
            lua_replace(L, arg);
            rewritten += 's';
            ++i;
        }
    }
    lua_pushlstring(L, rewritten.data(), rewritten.size());
    lua_replace(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

} // namespace

void openStringAdditions(lua_State* L) {
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "rep");
    lua_pushcclosure(L, stringRep, 1);
    lua_setfield(L, -2, "rep");
    lua_getfield(L, -1, "format");
    lua_getglobal(L, "tostring");
    lua_pushcclosure(L, stringFormat, 2);
    lua_setfield(L, -2, "format");
    lua_pop(L, 1);
    openStringPack(L);
}

} // namespace qor::luau
