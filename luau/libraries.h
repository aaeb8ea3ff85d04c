// Luau's libraries that LuaJIT lacks, written against LuaJIT's C API. Each
// opener sets one global table; luaL_openlibs calls them.
#pragma once

struct lua_State;

namespace qor::luau {

// bit32: 32-bit unsigned bit operations (results from 0 to 4294967295).
void openBit32(lua_State* L);
// utf8: char, charpattern, codes, codepoint, len, offset.
void openUtf8(lua_State* L);
// buffer: fixed-size mutable byte arrays with little-endian reads and writes.
void openBuffer(lua_State* L);
// math: noise, lerp, map, isnan, isinf, isfinite, the constants e, tau, phi,
// sqrt2 and nan; random refuses more than two arguments.
void openMathAdditions(lua_State* L);
// table: insert outside the array, create with an array part, sort that
// refuses a comparator changing the array, move over present elements.
void openTableAdditions(lua_State* L);
// string: rep refuses results over its limit, format knows "%*"; and pack,
// unpack, packsize (openStringPack, which openStringAdditions calls).
void openStringAdditions(lua_State* L);
void openStringPack(lua_State* L);
// coroutine: close, and status and resume aware of closed coroutines.
void openCoroutineAdditions(lua_State* L);
// coroutine.running (nil on the main thread) and os.date's specifier check.
void openBaseAdditions(lua_State* L);
// vector: create, the constants zero and one, and magnitude, normalize,
// cross, dot, angle, floor, ceil, abs, sign, clamp, max, min, lerp; the
// vector values' metatable.
void openVector(lua_State* L);
// Pushes the host's metatable for vectors (setVectorMetatable) and returns
// true; false, with nothing pushed, when the host gave none.
bool pushVectorMetatable(lua_State* L);
// True when the value at idx is a buffer.
bool isBuffer(lua_State* L, int idx);
// True unless the running native was pushed without a debug name (a host's
// unnamed native, whose argument errors name no function).
bool runningNativeIsNamed(lua_State* L);
// Pushes the registry's table under key, made weak-keyed the first time.
void pushWeakKeyedRegistryTable(lua_State* L, const char* key);

} // namespace qor::luau
