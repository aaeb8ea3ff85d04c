// The functions and constants of Luau's math library that LuaJIT's lacks, and
// math.random's argument count.
#include "luau/libraries.h"

#include <lua.hpp>

#include <cmath>
#include <limits>
#include <numbers>

namespace qor::luau {

namespace {

// Improved Perlin noise over the classic permutation, doubled so that
// lookups need no wrap-around; computed in single precision throughout, so
// results match to the last bit wherever the same single-precision steps run.
constexpr unsigned char kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

unsigned char perm(int i) {
    return kPermutation[i & 255];
}

float fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

float lerp(float t, float a, float b) {
    return a + t * (b - a);
}

float grad(unsigned char hash, float x, float y, float z) {
    unsigned h = hash & 15;
    float u = h < 8 ? x : y;
    float v = h < 4 ? y : (h == 12 || h == 14) ? x : z;
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

float perlin(float x, float y, float z) {
    float xf = std::floor(x), yf = std::floor(y), zf = std::floor(z);
    int xi = static_cast<int>(xf) & 255, yi = static_cast<int>(yf) & 255, zi = static_cast<int>(zf) & 255;
    x -= xf;
    y -= yf;
    z -= zf;
    float u = fade(x), v = fade(y), w = fade(z);
    int a = perm(xi) + yi, aa = perm(a) + zi, ab = perm(a + 1) + zi;
    int b = perm(xi + 1) + yi, ba = perm(b) + zi, bb = perm(b + 1) + zi;
    return lerp(w,
                lerp(v, lerp(u, grad(perm(aa), x, y, z), grad(perm(ba), x - 1, y, z)),
                     lerp(u, grad(perm(ab), x, y - 1, z), grad(perm(bb), x - 1, y - 1, z))),
                lerp(v, lerp(u, grad(perm(aa + 1), x, y, z - 1), grad(perm(ba + 1), x - 1, y, z - 1)),
                     lerp(u, grad(perm(ab + 1), x, y - 1, z - 1), grad(perm(bb + 1), x - 1, y - 1, z - 1))));
}

int mathNoise(lua_State* L) {
    auto x = static_cast<float>(luaL_checknumber(L, 1));
    auto y = static_cast<float>(luaL_optnumber(L, 2, 0));
    auto z = static_cast<float>(luaL_optnumber(L, 3, 0));
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        lua_pushnumber(L, 0);
        return 1;
    }
    lua_pushnumber(L, perlin(x, y, z));
    return 1;
}

int mathLerp(lua_State* L) {
    double a = luaL_checknumber(L, 1);
    double b = luaL_checknumber(L, 2);
    double t = luaL_checknumber(L, 3);
    // Exact at both ends.
    lua_pushnumber(L, t == 1 ? b : a + (b - a) * t);
    return 1;
}

// clamp and sign read their arguments as numbers (numeric strings too).
int mathClamp(lua_State* L) {
    double v = luaL_checknumber(L, 1);
    double min = luaL_checknumber(L, 2);
    double max = luaL_checknumber(L, 3);
    luaL_argcheck(L, min <= max, 3, "max must be greater than or equal to min");
    double r = v < min ? min : v;
    lua_pushnumber(L, r > max ? max : r);
    return 1;
}

int mathSign(lua_State* L) {
    double v = luaL_checknumber(L, 1);
    lua_pushnumber(L, v > 0 ? 1 : v < 0 ? -1 : 0);
    return 1;
}

int mathMap(lua_State* L) {
    double x = luaL_checknumber(L, 1);
    double inMin = luaL_checknumber(L, 2);
    double inMax = luaL_checknumber(L, 3);
    double outMin = luaL_checknumber(L, 4);
    double outMax = luaL_checknumber(L, 5);
    lua_pushnumber(L, outMin + (x - inMin) * (outMax - outMin) / (inMax - inMin));
    return 1;
}

int mathIsNan(lua_State* L) {
    lua_pushboolean(L, std::isnan(luaL_checknumber(L, 1)));
    return 1;
}

int mathIsInf(lua_State* L) {
    lua_pushboolean(L, std::isinf(luaL_checknumber(L, 1)));
    return 1;
}

int mathIsFinite(lua_State* L) {
    lua_pushboolean(L, std::isfinite(luaL_checknumber(L, 1)));
    return 1;
}

int mathRandom(lua_State* L) {
    if (lua_gettop(L) > 2)
        return luaL_error(L, "wrong number of arguments");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

} // namespace

void openMathAdditions(lua_State* L) {
    lua_getglobal(L, "math");
    const luaL_Reg functions[] = {
        {"noise", mathNoise}, {"lerp", mathLerp},   {"clamp", mathClamp},       {"sign", mathSign}, {"map", mathMap},
        {"isnan", mathIsNan}, {"isinf", mathIsInf}, {"isfinite", mathIsFinite}, {nullptr, nullptr},
    };
    luaL_register(L, nullptr, functions);
    const std::pair<const char*, double> constants[] = {
        {"e", std::numbers::e},
        {"tau", 2 * std::numbers::pi},
        {"phi", std::numbers::phi},
        {"sqrt2", std::numbers::sqrt2},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& [name, value] : constants) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, name);
    }
    lua_getfield(L, -1, "random");
    lua_pushcclosure(L, mathRandom, 1);
    lua_setfield(L, -2, "random");
    lua_pop(L, 1);
}

} // namespace qor::luau
