#include "modes/mapgen/arena_params.h"

#include "luau/runtime.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace qor::mapgen {

#define QOR_FIELD(i, name, kind)                                                                \
    {                                                                                           \
        1u << (i), #name, ArenaFieldKind::kind, [](ArenaParams& p) -> void* { return &p.name; } \
    }

const ArenaField kArenaFields[31] = {
    QOR_FIELD(0, title, String),      QOR_FIELD(1, author, String),    QOR_FIELD(2, gameFlags, U32),
    QOR_FIELD(3, minPlayers, U8),     QOR_FIELD(4, maxPlayers, U8),    QOR_FIELD(5, centerX, I32),
    QOR_FIELD(6, centerY, I32),       QOR_FIELD(7, radius, I32),       QOR_FIELD(8, segments, I32),
    QOR_FIELD(9, corridor, I32),      QOR_FIELD(10, endRadius, I32),   QOR_FIELD(11, wallSet, String),
    QOR_FIELD(12, floorName, String), QOR_FIELD(13, ambient, U32),     QOR_FIELD(14, biome, String),
    QOR_FIELD(15, playerStarts, I32), QOR_FIELD(16, items, Strings),   QOR_FIELD(17, chests, Strings),
    QOR_FIELD(18, monsters, Strings), QOR_FIELD(19, centre, Strings),  QOR_FIELD(20, questExit, Bool),
    QOR_FIELD(21, gates, Gates),      QOR_FIELD(22, writeGates, Bool), QOR_FIELD(23, signs, Strings),
    QOR_FIELD(24, traps, I32),        QOR_FIELD(25, puzzles, I32),     QOR_FIELD(26, ambushes, I32),
    QOR_FIELD(27, doors, I32),        QOR_FIELD(28, obelisks, I32),    QOR_FIELD(29, depth, I32),
    QOR_FIELD(30, seed, U32),
};

#undef QOR_FIELD

namespace {

// A number as a signed field holds it: NaN 0, held to the 32-bit range.
std::int32_t toI32(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

// The low 64 bits of the whole number (two's complement), 0 beyond 2^64.
std::uint64_t lowBits(double v) {
    if (!std::isfinite(v))
        return 0;
    const double t = std::trunc(v);
    if (std::fabs(t) >= 18446744073709551616.0)
        return 0;
    if (t >= 9223372036854775808.0)
        return static_cast<std::uint64_t>(t);
    if (t < -9223372036854775808.0) // wraps round 2^64, exactly: such a number is a multiple of 2048
        return static_cast<std::uint64_t>(t + 18446744073709551616.0);
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
}

std::string stringForm(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TSTRING && lua_type(L, idx) != LUA_TNUMBER)
        return {};
    std::size_t size = 0;
    lua_pushvalue(L, idx); // lua_tolstring turns a number into a string in place
    const char* text = lua_tolstring(L, -1, &size);
    std::string out(text, size);
    lua_pop(L, 1);
    return out;
}

// Pushes t[name]: raw (a read-only table's contents) or indexed.
void fetch(lua_State* L, int t, const char* name, bool raw) {
    if (raw)
        luau::lua_rawgetfield(L, t, name);
    else
        lua_getfield(L, t, name);
}

std::vector<std::string> readStrings(lua_State* L, int list) {
    std::vector<std::string> out;
    luau::pushTableContents(L, list);
    const int t = lua_gettop(L);
    const std::size_t n = lua_objlen(L, t);
    for (std::size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, t, static_cast<int>(i));
        out.push_back(stringForm(L, -1));
        lua_pop(L, 1);
        if (i % 256 == 0)
            luau::passSafepoint(L);
    }
    lua_pop(L, 1);
    return out;
}

std::vector<ArenaGate> readGates(lua_State* L, int list, bool strict) {
    std::vector<ArenaGate> out;
    luau::pushTableContents(L, list);
    const int t = lua_gettop(L);
    const std::size_t n = lua_objlen(L, t);
    for (std::size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, t, static_cast<int>(i));
        const int item = lua_gettop(L);
        ArenaGate gate;
        // An item that is no table is an empty gate; it is never indexed.
        if (lua_istable(L, item)) {
            for (auto [name, field] :
                 {std::pair{"type", &gate.type}, std::pair{"toBiome", &gate.toBiome}, std::pair{"sign", &gate.sign}}) {
                fetch(L, item, name, strict);
                if (!lua_isnil(L, -1))
                    *field = stringForm(L, -1);
                lua_pop(L, 1);
            }
        }
        out.push_back(std::move(gate));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

double numberOf(lua_State* L, int idx) {
    if (lua_isboolean(L, idx))
        return lua_toboolean(L, idx) ? 1 : 0;
    return lua_tonumber(L, idx);
}

} // namespace

void readArenaParams(lua_State* L, int index, ArenaParams& out, std::uint32_t mask, bool strict) {
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    const int top = lua_gettop(L);
    for (const ArenaField& f : kArenaFields) {
        if (!(mask & f.bit))
            continue;
        fetch(L, index, f.name, strict);
        const int v = lua_gettop(L);
        void* member = f.member(out);
        const bool isNil = lua_isnil(L, v);
        const bool numeric = strict ? lua_isnumber(L, v) != 0 : !isNil;
        switch (f.kind) {
            case ArenaFieldKind::I32:
                if (numeric)
                    *static_cast<std::int32_t*>(member) = toI32(numberOf(L, v));
                break;
            case ArenaFieldKind::U32:
                if (numeric)
                    *static_cast<std::uint32_t*>(member) = static_cast<std::uint32_t>(lowBits(numberOf(L, v)));
                break;
            case ArenaFieldKind::U8:
                if (numeric)
                    *static_cast<std::uint8_t*>(member) = static_cast<std::uint8_t>(lowBits(numberOf(L, v)));
                break;
            case ArenaFieldKind::Bool:
                if (lua_isboolean(L, v))
                    *static_cast<bool*>(member) = lua_toboolean(L, v) != 0;
                else if (!strict && !isNil)
                    *static_cast<bool*>(member) = lua_tonumber(L, v) != 0 || std::isnan(lua_tonumber(L, v));
                break;
            case ArenaFieldKind::String:
                if (strict ? (lua_type(L, v) == LUA_TSTRING || lua_type(L, v) == LUA_TNUMBER) : !isNil)
                    *static_cast<std::string*>(member) = stringForm(L, v);
                break;
            case ArenaFieldKind::Strings:
                if (lua_istable(L, v))
                    *static_cast<std::vector<std::string>*>(member) = readStrings(L, v);
                else if (!strict && !isNil)
                    static_cast<std::vector<std::string>*>(member)->clear();
                break;
            case ArenaFieldKind::Gates:
                if (lua_istable(L, v))
                    *static_cast<std::vector<ArenaGate>*>(member) = readGates(L, v, strict);
                else if (!strict && !isNil)
                    static_cast<std::vector<ArenaGate>*>(member)->clear();
                break;
        }
        lua_settop(L, top);
    }
}

void pushArenaParams(lua_State* L, const ArenaParams& params, std::uint32_t mask) {
    lua_createtable(L, 0, std::popcount(mask & kAllArenaFields));
    ArenaParams& p = const_cast<ArenaParams&>(params); // the accessors only read here
    const auto pushString = [&](const std::string& s) { lua_pushlstring(L, s.data(), s.size()); };
    for (const ArenaField& f : kArenaFields) {
        if (!(mask & f.bit))
            continue;
        void* member = f.member(p);
        switch (f.kind) {
            case ArenaFieldKind::I32:
                lua_pushnumber(L, *static_cast<std::int32_t*>(member));
                break;
            case ArenaFieldKind::U32:
                lua_pushnumber(L, *static_cast<std::uint32_t*>(member));
                break;
            case ArenaFieldKind::U8:
                lua_pushnumber(L, *static_cast<std::uint8_t*>(member));
                break;
            case ArenaFieldKind::Bool:
                lua_pushboolean(L, *static_cast<bool*>(member) ? 1 : 0);
                break;
            case ArenaFieldKind::String:
                pushString(*static_cast<std::string*>(member));
                break;
            case ArenaFieldKind::Strings: {
                const auto& list = *static_cast<std::vector<std::string>*>(member);
                lua_createtable(L, static_cast<int>(list.size()), 0);
                for (std::size_t i = 0; i < list.size(); ++i) {
                    pushString(list[i]);
                    lua_rawseti(L, -2, static_cast<int>(i + 1));
                }
                break;
            }
            case ArenaFieldKind::Gates: {
                const auto& list = *static_cast<std::vector<ArenaGate>*>(member);
                lua_createtable(L, static_cast<int>(list.size()), 0);
                for (std::size_t i = 0; i < list.size(); ++i) {
                    lua_createtable(L, 0, 3);
                    pushString(list[i].type);
                    lua_setfield(L, -2, "type");
                    pushString(list[i].toBiome);
                    lua_setfield(L, -2, "toBiome");
                    pushString(list[i].sign);
                    lua_setfield(L, -2, "sign");
                    lua_rawseti(L, -2, static_cast<int>(i + 1));
                }
                break;
            }
        }
        lua_setfield(L, -2, f.name);
    }
}

} // namespace qor::mapgen
