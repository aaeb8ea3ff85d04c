// The owner functions that tell a Vadov script the map generator's biomes.

#include "modes/delve/delve_rules.h"

#include "modes/mapgen/biomes.h"

#include <lua.hpp>

#include <string_view>

namespace qor::server {

namespace {

void pushText(lua_State* L, std::string_view text) {
    lua_pushlstring(L, text.data(), text.size());
}

const char* climateWord(qor::mapgen::Climate climate) {
    switch (climate) {
        case qor::mapgen::Climate::Freezing:
            return "Freezing";
        case qor::mapgen::Climate::Scorching:
            return "Scorching";
        default:
            return "Mild";
    }
}

int biomes(lua_State* L) {
    const auto all = qor::mapgen::allBiomes();
    lua_createtable(L, static_cast<int>(all.size()), 0);
    int at = 1;
    for (const qor::mapgen::Biome& b : all) {
        lua_createtable(L, 0, 4);
        pushText(L, b.name);
        lua_setfield(L, -2, "name");
        lua_pushnumber(L, b.weight);
        lua_setfield(L, -2, "weight");
        lua_pushboolean(L, b.style == qor::mapgen::RoomStyle::Built);
        lua_setfield(L, -2, "built");
        lua_createtable(L, static_cast<int>(b.chests.size()), 0);
        for (std::size_t i = 0; i < b.chests.size(); ++i) {
            pushText(L, b.chests[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        lua_setfield(L, -2, "chests");
        lua_rawseti(L, -2, at++);
    }
    return 1;
}

int biome(lua_State* L) {
    const int type = lua_type(L, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return 0;
    std::size_t size = 0;
    const char* name = lua_tolstring(L, 1, &size);
    const qor::mapgen::Biome* b = qor::mapgen::findBiome(std::string_view(name, size));
    if (!b)
        return 0;
    pushText(L, b->title);
    lua_pushstring(L, climateWord(b->climate));
    return 2;
}

} // namespace

void addBiomes(qor::modes::script::ScriptedMode& mode) {
    mode.addOwnerFunction("biomes", biomes);
    mode.addOwnerFunction("biome", biome);
}

} // namespace qor::server
