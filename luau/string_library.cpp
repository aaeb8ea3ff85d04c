// Luau's string.rep limit over LuaJIT's, and string.format's "%*" and its
// nesting count through LuaJIT's own string.format.
#include "luau/libraries.h"
#include "luau/runtime.h"

#include <lua.hpp>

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

// The tostring "%*" formats with, as it was when the library opened.
constexpr const char* kFormatTostringKey = "qor.luau.format.tostring";

// Counts one native nesting while a call out of string.format runs.
class CallbackDepth {
public:
    explicit CallbackDepth(lua_State* L) : L_(L) {
        if (!enterNativeCall(L))
            ::luaL_error(L, "stack overflow (calls nested too deep through library functions)");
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

} // namespace

void openStringAdditions(lua_State* L) {
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "rep");
    lua_pushcclosure(L, stringRep, 1);
    lua_setfield(L, -2, "rep");
    lua_getglobal(L, "tostring");
    lua_setfield(L, LUA_REGISTRYINDEX, kFormatTostringKey);
    luaJIT_setstrfmthook(L, formatHook);
    lua_pop(L, 1);
    openStringPack(L);
}

} // namespace qor::luau
