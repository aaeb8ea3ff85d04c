#include "luau/libraries.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>

namespace qor::luau {

namespace {

constexpr std::uint32_t kMaxCode = 0x10FFFF;

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes one sequence at s (n bytes left); returns its length, 0 when invalid
// (overlong forms, surrogates and codes above U+10FFFF are invalid).
int decode(const unsigned char* s, std::size_t n, std::uint32_t& code) {
    unsigned char c = s[0];
    if (c < 0x80) {
        code = c;
        return 1;
    }
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0 || c >= 0xF8 || static_cast<std::size_t>(length) > n)
        return 0;
    std::uint32_t value = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(s[i]))
            return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[length] || value > kMaxCode || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code = value;
    return length;
}

// A position argument: negative counts from the end.
long long position(lua_State* L, int arg, long long def, std::size_t len) {
    double d = luaL_optnumber(L, arg, static_cast<double>(def));
    if (!std::isfinite(d) || std::fabs(d) > 9e15)
        luaL_argerror(L, arg, "number has no integer representation");
    auto pos = static_cast<long long>(d);
    if (pos >= 0)
        return pos;
    if (static_cast<std::size_t>(-pos) > len)
        return 0;
    return static_cast<long long>(len) + pos + 1;
}

void pushChar(luaL_Buffer* b, lua_State* L, int arg) {
    double d = luaL_checknumber(L, arg);
    luaL_argcheck(L, d >= 0 && d <= kMaxCode, arg, "value out of range");
    auto code = static_cast<std::uint32_t>(d);
    char out[4];
    int n;
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        n = 1;
    } else if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        n = 2;
    } else if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        n = 3;
    } else {
        out[0] = static_cast<char>(0xF0 | (code >> 18));
        out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (code & 0x3F));
        n = 4;
    }
    luaL_addlstring(b, out, static_cast<std::size_t>(n));
}

int utf8Char(lua_State* L) {
    int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i)
        pushChar(&b, L, i);
    luaL_pushresult(&b);
    return 1;
}

// utf8.len(s, i, j): the number of characters between i and j, or nil and the
// position of the first invalid byte.
int utf8Len(lua_State* L) {
    std::size_t len = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &len));
    long long i = position(L, 2, 1, len);
    long long j = position(L, 3, -1, len);
    luaL_argcheck(L, 1 <= i && i <= static_cast<long long>(len) + 1, 2, "initial position out of string");
    luaL_argcheck(L, j <= static_cast<long long>(len), 3, "final position out of string");
    // Decoded a byte at a time: charged as a loop over them would be.
    if (j >= i)
        luaJIT_safepoints(L, static_cast<std::size_t>(j - i + 1) / 4);
    long long count = 0;
    long long p = i - 1;
    while (p < j) {
        std::uint32_t code = 0;
        int n = decode(s + p, len - static_cast<std::size_t>(p), code);
        if (n == 0) {
            lua_pushnil(L);
            lua_pushnumber(L, static_cast<double>(p + 1));
            return 2;
        }
        p += n;
        ++count;
    }
    lua_pushnumber(L, static_cast<double>(count));
    return 1;
}

int utf8Codepoint(lua_State* L) {
    std::size_t len = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &len));
    long long i = position(L, 2, 1, len);
    long long j = position(L, 3, i, len);
    luaL_argcheck(L, i >= 1, 2, "out of range");
    luaL_argcheck(L, j <= static_cast<long long>(len), 3, "out of range");
    if (i > j)
        return 0;
    if (j - i >= 0x7FFFFFFF)
        luaL_error(L, "string slice too long");
    luaL_checkstack(L, static_cast<int>(j - i + 1), "string slice too long");
    luaJIT_safepoints(L, static_cast<std::size_t>(j - i + 1) * 2); // a loop turn a code point
    int results = 0;
    long long p = i - 1;
    while (p < j) {
        std::uint32_t code = 0;
        int n = decode(s + p, len - static_cast<std::size_t>(p), code);
        if (n == 0)
            luaL_error(L, "invalid UTF-8 code");
        lua_pushnumber(L, code);
        ++results;
        p += n;
    }
    return results;
}

// utf8.offset(s, n, i): the byte position where the n-th character counted
// from position i starts.
int utf8Offset(lua_State* L) {
    std::size_t len = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &len));
    double nd = luaL_checknumber(L, 2);
    luaL_argcheck(L, std::isfinite(nd) && std::fabs(nd) < 9e15, 2, "number has no integer representation");
    auto n = static_cast<long long>(nd);
    long long def = n >= 0 ? 1 : static_cast<long long>(len) + 1;
    long long i = position(L, 3, def, len);
    luaL_argcheck(L, 1 <= i && i <= static_cast<long long>(len) + 1, 3, "position out of range");
    long long p = i - 1;
    auto cont = [&](long long at) { return at < static_cast<long long>(len) && isContinuation(s[at]); };
    if (n == 0) {
        while (p > 0 && cont(p))
            --p;
    } else {
        if (cont(p))
            luaL_error(L, "initial position is a continuation byte");
        if (n < 0) {
            while (n < 0 && p > 0) {
                do {
                    --p;
                } while (p > 0 && cont(p));
                ++n;
            }
        } else {
            --n;
            while (n > 0 && p < static_cast<long long>(len)) {
                do {
                    ++p;
                } while (cont(p));
                --n;
            }
        }
    }
    if (n == 0)
        lua_pushnumber(L, static_cast<double>(p + 1));
    else
        lua_pushnil(L);
    return 1;
}

int codesStep(lua_State* L) {
    std::size_t len = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &len));
    // The position is read as a number without a check: nil or a position
    // before the start begins at the first byte.
    double at = lua_tonumber(L, 2);
    long long p = at >= 1 && at <= static_cast<double>(len) ? static_cast<long long>(at) - 1
                  : at >= 1                                 ? static_cast<long long>(len)
                                                            : -1;
    if (p < 0) {
        p = 0;
    } else if (p < static_cast<long long>(len)) {
        ++p;
        while (p < static_cast<long long>(len) && isContinuation(s[p]))
            ++p;
    }
    if (p >= static_cast<long long>(len))
        return 0;
    std::uint32_t code = 0;
    auto n = static_cast<std::size_t>(decode(s + p, len - static_cast<std::size_t>(p), code));
    // A continuation byte right after a whole sequence belongs to none.
    if (n == 0 || (static_cast<std::size_t>(p) + n < len && isContinuation(s[p + n])))
        luaL_error(L, "invalid UTF-8 code");
    lua_pushnumber(L, static_cast<double>(p + 1));
    lua_pushnumber(L, code);
    return 2;
}

int utf8Codes(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_pushcfunction(L, codesStep);
    lua_pushvalue(L, 1);
    lua_pushnumber(L, 0);
    return 3;
}

} // namespace

void openUtf8(lua_State* L) {
    const luaL_Reg functions[] = {
        {"char", utf8Char},     {"len", utf8Len},     {"codepoint", utf8Codepoint},
        {"offset", utf8Offset}, {"codes", utf8Codes}, {nullptr, nullptr},
    };
    lua_newtable(L);
    luaL_register(L, nullptr, functions);
    // %z: patterns here cannot hold a zero byte.
    lua_pushliteral(L, "[%z\x01-\x7F\xC2-\xF4][\x80-\xBF]*");
    lua_setfield(L, -2, "charpattern");
    lua_setglobal(L, "utf8");
}

} // namespace qor::luau
