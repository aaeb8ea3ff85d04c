#include "luau/libraries.h"
#include "luau/runtime.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qor::luau {

namespace {

constexpr const char* kBufferMeta = "qor.luau.buffer";
// The largest buffer a script may make; the state's memory cap usually bites first.
constexpr std::size_t kMaxBuffer = 1u << 30;

struct Buffer {
    std::size_t size;
    unsigned char bytes[1];
};

Buffer* check(lua_State* L, int idx) {
    if (!isBuffer(L, idx))
        luaL_typerror(L, idx, "buffer");
    return static_cast<Buffer*>(lua_touserdata(L, idx));
}

Buffer* make(lua_State* L, std::size_t size) {
    if (size > kMaxBuffer)
        ::luaL_error(L, "buffer size is too large");
    chargeBytes(L, size);
    auto* b = static_cast<Buffer*>(lua_newuserdata(L, offsetof(Buffer, bytes) + (size ? size : 1)));
    b->size = size;
    std::memset(b->bytes, 0, size ? size : 1);
    luaL_getmetatable(L, kBufferMeta);
    lua_setmetatable(L, -2);
    return b;
}

// A whole-number argument inside [0, limit], truncated toward zero as every
// whole-number argument is (so -0.75 is offset 0); out-of-range offsets and
// counts are the script's error.
std::size_t offsetArg(lua_State* L, int arg) {
    double d = luaL_checknumber(L, arg);
    if (!(d > -1 && d < 9e15))
        ::luaL_error(L, "buffer access out of bounds");
    return static_cast<std::size_t>(d);
}

void checkRange(lua_State* L, const Buffer* b, std::size_t offset, std::size_t count) {
    if (offset > b->size || count > b->size - offset)
        ::luaL_error(L, "buffer access out of bounds");
}

int create(lua_State* L) {
    double d = luaL_checknumber(L, 1);
    luaL_argcheck(L, d >= 0, 1, "size");
    make(L, d < 9e15 ? static_cast<std::size_t>(d) : kMaxBuffer + 1);
    return 1;
}

int fromstring(lua_State* L) {
    std::size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    Buffer* b = make(L, len);
    chargeBytes(L, len);
    std::memcpy(b->bytes, s, len);
    return 1;
}

int tostring(lua_State* L) {
    Buffer* b = check(L, 1);
    chargeBytes(L, b->size);
    lua_pushlstring(L, reinterpret_cast<const char*>(b->bytes), b->size);
    return 1;
}

int len(lua_State* L) {
    lua_pushnumber(L, static_cast<double>(check(L, 1)->size));
    return 1;
}

template <typename T>
int read(lua_State* L) {
    Buffer* b = check(L, 1);
    std::size_t offset = offsetArg(L, 2);
    checkRange(L, b, offset, sizeof(T));
    T value;
    std::memcpy(&value, b->bytes + offset, sizeof(T)); // the host is little-endian, as the format
    lua_pushnumber(L, static_cast<double>(value));
    return 1;
}

template <typename T>
int write(lua_State* L) {
    Buffer* b = check(L, 1);
    std::size_t offset = offsetArg(L, 2);
    double d = luaL_checknumber(L, 3);
    checkRange(L, b, offset, sizeof(T));
    T value;
    if constexpr (std::is_floating_point_v<T>) {
        value = static_cast<T>(d);
    } else {
        // Integers wrap modulo 2^bits after truncation, as bit32 does.
        double w = std::isfinite(d) ? std::fmod(std::trunc(d), 4294967296.0) : 0;
        if (w < 0)
            w += 4294967296.0;
        value = static_cast<T>(static_cast<std::uint32_t>(w));
    }
    std::memcpy(b->bytes + offset, &value, sizeof(T));
    return 0;
}

// A vector's first n components as contiguous little-endian f32s; the
// components a read does not give are 0.
template <int n>
int readvector(lua_State* L) {
    Buffer* b = check(L, 1);
    std::size_t offset = offsetArg(L, 2);
    checkRange(L, b, offset, n * sizeof(float));
    float v[3] = {0, 0, 0};
    std::memcpy(v, b->bytes + offset, n * sizeof(float));
    lua_pushvector(L, v[0], v[1], v[2]);
    return 1;
}

template <int n>
int writevector(lua_State* L) {
    Buffer* b = check(L, 1);
    std::size_t offset = offsetArg(L, 2);
    const float* v = luaL_checkvector(L, 3);
    checkRange(L, b, offset, n * sizeof(float));
    std::memcpy(b->bytes + offset, v, n * sizeof(float));
    return 0;
}

int readstring(lua_State* L) {
    Buffer* b = check(L, 1);
    // A negative size is refused before the offset is looked at.
    luaL_argcheck(L, luaL_checknumber(L, 3) >= 0, 3, "size");
    std::size_t offset = offsetArg(L, 2);
    std::size_t count = offsetArg(L, 3);
    checkRange(L, b, offset, count);
    chargeBytes(L, count);
    lua_pushlstring(L, reinterpret_cast<const char*>(b->bytes + offset), count);
    return 1;
}

int writestring(lua_State* L) {
    Buffer* b = check(L, 1);
    std::size_t offset = offsetArg(L, 2);
    std::size_t len = 0;
    const char* s = luaL_checklstring(L, 3, &len);
    std::size_t count = len;
    if (!lua_isnoneornil(L, 4)) {
        // A count below zero is refused before the bounds are looked at.
        luaL_argcheck(L, std::trunc(luaL_checknumber(L, 4)) >= 0, 4, "count");
        count = offsetArg(L, 4);
        if (count > len)
            ::luaL_error(L, "string length overflow");
    }
    checkRange(L, b, offset, count);
    chargeBytes(L, count);
    std::memcpy(b->bytes + offset, s, count);
    return 0;
}

int copy(lua_State* L) {
    Buffer* target = check(L, 1);
    std::size_t targetOffset = offsetArg(L, 2);
    Buffer* source = check(L, 3);
    std::size_t sourceOffset = lua_isnoneornil(L, 4) ? 0 : offsetArg(L, 4);
    if (sourceOffset > source->size)
        ::luaL_error(L, "buffer access out of bounds");
    std::size_t count = lua_isnoneornil(L, 5) ? source->size - sourceOffset : offsetArg(L, 5);
    checkRange(L, source, sourceOffset, count);
    checkRange(L, target, targetOffset, count);
    chargeBytes(L, count);
    std::memmove(target->bytes + targetOffset, source->bytes + sourceOffset, count);
    return 0;
}

// Orders two byte ranges as unsigned bytes: -1, 0 or 1. Without a count the
// ranges run to each buffer's end and a range that is a prefix of the other
// orders first.
int compare(lua_State* L) {
    Buffer* a = check(L, 1);
    std::size_t aOffset = offsetArg(L, 2);
    Buffer* b = check(L, 3);
    std::size_t bOffset = lua_isnoneornil(L, 4) ? 0 : offsetArg(L, 4);
    checkRange(L, a, aOffset, 0);
    checkRange(L, b, bOffset, 0);
    std::size_t aCount = a->size - aOffset;
    std::size_t bCount = b->size - bOffset;
    if (!lua_isnoneornil(L, 5)) {
        aCount = bCount = offsetArg(L, 5);
        checkRange(L, a, aOffset, aCount);
        checkRange(L, b, bOffset, bCount);
    }
    chargeBytes(L, std::min(aCount, bCount));
    int order = std::memcmp(a->bytes + aOffset, b->bytes + bOffset, std::min(aCount, bCount));
    if (order == 0)
        order = aCount < bCount ? -1 : aCount > bCount ? 1 : 0;
    lua_pushnumber(L, order < 0 ? -1 : order > 0 ? 1 : 0);
    return 1;
}

int fill(lua_State* L) {
    Buffer* b = check(L, 1);
    std::size_t offset = offsetArg(L, 2);
    double value = luaL_checknumber(L, 3);
    if (offset > b->size)
        ::luaL_error(L, "buffer access out of bounds");
    std::size_t count = lua_isnoneornil(L, 4) ? b->size - offset : offsetArg(L, 4);
    checkRange(L, b, offset, count);
    chargeBytes(L, count);
    double w = std::isfinite(value) ? std::fmod(std::trunc(value), 256.0) : 0;
    if (w < 0)
        w += 256.0;
    std::memset(b->bytes + offset, static_cast<int>(w), count);
    return 0;
}

// Bits at a bit offset, least significant first within each byte (the
// buffer is little-endian); at most 32 bits at once.
struct BitRange {
    std::size_t firstByte;
    std::size_t bytes;
    unsigned shift;
    std::uint64_t mask;
};

BitRange bitRange(lua_State* L, const Buffer* b) {
    double offset = luaL_checknumber(L, 2);
    double count = luaL_checknumber(L, 3);
    if (!(offset >= 0 && offset < 9e15))
        ::luaL_error(L, "buffer access out of bounds");
    if (!(count >= 0 && count <= 32))
        ::luaL_error(L, "bit count is out of range of [0; 32]");
    auto bitOffset = static_cast<std::uint64_t>(offset);
    auto bitCount = static_cast<unsigned>(count);
    if (bitOffset + bitCount > static_cast<std::uint64_t>(b->size) * 8)
        ::luaL_error(L, "buffer access out of bounds");
    BitRange r;
    r.firstByte = static_cast<std::size_t>(bitOffset / 8);
    r.bytes = static_cast<std::size_t>((bitOffset + bitCount + 7) / 8) - r.firstByte;
    r.shift = static_cast<unsigned>(bitOffset & 7);
    r.mask = (std::uint64_t{1} << bitCount) - 1;
    return r;
}

int readbits(lua_State* L) {
    Buffer* b = check(L, 1);
    BitRange r = bitRange(L, b);
    std::uint64_t data = 0;
    std::memcpy(&data, b->bytes + r.firstByte, r.bytes);
    lua_pushnumber(L, static_cast<double>((data >> r.shift) & r.mask));
    return 1;
}

int writebits(lua_State* L) {
    Buffer* b = check(L, 1);
    BitRange r = bitRange(L, b);
    double d = luaL_checknumber(L, 4);
    // As the other writes: the value wraps to 32 bits, then keeps its low bits.
    double w = std::isfinite(d) ? std::fmod(std::trunc(d), 4294967296.0) : 0;
    if (w < 0)
        w += 4294967296.0;
    auto value = static_cast<std::uint64_t>(w);
    std::uint64_t data = 0;
    std::memcpy(&data, b->bytes + r.firstByte, r.bytes);
    data = (data & ~(r.mask << r.shift)) | ((value & r.mask) << r.shift);
    std::memcpy(b->bytes + r.firstByte, &data, r.bytes);
    return 0;
}

} // namespace

bool isBuffer(lua_State* L, int idx) {
    if (!lua_isuserdata(L, idx) || lua_islightuserdata(L, idx) || !lua_getmetatable(L, idx))
        return false;
    luaL_getmetatable(L, kBufferMeta);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

void openBuffer(lua_State* L) {
    luaL_newmetatable(L, kBufferMeta);
    lua_pushliteral(L, "buffer");
    lua_setfield(L, -2, "__type");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
    const luaL_Reg functions[] = {
        {"create", create},
        {"fromstring", fromstring},
        {"tostring", tostring},
        {"len", len},
        {"readi8", read<std::int8_t>},
        {"readu8", read<std::uint8_t>},
        {"readi16", read<std::int16_t>},
        {"readu16", read<std::uint16_t>},
        {"readi32", read<std::int32_t>},
        {"readu32", read<std::uint32_t>},
        {"readf32", read<float>},
        {"readf64", read<double>},
        {"writei8", write<std::int8_t>},
        {"writeu8", write<std::uint8_t>},
        {"writei16", write<std::int16_t>},
        {"writeu16", write<std::uint16_t>},
        {"writei32", write<std::int32_t>},
        {"writeu32", write<std::uint32_t>},
        {"writef32", write<float>},
        {"writef64", write<double>},
        {"readvectorf32x2", readvector<2>},
        {"readvectorf32x3", readvector<3>},
        {"writevectorf32x2", writevector<2>},
        {"writevectorf32x3", writevector<3>},
        {"readstring", readstring},
        {"writestring", writestring},
        {"copy", copy},
        {"compare", compare},
        {"fill", fill},
        {"readbits", readbits},
        {"writebits", writebits},
        {nullptr, nullptr},
    };
    lua_newtable(L);
    luaL_register(L, nullptr, functions);
    lua_setglobal(L, "buffer");
}

} // namespace qor::luau
