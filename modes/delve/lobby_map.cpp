// The lobby map: its parameters from the script, and the map written into
// the maps folder under the lobby's name.
#include "modes/delve/delve_director.h"
#include "modes/delve/lobby_layout.h"
#include "modes/delve/rules_pool.h"
#include "modes/delve_data/delve_data.h"
#include "modes/mapgen/cell_map.h"
#include "modes/mapgen/map_sections.h"
#include "modes/mapgen/map_writer.h"
#include "modes/mapgen/random.h"
#include "qor/map/map_writer.h"
#include "qor/things/thing_db.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qor::server {

namespace {

std::optional<std::string> textField(lua_State* L, const char* name) {
    lua_getfield(L, -1, name);
    std::optional<std::string> out;
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        out.emplace(s, n);
    }
    lua_pop(L, 1);
    return out;
}

std::optional<double> numberField(lua_State* L, const char* name) {
    lua_getfield(L, -1, name);
    std::optional<double> out;
    if (lua_type(L, -1) == LUA_TNUMBER)
        out = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return out;
}

// Until the arena builder lands the lobby is laid out plainly here: a
// diamond room of the first wall set, floored with the named floor.
void sayPlainLobbyOnce() {
    static std::once_flag once;
    std::call_once(
        once, [] { std::fputs("delve: the lobby is laid out plainly: arena building not in this build\n", stderr); });
}

} // namespace

LobbyLayout readLobbyLayout(lua_State* L) {
    LobbyLayout out;
    if (!lua_istable(L, -1))
        return out;
    if (auto v = textField(L, "title"))
        out.title = *v;
    if (auto v = textField(L, "floorName"))
        out.floorName = *v;
    if (auto v = textField(L, "centre"))
        out.centre = *v;
    if (auto v = textField(L, "questExit"))
        out.questExit = *v;
    if (auto v = numberField(L, "radius"); v && *v >= 46 && *v <= 1200)
        out.radius = static_cast<float>(*v);
    if (auto v = numberField(L, "signs"); v && *v >= 0 && *v <= 32)
        out.signs = static_cast<std::uint32_t>(*v);
    if (auto v = numberField(L, "ambient"); v && *v >= 0 && *v <= 255)
        out.ambient = static_cast<std::uint32_t>(*v);
    return out;
}

LobbyLayout DelveDirector::lobbyParams() {
    BorrowedRules rules;
    LobbyLayout out;
    rules->invoke(
        rules->lobbyParams, 1, [](lua_State*) { return 0; }, [&](lua_State* L) { out = readLobbyLayout(L); });
    return out;
}

std::vector<std::uint8_t> lobbyMapBytes(const qor::things::ThingDb& things, const LobbyLayout& layout) {
    const DelveData& data = delveData();
    qor::mapgen::MapWriter w(things);
    constexpr int kCentre = 64;
    const int radius = std::max(2, static_cast<int>(layout.radius / 23.0f));
    qor::mapgen::CellMap walls;
    for (int i = 0; i <= 2 * radius; ++i) {
        const int d = i - radius;
        const int side = radius - std::abs(d);
        const int x = kCentre + d;
        if (side == 0) {
            walls.set(x, kCentre, static_cast<std::int16_t>(d < 0 ? 8 : 10));
            continue;
        }
        walls.set(x, kCentre - side, static_cast<std::int16_t>(d < 0 ? 0 : d == 0 ? 9 : 1));
        walls.set(x, kCentre + side, static_cast<std::int16_t>(d < 0 ? 1 : d == 0 ? 7 : 0));
    }
    if (!things.walls.empty())
        w.walls(walls, 0);
    if (!things.floors.empty()) {
        const std::uint32_t floor = layout.floorName.empty() ? 0 : w.floorIndex(layout.floorName);
        qor::mapgen::CellMap tiles, layers;
        for (int y = kCentre - radius; y <= kCentre + radius; ++y)
            for (int x = kCentre - radius; x <= kCentre + radius; ++x)
                if ((x + y) % 2 == 0 && std::abs(x - kCentre) + std::abs(y - kCentre) <= radius) {
                    tiles.set(x, y, static_cast<std::int16_t>(floor));
                    layers.set(x, y, 0);
                }
        qor::mapgen::Minstd stream;
        stream.seed(layout.seed);
        w.floors(tiles, layers, std::nullopt, stream);
    }
    w.ambient = layout.ambient;
    const float cx = 23.0f * kCentre + 11.5f, cy = 23.0f * kCentre + 11.5f;
    const float reach = 23.0f * static_cast<float>(radius);
    w.bare("PlayerStart", cx - reach / 2, cy);
    // The signs in a row west to east, north of the centre.
    const std::string& signType = data.things.signs.front();
    for (std::uint32_t i = 0; i < layout.signs; ++i) {
        const float t = layout.signs == 1 ? 0.5f : static_cast<float>(i) / static_cast<float>(layout.signs - 1);
        w.bare(signType, cx - reach / 3 + t * (2 * reach / 3), cy - reach / 3);
    }
    if (!layout.centre.empty())
        w.bare(layout.centre, cx, cy);
    if (!layout.questExit.empty())
        w.exit(layout.questExit, cx + reach / 2, cy);
    return qor::map::encodeMap(qor::mapgen::mapSections(w, {layout.title, "Vadov", layout.gameFlags, 1, 16}), things);
}

std::filesystem::path DelveDirector::writeLobbyMap() {
    const LobbyLayout layout = lobbyParams();
    sayPlainLobbyOnce();
    return qor::map::saveMapFiles(options_.mapsFolder, options_.lobbyMap,
                                  qor::map::packMapImages(lobbyMapBytes(*things_, layout)), "delve");
}

} // namespace qor::server
