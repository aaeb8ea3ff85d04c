#include "modes/mapgen/arena.h"

#include "modes/mapgen/map_natives.h"
#include "modes/mapgen/map_sections.h"

#include "luau/runtime.h"
#include "qor/core/rounding.h"

namespace qor::mapgen {

namespace {

SpotPoint pointAt(lua_State* L, int idx) {
    SpotPoint p;
    if (!lua_istable(L, idx))
        return p;
    luau::lua_rawgetfield(L, idx, "x");
    p.x = lua_type(L, -1) == LUA_TNUMBER ? toF32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    luau::lua_rawgetfield(L, idx, "y");
    p.y = lua_type(L, -1) == LUA_TNUMBER ? toF32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return p;
}

// f(item index) for items 1 to n of the list under key, the item on top.
template <class F>
void eachItem(lua_State* L, int result, const char* key, F&& f) {
    luau::lua_rawgetfield(L, result, key);
    if (luau::pushTableContents(L, -1)) {
        const int list = lua_gettop(L);
        const std::size_t n = lua_objlen(L, list);
        for (std::size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, list, static_cast<int>(i));
            f(lua_gettop(L));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

std::string stringAt(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TSTRING && lua_type(L, idx) != LUA_TNUMBER)
        return {};
    lua_pushvalue(L, idx);
    std::size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    std::string out(text, size);
    lua_pop(L, 1);
    return out;
}

ArenaSpots readSpots(lua_State* L, int result) {
    ArenaSpots s;
    // A result that is no table gives empty spots; nothing is indexed.
    if (!lua_istable(L, result))
        return s;
    luau::lua_rawgetfield(L, result, "end");
    s.end = pointAt(L, lua_gettop(L));
    lua_pop(L, 1);
    eachItem(L, result, "centre", [&](int item) { s.centre.push_back(pointAt(L, item)); });
    eachItem(L, result, "gates", [&](int item) {
        GateSpot g;
        if (lua_istable(L, item)) {
            luau::lua_rawgetfield(L, item, "type");
            g.type = stringAt(L, -1);
            lua_pop(L, 1);
            luau::lua_rawgetfield(L, item, "at");
            g.at = pointAt(L, lua_gettop(L));
            lua_pop(L, 1);
            luau::lua_rawgetfield(L, item, "sign");
            g.sign = pointAt(L, lua_gettop(L));
            lua_pop(L, 1);
        }
        s.gates.push_back(std::move(g));
    });
    eachItem(L, result, "features", [&](int item) { s.features.push_back(stringAt(L, item)); });
    return s;
}

} // namespace

map::MapFile buildArena(const things::ThingDb& things, const ArenaParams& params, ArenaSpots* spots,
                        const modes::script::GenVm::Limits& limits) {
    const RoundingScope nearest(false);
    auto vm = modes::script::GenVm::create(nullptr, limits);
    MapWriter writer(things);
    ArenaSpots found;
    vm->run(
        "arena", "build",
        [&](lua_State* L) {
            pushArenaParams(L, params, kArenaLayoutFields);
            pushMapWriter(L, writer);
            return 2;
        },
        1, [&](lua_State* L) { found = readSpots(L, lua_gettop(L)); });
    if (spots)
        *spots = std::move(found);
    map::MapFile file =
        mapSections(writer, {params.title, params.author, params.gameFlags, params.minPlayers, params.maxPlayers});
    return file;
}

map::MapImages arenaMap(const map::MapFile& map, const things::ThingDb& things) {
    return map::packMapImages(map::encodeMap(map, things));
}

std::filesystem::path writeMap(const std::filesystem::path& folder, std::string_view name,
                               const map::MapImages& images) {
    return map::saveMapFiles(folder, name, images, "mapgen");
}

std::filesystem::path writeArena(const std::filesystem::path& folder, std::string_view name, const map::MapFile& map,
                                 const things::ThingDb& things) {
    return writeMap(folder, name, arenaMap(map, things));
}

} // namespace qor::mapgen
