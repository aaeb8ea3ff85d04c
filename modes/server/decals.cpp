#include "modes/server/decals.h"

#include "modes/server/toolbox.h"

#include "luau/runtime.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

namespace qor::modes::script {

namespace {

Decal clamped(Decal decal) {
    decal.size = std::clamp<std::uint16_t>(decal.size, 4, 1024);
    decal.spin = std::clamp<std::int16_t>(decal.spin, -720, 720);
    if (decal.pulsePeriod != 0)
        decal.pulsePeriod = std::clamp<std::uint16_t>(decal.pulsePeriod, 100, 60000);
    decal.flags &= 0x3;
    return decal;
}

std::uint16_t coordinate(lua_State* L, int arg) {
    const double value = luaL_checknumber(L, arg);
    if (std::isnan(value) || value < 0)
        return 0;
    if (value > 65535)
        return 65535;
    return static_cast<std::uint16_t>(value);
}

std::uint8_t colourByte(double value) {
    if (std::isnan(value) || value < 0)
        return 0;
    if (value > 255)
        return 255;
    return static_cast<std::uint8_t>(value);
}

void removeDecalMessage(ScriptedMode::Impl& mode, std::uint16_t id) {
    std::vector<std::uint8_t> payload;
    appendU16(payload, id);
    if (auto message = makeModeMessage(kModeUiCode, UiMessageKind::RemoveDecal, payload))
        mode.sendToDecalPeers(*message);
}

} // namespace

std::vector<std::uint8_t> makeDecalMessage(const Decal& in) {
    const Decal d = clamped(in);
    std::vector<std::uint8_t> payload;
    payload.reserve(22);
    appendU16(payload, d.id);
    appendU16(payload, d.asset);
    appendU16(payload, d.x);
    appendU16(payload, d.y);
    appendU16(payload, d.size);
    payload.insert(payload.end(), d.colour.begin(), d.colour.end());
    payload.push_back(d.flags);
    appendU16(payload, static_cast<std::uint16_t>(d.spin));
    payload.push_back(d.pulseAmount);
    appendU16(payload, d.pulsePeriod);
    appendU16(payload, d.follow);
    return *makeModeMessage(kModeUiCode, UiMessageKind::Decal, payload);
}

bool ScriptedMode::Impl::clearDecals() {
    if (decals.empty())
        return false;
    decals.clear();
    removeDecalMessage(*this, 0);
    return true;
}

int qorDecal(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    std::size_t size = 0;
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &size) : nullptr;
    const std::vector<std::string>& names = mode.bundle.names;
    const auto found = text ? std::lower_bound(names.begin(), names.end(), std::string_view(text, size)) : names.end();
    if (found == names.end() || *found != std::string_view(text, size))
        return ::luaL_argerror(L, 1, "no such asset (the mod's assets, a UI of API 2 or above)");
    Decal decal;
    decal.asset = static_cast<std::uint16_t>(found - names.begin());
    decal.x = coordinate(L, 2);
    decal.y = coordinate(L, 3);
    if (!lua_isnoneornil(L, 4)) {
        luaL_checktype(L, 4, LUA_TTABLE);
        decal.size = static_cast<std::uint16_t>(optsNumber(L, 4, "size", 4, 1024, 64));
        decal.spin = static_cast<std::int16_t>(optsNumber(L, 4, "spin", -720, 720, 0));
        lua_getfield(L, 4, "glow");
        if (lua_toboolean(L, -1))
            decal.flags |= 0x1;
        lua_pop(L, 1);
        lua_getfield(L, 4, "colour");
        if (lua_istable(L, -1)) {
            for (int i = 1; i <= 4; ++i) {
                lua_rawgeti(L, -1, i);
                if (lua_isnumber(L, -1))
                    decal.colour[i - 1] = colourByte(lua_tonumber(L, -1));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        lua_getfield(L, 4, "pulse");
        if (lua_istable(L, -1)) {
            const int pulse = lua_gettop(L);
            decal.pulseAmount = static_cast<std::uint8_t>(optsNumber(L, pulse, "amount", 0, 1, 0) * 255 + 0.5);
            decal.pulsePeriod = static_cast<std::uint16_t>(optsNumber(L, pulse, "period", 0.1, 60, 1) * 1000 + 0.5);
            lua_getfield(L, pulse, "scale");
            if (lua_toboolean(L, -1))
                decal.flags |= 0x2;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        lua_getfield(L, 4, "follow");
        if (lua_isnumber(L, -1)) {
            const double id = lua_tonumber(L, -1);
            if (id >= 1 && id <= 4294967295.0) {
                const qor::server::World& world = toolboxWorld(L);
                if (const auto* thing = world.objectById(static_cast<std::uint32_t>(id)))
                    decal.follow = thing->networkNumber();
            }
        }
        lua_pop(L, 1);
    }
    if (mode.decals.size() >= kMaxDecals) {
        lua_pushnil(L);
        return 1;
    }
    decal.id = mode.nextDecalId;
    mode.nextDecalId = mode.nextDecalId == 65535 ? 1 : static_cast<std::uint16_t>(mode.nextDecalId + 1);
    decal = clamped(decal);
    mode.decals.push_back(decal);
    mode.sendToDecalPeers(makeDecalMessage(decal));
    lua_pushinteger(L, decal.id);
    return 1;
}

int qorRemoveDecal(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const auto id = static_cast<std::uint16_t>(checkWhole(L, 1, "a decal's id", 1, 65535));
    const auto before = mode.decals.size();
    std::erase_if(mode.decals, [id](const Decal& d) { return d.id == id; });
    if (mode.decals.size() != before)
        removeDecalMessage(mode, id);
    return 0;
}

int qorClearDecals(lua_State* L) {
    toolboxMode(L).clearDecals();
    return 0;
}

} // namespace qor::modes::script
