// The generation natives (see generation_natives.h).
#include "modes/server/generation_natives.h"

#include "modes/script/value_codec.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"

#include "luau/runtime.h"
#include "qor/core/ascii_case.h"

#include <fmt/format.h>
#include <lua.hpp>

#include <algorithm>
#include <cmath>

namespace qor::modes::script {

namespace {

constexpr const char* kInUse = "in use (the map being played)";

[[noreturn]] void fail(lua_State* L, const std::string& text) {
    luau::luaL_error(L, "%s", text.c_str());
}

// A text field: a string or a number (as its text), 1 to most bytes; nil
// keeps the default. Titles reach map files and game lists, so they take
// no control bytes.
void readText(lua_State* L, int t, const char* key, std::size_t most, std::string& out, bool printable = false) {
    lua_getfield(L, t, key);
    if (!lua_isnil(L, -1)) {
        std::size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        bool good = text && lua_type(L, -1) == LUA_TSTRING && size >= 1 && size <= most;
        if (good && printable)
            good = std::none_of(text, text + size, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        if (!good)
            fail(L, fmt::format("qor.generate: {} is text of 1-{} letters", key, most));
        out.assign(text, size);
    }
    lua_pop(L, 1);
}

double readWhole(lua_State* L, int t, const char* key, double fallback, double least, double most) {
    lua_getfield(L, t, key);
    double x = fallback;
    if (!lua_isnil(L, -1)) {
        x = lua_tonumber(L, -1);
        if (!lua_isnumber(L, -1) || !(x >= least && x <= most) || x != std::floor(x))
            fail(L, fmt::format("qor.generate: {} is a whole number, {:.0f}-{:.0f}", key, least, most));
    }
    lua_pop(L, 1);
    return x;
}

void pushPoint(lua_State* L, const Generation::Point& p) {
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, p.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, p.y);
    lua_setfield(L, -2, "y");
}

std::string_view tagArg(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    return {text, size};
}

Generation& generationOf(lua_State* L) {
    return toolboxMode(L).services.generation;
}

} // namespace

Generation::Request readGenerationRequest(Generation& generation, lua_State* L, int index) {
    const std::string& modName = toolboxMode(L).package->manifest.name;
    if (generation.mapPrefix().empty())
        fail(L, "qor.generate: the mod has no \"mapPrefix\" in its mode.json");
    luaL_checktype(L, index, LUA_TTABLE);
    const int t = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    Generation::Request r;
    readText(L, t, "map", 3, r.tag);
    const std::optional<std::string> name = generation.mapNameOf(r.tag);
    if (!name)
        fail(L, fmt::format("qor.generate: map is a tag of 1-3 of a-z and 0-9, a letter first (its name "
                            "{}_<slot><TAG>, 8 letters at most)",
                            generation.mapPrefix()));
    r.name = *name;
    r.seed = static_cast<std::uint32_t>(readWhole(L, t, "seed", 1, 0, 4294967295.0));
    lua_getfield(L, t, "arena");
    if (lua_istable(L, -1)) {
        r.arena = true;
        qor::mapgen::readArenaParams(L, lua_gettop(L), r.arenaParams, qor::mapgen::kAllArenaFields, true);
        lua_pop(L, 1);
        r.author = modName;
        return r;
    }
    lua_pop(L, 1);
    r.fn = "build";
    readText(L, t, "module", 32, r.module);
    readText(L, t, "fn", 32, r.fn);
    if (r.module.empty())
        fail(L, "qor.generate: module (a gen/ script's name) or arena (the arena builder's parameters)");
    lua_getfield(L, t, "params");
    if (!lua_isnil(L, -1)) {
        std::string error;
        if (!encodeValue(L, lua_gettop(L), r.params, error, storedValueLimits))
            fail(L, "qor.generate: params: " + error);
    }
    lua_pop(L, 1);
    r.title = modName;
    readText(L, t, "title", 64, r.title, true);
    r.author = modName;
    r.gameFlags = static_cast<std::uint32_t>(readWhole(L, t, "gameFlags", 4, 0, 4294967295.0));
    const double fewest = readWhole(L, t, "minPlayers", 1, 1, 32);
    // Without a maxPlayers the most is 6, or the fewest when that is more.
    const double most = readWhole(L, t, "maxPlayers", std::max(6.0, fewest), fewest, 32);
    r.minPlayers = static_cast<std::uint8_t>(fewest);
    r.maxPlayers = static_cast<std::uint8_t>(most);
    return r;
}

void pushBuiltResult(lua_State* L, const Generation::Built& built) {
    if (!built.ok) {
        lua_pushlstring(L, built.error.data(), built.error.size());
        return;
    }
    if (built.hasSpots) {
        lua_createtable(L, 0, 4);
        pushPoint(L, built.end);
        lua_setfield(L, -2, "end");
        lua_createtable(L, static_cast<int>(built.centre.size()), 0);
        for (std::size_t i = 0; i < built.centre.size(); ++i) {
            pushPoint(L, built.centre[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        lua_setfield(L, -2, "centre");
        lua_createtable(L, static_cast<int>(built.gates.size()), 0);
        for (std::size_t i = 0; i < built.gates.size(); ++i) {
            const Generation::Gate& g = built.gates[i];
            lua_createtable(L, 0, 3);
            lua_pushlstring(L, g.type.data(), g.type.size());
            lua_setfield(L, -2, "type");
            pushPoint(L, g.at);
            lua_setfield(L, -2, "at");
            pushPoint(L, g.sign);
            lua_setfield(L, -2, "sign");
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        lua_setfield(L, -2, "gates");
        lua_createtable(L, static_cast<int>(built.features.size()), 0);
        for (std::size_t i = 0; i < built.features.size(); ++i) {
            lua_pushlstring(L, built.features[i].data(), built.features[i].size());
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        lua_setfield(L, -2, "features");
        return;
    }
    if (built.value.empty() || !decodeValue(L, built.value.data(), built.value.size(), storedValueLimits))
        lua_pushnil(L);
}

int qorGenerate(lua_State* L) {
    refuseWorldChange(L, "generate");
    ScriptedMode::Impl& mode = toolboxMode(L);
    Generation& generation = mode.services.generation;
    Generation::Request r = readGenerationRequest(generation, L, 1);
    lua_getfield(L, 1, "ahead");
    const bool ahead = lua_isnil(L, -1) || lua_toboolean(L, -1);
    lua_pop(L, 1);
    const std::string current = mode.host ? mode.host->currentMapName() : std::string();
    if (mode.host && qor::equalsIgnoringCase(r.name, current)) {
        lua_pushboolean(L, 0);
        lua_pushstring(L, kInUse);
        return 2;
    }
    if (ahead) {
        std::string why;
        if (generation.request(std::move(r), why)) {
            lua_pushboolean(L, 1);
            return 1;
        }
        lua_pushboolean(L, 0);
        lua_pushlstring(L, why.data(), why.size());
        return 2;
    }
    // A build the script waits for runs on the host's thread: it fits in
    // what is left of the calling script's own budget, so a generator that
    // spins holds the host no longer than a script's endless loop would.
    r.milliseconds = static_cast<std::uint64_t>(std::max<std::int64_t>(1, mode.vm ? mode.vm->budgetLeftMs() : 1));
    const Generation::Built built = generation.buildNow(std::move(r), current, L);
    lua_pushboolean(L, built.ok);
    pushBuiltResult(L, built);
    return 2;
}

int qorMapName(lua_State* L) {
    const std::optional<std::string> name = generationOf(L).mapNameOf(tagArg(L));
    if (!name)
        return ::luaL_argerror(L, 1, "a tag (1-3 of a-z and 0-9, a letter first) of a mod with a mapPrefix");
    lua_pushlstring(L, name->data(), name->size());
    return 1;
}

int qorGenerating(lua_State* L) {
    const std::optional<std::string> state = generationOf(L).state(tagArg(L));
    if (!state)
        lua_pushnil(L);
    else
        lua_pushlstring(L, state->data(), state->size());
    return 1;
}

int qorCancelGenerate(lua_State* L) {
    const std::string tag(tagArg(L));
    lua_pushboolean(L, generationOf(L).cancel(tag));
    return 1;
}

int qorCurrentMap(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const std::string current = mode.host ? mode.host->currentMapName() : std::string();
    lua_pushlstring(L, current.data(), current.size());
    return 1;
}

} // namespace qor::modes::script
