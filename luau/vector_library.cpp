// Luau's vector value: three float components, compared, hashed and shown
// by value. LuaJIT has no such value type, so a vector is an immutable
// userdata interned by its components' bits: the same components always give
// the same object, which makes table keys and rawequal work by value. Zero
// components are stored as +0 (Luau treats -0 as 0 in equality and keys, so
// keeping one object per value needs one zero). Equality goes through __eq,
// which this VM also calls for an object compared with itself, so a vector
// with a NaN component is unequal to itself as in Luau; and such a vector is
// refused as a table key, as a NaN number is.
#include "luau/libraries.h"
#include "luau/runtime.h"

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <string>

// From our LuaJIT (scripts/luajit-luau.patch, lj_tab.c): marks a userdata
// block as one no table may take as a new key.
extern "C" void luaJIT_setnokey(void* block);

namespace qor::luau {

namespace {

constexpr const char* kVectorMeta = "qor.luau.vector";
constexpr const char* kVectorHostMeta = "qor.luau.vectorhost"; // the host's metatable for vectors
constexpr const char* kVectorInterned = "qor.luau.vectors";    // component bits -> vector (weak values)

constexpr int kComponents = 3;

struct Vec {
    float v[kComponents];
};

// Every native here holds the vectors' metatable and the intern table as its
// upvalues, so that telling and making vectors needs no registry lookup.
constexpr int kMetaUp = lua_upvalueindex(1);
constexpr int kInternUp = lua_upvalueindex(2);

// The vector at idx when its metatable is the one at meta; else null.
const float* toVecIn(lua_State* L, int idx, int meta) {
    void* p = lua_touserdata(L, idx);
    if (!p || lua_islightuserdata(L, idx) || !lua_getmetatable(L, idx))
        return nullptr;
    bool same = lua_rawequal(L, -1, meta) != 0;
    lua_pop(L, 1);
    return same ? static_cast<Vec*>(p)->v : nullptr;
}

// Pushes the one vector of v's components (meta and interned are absolute or
// upvalue indices).
void pushVecIn(lua_State* L, Vec v, int meta, int interned) {
    for (float& c : v.v)
        if (c == 0.0f)
            c = 0.0f; // -0 is 0: one object per value
    lua_pushlstring(L, reinterpret_cast<const char*>(v.v), sizeof v.v);
    lua_pushvalue(L, -1);
    lua_rawget(L, interned);
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    auto* block = static_cast<Vec*>(lua_newuserdata(L, sizeof(Vec)));
    *block = v;
    if (std::isnan(v.v[0]) || std::isnan(v.v[1]) || std::isnan(v.v[2]))
        luaJIT_setnokey(block); // as a NaN number, no key
    lua_pushvalue(L, meta);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_insert(L, -3); // vector, key, vector
    lua_rawset(L, interned);
}

const float* vecArg(lua_State* L, int idx) {
    return toVecIn(L, idx, kMetaUp);
}

// The name Luau gives the type of the value at idx: a userdata's __type
// (vectors and buffers carry theirs), or the basic type's.
std::string luauTypeName(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TUSERDATA && lua_getmetatable(L, idx)) {
        lua_getfield(L, -1, "__type");
        std::string name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "userdata";
        lua_pop(L, 2);
        return name;
    }
    return luaL_typename(L, idx);
}

[[noreturn]] void vectorArgError(lua_State* L, int narg, const char* expected) {
    bool missing = lua_gettop(L) < narg;
    if (!runningNativeIsNamed(L)) {
        // A host's unnamed native: Luau's text names no function.
        if (missing)
            qor::luau::luaL_error(L, "missing argument #%d (%s expected)", narg, expected);
        qor::luau::luaL_error(L, "invalid argument #%d (%s expected, got %s)", narg, expected,
                              luauTypeName(L, narg).c_str());
    }
    if (missing)
        luaL_typerror(L, narg, expected);
    std::string message = std::string(expected) + " expected, got " + luauTypeName(L, narg);
    luaL_argerror(L, narg, message.c_str());
    std::abort();
}

double checkNumber(lua_State* L, int narg) {
    if (lua_isnumber(L, narg))
        return lua_tonumber(L, narg);
    vectorArgError(L, narg, "number");
}

void pushVec(lua_State* L, const Vec& v) {
    pushVecIn(L, v, kMetaUp, kInternUp);
}

void pushVec(lua_State* L, float x, float y, float z) {
    Vec v{};
    v.v[0] = x;
    v.v[1] = y;
    v.v[2] = z;
    pushVec(L, v);
}

Vec toVec(const float* f) {
    Vec v{};
    for (int i = 0; i < kComponents; ++i)
        v.v[i] = f[i];
    return v;
}

// Arithmetic that vectors do not take, in Luau's words.
[[noreturn]] void arithError(lua_State* L, const char* op) {
    std::string a = luauTypeName(L, 1), b = luauTypeName(L, 2);
    if (a == b)
        qor::luau::luaL_error(L, "attempt to perform arithmetic (%s) on %s", op, a.c_str());
    qor::luau::luaL_error(L, "attempt to perform arithmetic (%s) on %s and %s", op, a.c_str(), b.c_str());
}

// A number operand of vector arithmetic: a number or a numeric string.
bool scalar(lua_State* L, int idx, float* out) {
    if (lua_type(L, idx) != LUA_TNUMBER && lua_type(L, idx) != LUA_TSTRING)
        return false;
    if (!lua_isnumber(L, idx))
        return false;
    *out = static_cast<float>(lua_tonumber(L, idx));
    return true;
}

enum class Op { Add, Sub, Mul, Div, Idiv };

float apply(Op op, float a, float b) {
    switch (op) {
        case Op::Add:
            return a + b;
        case Op::Sub:
            return a - b;
        case Op::Mul:
            return a * b;
        case Op::Div:
            return a / b;
        case Op::Idiv:
            return std::floor(a / b);
    }
    return 0;
}

// v op v for every operation; v op s and s op v for the scaling ones.
template <Op op>
int arith(lua_State* L) {
    static constexpr const char* kNames[] = {"add", "sub", "mul", "div", "idiv"};
    const float* a = vecArg(L, 1);
    const float* b = vecArg(L, 2);
    Vec r{};
    float s = 0;
    if (a && b) {
        for (int i = 0; i < kComponents; ++i)
            r.v[i] = apply(op, a[i], b[i]);
    } else if (op != Op::Add && op != Op::Sub && a && scalar(L, 2, &s)) {
        for (int i = 0; i < kComponents; ++i)
            r.v[i] = apply(op, a[i], s);
    } else if (op != Op::Add && op != Op::Sub && b && scalar(L, 1, &s)) {
        for (int i = 0; i < kComponents; ++i)
            r.v[i] = apply(op, s, b[i]);
    } else {
        arithError(L, kNames[static_cast<int>(op)]);
    }
    pushVec(L, r);
    return 1;
}

int unm(lua_State* L) {
    const float* a = vecArg(L, 1);
    pushVec(L, -a[0], -a[1], -a[2]);
    return 1;
}

int mod(lua_State* L) {
    arithError(L, "mod");
}

int pow(lua_State* L) {
    arithError(L, "pow");
}

int eq(lua_State* L) {
    const float* a = vecArg(L, 1);
    const float* b = vecArg(L, 2);
    lua_pushboolean(L, a && b && a[0] == b[0] && a[1] == b[1] && a[2] == b[2]);
    return 1;
}

int compare(lua_State* L, const char* op) {
    return qor::luau::luaL_error(L, "attempt to compare %s %s %s", luauTypeName(L, 1).c_str(), op,
                                 luauTypeName(L, 2).c_str());
}

int lt(lua_State* L) {
    return compare(L, "<");
}

int le(lua_State* L) {
    return compare(L, "<=");
}

int len(lua_State* L) {
    return qor::luau::luaL_error(L, "attempt to get length of a vector value");
}

int call(lua_State* L) {
    return qor::luau::luaL_error(L, "attempt to call a vector value");
}

int concat(lua_State* L) {
    return qor::luau::luaL_error(L, "attempt to concatenate %s with %s", luauTypeName(L, 1).c_str(),
                                 luauTypeName(L, 2).c_str());
}

int toString(lua_State* L) {
    const float* v = vecArg(L, 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 0; i < kComponents; ++i) {
        if (i)
            luaL_addstring(&b, ", ");
        lua_pushnumber(L, v[i]);
        lua_tostring(L, -1);
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    return 1;
}

[[noreturn]] void indexError(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING)
        qor::luau::luaL_error(L, "attempt to index vector with '%s'", lua_tostring(L, 2));
    qor::luau::luaL_error(L, "attempt to index vector with %s", luauTypeName(L, 2).c_str());
}

// Components by name (x, y, z and their capitals); other keys go to the
// host's metatable's __index when the host gave one.
int index(lua_State* L) {
    const float* v = vecArg(L, 1);
    std::size_t n = 0;
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &n) : nullptr;
    if (key && n == 1) {
        int c = key[0] | 0x20;
        if (c >= 'x' && c <= 'z') {
            lua_pushnumber(L, v[c - 'x']);
            return 1;
        }
    }
    lua_getfield(L, LUA_REGISTRYINDEX, kVectorHostMeta);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "__index");
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_gettable(L, -2);
            return 1;
        }
    }
    indexError(L);
}

int newindex(lua_State* L) {
    indexError(L);
}

// The library.

const float* check(lua_State* L, int narg) {
    const float* v = vecArg(L, narg);
    if (!v)
        vectorArgError(L, narg, "vector");
    return v;
}

int create(lua_State* L) {
    double x = checkNumber(L, 1);
    double y = checkNumber(L, 2);
    double z = lua_isnoneornil(L, 3) ? 0.0 : checkNumber(L, 3);
    pushVec(L, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return 1;
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec cross3(const float* a, const float* b) {
    Vec r{};
    r.v[0] = a[1] * b[2] - a[2] * b[1];
    r.v[1] = a[2] * b[0] - a[0] * b[2];
    r.v[2] = a[0] * b[1] - a[1] * b[0];
    return r;
}

int magnitude(lua_State* L) {
    const float* v = check(L, 1);
    lua_pushnumber(L, std::sqrt(dot3(v, v)));
    return 1;
}

int normalize(lua_State* L) {
    const float* v = check(L, 1);
    float inv = 1.0f / std::sqrt(dot3(v, v));
    pushVec(L, v[0] * inv, v[1] * inv, v[2] * inv);
    return 1;
}

int cross(lua_State* L) {
    const float* a = check(L, 1);
    const float* b = check(L, 2);
    pushVec(L, cross3(a, b));
    return 1;
}

int dot(lua_State* L) {
    const float* a = check(L, 1);
    const float* b = check(L, 2);
    lua_pushnumber(L, dot3(a, b));
    return 1;
}

// The angle between a and b in radians; with an axis, negative when the
// turn from a to b is clockwise about it.
int angle(lua_State* L) {
    const float* a = check(L, 1);
    const float* b = check(L, 2);
    const float* axis = lua_isnoneornil(L, 3) ? nullptr : check(L, 3);
    Vec c = cross3(a, b);
    double sinA = std::sqrt(static_cast<double>(dot3(c.v, c.v)));
    double cosA = dot3(a, b);
    double result = std::atan2(sinA, cosA);
    if (axis && dot3(c.v, axis) < 0.0f)
        result = -result;
    lua_pushnumber(L, result);
    return 1;
}

template <float (*f)(float)>
int componentwise(lua_State* L) {
    const float* v = check(L, 1);
    pushVec(L, f(v[0]), f(v[1]), f(v[2]));
    return 1;
}

float floorf_(float x) {
    return std::floor(x);
}
float ceilf_(float x) {
    return std::ceil(x);
}
float absf_(float x) {
    return std::fabs(x);
}
float signf_(float x) {
    return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f;
}

int clamp(lua_State* L) {
    const float* v = check(L, 1);
    const float* lo = check(L, 2);
    const float* hi = check(L, 3);
    static constexpr const char* kNames[] = {"x", "y", "z"};
    Vec r{};
    for (int i = 0; i < kComponents; ++i) {
        if (lo[i] > hi[i]) {
            std::string message =
                std::string("max.") + kNames[i] + " must be greater than or equal to min." + kNames[i];
            luaL_argerror(L, 3, message.c_str());
        }
        r.v[i] = v[i] < lo[i] ? lo[i] : v[i] > hi[i] ? hi[i] : v[i];
    }
    pushVec(L, r);
    return 1;
}

template <bool isMax>
int extreme(lua_State* L) {
    int n = lua_gettop(L);
    Vec r = toVec(check(L, 1));
    for (int arg = 2; arg <= n; ++arg) {
        const float* b = check(L, arg);
        for (int i = 0; i < kComponents; ++i)
            r.v[i] = isMax ? (b[i] > r.v[i] ? b[i] : r.v[i]) : (b[i] < r.v[i] ? b[i] : r.v[i]);
    }
    pushVec(L, r);
    return 1;
}

int lerp(lua_State* L) {
    const float* a = check(L, 1);
    const float* b = check(L, 2);
    float t = static_cast<float>(checkNumber(L, 3));
    Vec r{};
    for (int i = 0; i < kComponents; ++i)
        r.v[i] = t == 1.0f ? b[i] : a[i] + (b[i] - a[i]) * t;
    pushVec(L, r);
    return 1;
}

} // namespace

void lua_pushvector(lua_State* L, float x, float y, float z) {
    luaL_getmetatable(L, kVectorMeta);
    lua_getfield(L, LUA_REGISTRYINDEX, kVectorInterned);
    int top = lua_gettop(L);
    Vec v{};
    v.v[0] = x;
    v.v[1] = y;
    v.v[2] = z;
    pushVecIn(L, v, top - 1, top);
    lua_replace(L, top - 1);
    lua_pop(L, 1);
}

const float* lua_tovector(lua_State* L, int idx) {
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    luaL_getmetatable(L, kVectorMeta);
    const float* v = toVecIn(L, idx, lua_gettop(L));
    lua_pop(L, 1);
    return v;
}

int lua_isvector(lua_State* L, int idx) {
    return lua_tovector(L, idx) != nullptr ? 1 : 0;
}

const float* luaL_checkvector(lua_State* L, int narg) {
    const float* v = lua_tovector(L, narg);
    if (!v)
        vectorArgError(L, narg, "vector");
    return v;
}

void setVectorMetatable(lua_State* L) {
    lua_setfield(L, LUA_REGISTRYINDEX, kVectorHostMeta);
}

bool pushVectorMetatable(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kVectorHostMeta);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

namespace {

// Sets each function into the table on top as a closure over the vectors'
// metatable and intern table.
void registerWithUpvalues(lua_State* L, const luaL_Reg* functions) {
    for (const luaL_Reg* f = functions; f->name; ++f) {
        luaL_getmetatable(L, kVectorMeta);
        lua_getfield(L, LUA_REGISTRYINDEX, kVectorInterned);
        lua_pushcclosure(L, f->func, 2);
        lua_setfield(L, -2, f->name);
    }
}

} // namespace

void openVector(lua_State* L) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kVectorInterned);

    luaL_newmetatable(L, kVectorMeta);
    const luaL_Reg metamethods[] = {
        {"__index", index},
        {"__newindex", newindex},
        {"__eq", eq},
        {"__add", arith<Op::Add>},
        {"__sub", arith<Op::Sub>},
        {"__mul", arith<Op::Mul>},
        {"__div", arith<Op::Div>},
        {"__idiv", arith<Op::Idiv>},
        {"__mod", mod},
        {"__pow", pow},
        {"__unm", unm},
        {"__lt", lt},
        {"__le", le},
        {"__len", len},
        {"__call", call},
        {"__concat", concat},
        {"__tostring", toString},
        {nullptr, nullptr},
    };
    registerWithUpvalues(L, metamethods);
    lua_pushliteral(L, "vector");
    lua_setfield(L, -2, "__type");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);

    const luaL_Reg functions[] = {
        {"create", create},
        {"magnitude", magnitude},
        {"normalize", normalize},
        {"cross", cross},
        {"dot", dot},
        {"angle", angle},
        {"floor", componentwise<floorf_>},
        {"ceil", componentwise<ceilf_>},
        {"abs", componentwise<absf_>},
        {"sign", componentwise<signf_>},
        {"clamp", clamp},
        {"max", extreme<true>},
        {"min", extreme<false>},
        {"lerp", lerp},
        {nullptr, nullptr},
    };
    lua_newtable(L);
    registerWithUpvalues(L, functions);
    lua_pushvector(L, 0, 0, 0);
    lua_setfield(L, -2, "zero");
    lua_pushvector(L, 1, 1, 1);
    lua_setfield(L, -2, "one");
    lua_setglobal(L, "vector");
}

} // namespace qor::luau
