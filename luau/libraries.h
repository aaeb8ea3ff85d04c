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
// True when the value at idx is a buffer.
bool isBuffer(lua_State* L, int idx);

} // namespace qor::luau
