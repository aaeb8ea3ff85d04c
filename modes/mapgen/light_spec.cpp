// The light table of `w:thing(type, x, y, { light = {...} })` as the stock
// light record; what a script leaves out is a steady coloured light.
#include "modes/mapgen/map_natives.h"

#include "luau/runtime.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace qor::mapgen {

namespace {

// The reach the game gives a light of intensity i.
std::int64_t intensityRadius(double i) {
    constexpr double d = 0.9610000456450507;
    if (i <= 1)
        return 0;
    if (i <= 31)
        return static_cast<std::int64_t>(std::floor(std::sqrt(i * i / d * ((i + 4) / 5 + 1))));
    return static_cast<std::int64_t>(std::floor(std::sqrt(i * i / d * 8)));
}

map::xfer::Colour colourOf(std::uint32_t packed) {
    return {static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
            static_cast<std::uint8_t>(packed >> 16)};
}

// The key table under key (which must be a table when not nil), at most 16
// entries; read(entry index from 0) with the entry on top of the stack.
template <class Read>
void readKeys(lua_State* L, int t, const char* key, const char* label, Read&& read) {
    luau::lua_rawgetfield(L, t, key);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int at = lua_gettop(L);
    luaL_checktype(L, at, LUA_TTABLE);
    luau::pushTableContents(L, at);
    const int keys = lua_gettop(L);
    const std::size_t n = lua_objlen(L, keys);
    if (n > 16)
        luau::luaL_error(L, "%s: at most %d", label, 16);
    for (std::size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, keys, static_cast<int>(i));
        read(i - 1);
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
}

} // namespace

map::xfer::InvisibleLight readLightSpec(lua_State* L, int t) {
    t = t < 0 ? lua_gettop(L) + t + 1 : t;
    map::xfer::InvisibleLight light{};
    light.unused = 128;
    light.type = static_cast<std::uint32_t>(wholeField(L, t, "type", 2, 0, 2, "light: type"));

    luau::lua_rawgetfield(L, t, "intensity");
    float intensity = 0;
    if (lua_isnumber(L, -1)) {
        const double v = lua_tonumber(L, -1);
        if (!(v >= 0 && v <= 63)) {
            const std::string text = fmt::format("light: intensity {:f} isn't from 0 to 63", v);
            luau::luaL_error(L, "%s", text.c_str());
        }
        intensity = static_cast<float>(v);
    }
    lua_pop(L, 1);
    const double wide = intensity;
    light.intensity = intensity;
    light.intensityFixed = static_cast<std::int32_t>(std::floor(65536.0 * wide + 0.5));
    const std::int64_t r = intensityRadius(wide);

    luau::lua_rawgetfield(L, t, "radius");
    const bool radiusGiven = lua_isnumber(L, -1) != 0;
    lua_pop(L, 1);
    std::int64_t radius = r;
    if (radiusGiven) {
        radius = static_cast<std::int64_t>(wholeField(L, t, "radius", 0, 0, 2147483647.0, "light: radius"));
        if (radius != r && radius != r + 1)
            luau::luaL_error(L, "thing: light radius %d isn't %d (the intensity's) or %d", static_cast<int>(radius),
                             static_cast<int>(r), static_cast<int>(r + 1));
    }
    light.radius = static_cast<std::uint32_t>(radius);

    luau::lua_rawgetfield(L, t, "color");
    if (!lua_isnil(L, -1)) {
        const map::xfer::Colour c = colourOf(readColour(L, "light: color"));
        light.red = c.red, light.green = c.green, light.blue = c.blue;
    }
    lua_pop(L, 1);
    light.direction = static_cast<std::uint16_t>(wholeField(L, t, "direction", 0, 0, 65535, "light: direction"));
    light.cone = static_cast<std::uint16_t>(wholeField(L, t, "cone", 0, 0, 65535, "light: cone"));
    luau::lua_rawgetfield(L, t, "omni");
    light.omni = lua_isboolean(L, -1) && !lua_toboolean(L, -1) ? 0 : 0xFFFF;
    lua_pop(L, 1);
    light.anim = static_cast<std::uint16_t>(wholeField(L, t, "anim", 21, 0, 65535, "light: anim"));

    luau::lua_rawgetfield(L, t, "colorKeys");
    if (lua_isnil(L, -1))
        light.colorKeys[0] = {static_cast<std::uint8_t>(light.red), static_cast<std::uint8_t>(light.green),
                              static_cast<std::uint8_t>(light.blue)};
    lua_pop(L, 1);
    luau::lua_rawgetfield(L, t, "intensityKeys");
    if (lua_isnil(L, -1))
        light.intensityKeys[0] = static_cast<std::uint8_t>(static_cast<int>(intensity));
    lua_pop(L, 1);
    readKeys(L, t, "colorKeys", "light: colorKeys",
             [&](std::size_t i) { light.colorKeys[i] = colourOf(readColour(L, "light: colorKeys")); });
    const auto byteKeys = [&](const char* key, const char* label, std::array<std::uint8_t, 16>& keys) {
        readKeys(L, t, key, label, [&](std::size_t i) {
            const double v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
            keys[i] = static_cast<std::uint8_t>(checkWhole(L, v, 0, 255, label));
        });
    };
    byteKeys("intensityKeys", "light: intensityKeys", light.intensityKeys);
    byteKeys("coneKeys", "light: coneKeys", light.coneKeys);
    light.colorStep = static_cast<std::uint16_t>(wholeField(L, t, "colorStep", 0, 0, 65535, "light: colorStep"));
    light.intensityStep =
        static_cast<std::uint16_t>(wholeField(L, t, "intensityStep", 0, 0, 65535, "light: intensityStep"));
    light.coneStep = static_cast<std::uint16_t>(wholeField(L, t, "coneStep", 0, 0, 65535, "light: coneStep"));
    light.target = static_cast<std::uint32_t>(wholeField(L, t, "target", 0, 0, 4294967295.0, "light: target"));
    light.rotationSpeed =
        static_cast<std::int16_t>(wholeField(L, t, "rotationSpeed", 0, -32768, 32767, "light: rotationSpeed"));
    light.rotationMax = static_cast<std::uint16_t>(wholeField(L, t, "rotationMax", 0, 0, 65535, "light: rotationMax"));
    light.unused = static_cast<std::uint8_t>(wholeField(L, t, "unused", 128, 0, 255, "light: unused"));
    luau::lua_rawgetfield(L, t, "anti");
    light.anti = lua_toboolean(L, -1) ? 1 : 0;
    lua_pop(L, 1);
    return light;
}

} // namespace qor::mapgen
