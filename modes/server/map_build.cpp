// One generated map from a request (see map_build.h).
#include "modes/server/map_build.h"

#include <algorithm>

#include "modes/mapgen/arena.h"
#include "modes/mapgen/map_natives.h"
#include "modes/mapgen/map_sections.h"
#include "modes/mapgen/map_writer.h"
#include "modes/script/value_codec.h"

#include "qor/core/rounding.h"

#include <lua.hpp>

#include <exception>
#include <utility>

namespace qor::modes::script {

namespace {

Generation::Point pointOf(const qor::mapgen::SpotPoint& p) {
    return {p.x, p.y};
}

// Under the same limits as a module's build: the request's stop flag and
// its time (a caller's remaining budget when it waits for the build).
void buildArenaInto(const qor::things::ThingDb& things, Generation::Request& request, const GenVm::Limits& limits,
                    Generation::Built& out) {
    request.arenaParams.seed = request.seed;
    qor::mapgen::ArenaSpots spots;
    const qor::map::MapFile map = qor::mapgen::buildArena(things, request.arenaParams, &spots, limits);
    out.files = qor::mapgen::arenaMap(map, things);
    out.end = pointOf(spots.end);
    for (const qor::mapgen::SpotPoint& p : spots.centre)
        out.centre.push_back(pointOf(p));
    for (qor::mapgen::GateSpot& g : spots.gates)
        out.gates.push_back({std::move(g.type), pointOf(g.at), pointOf(g.sign)});
    out.features = std::move(spots.features);
    out.hasSpots = true;
}

void buildModuleInto(const qor::things::ThingDb& things, std::shared_ptr<const GenModules> modules,
                     const Generation::Request& request, const GenVm::Limits& limits, Generation::Built& out) {
    auto vm = GenVm::create(std::move(modules), limits);
    qor::mapgen::MapWriter writer(things);
    std::string codecError;
    vm->run(
        request.module, request.fn,
        [&](lua_State* L) {
            if (request.params.empty() ||
                !decodeValue(L, request.params.data(), request.params.size(), storedValueLimits))
                lua_pushnil(L);
            // The request's seed is the one the function sees, whatever the
            // script put into its params.
            if (lua_istable(L, -1)) {
                lua_pushnumber(L, request.seed);
                lua_setfield(L, -2, "seed");
            }
            qor::mapgen::pushMapWriter(L, writer);
            return 2;
        },
        1,
        [&](lua_State* L) {
            if (lua_isnil(L, -1))
                return;
            if (!encodeValue(L, lua_gettop(L), out.value, codecError, storedValueLimits))
                out.value.clear();
        });
    if (!codecError.empty())
        throw std::runtime_error("its result can't be kept: " + codecError);
    const qor::map::MapFile map = qor::mapgen::mapSections(
        writer, {request.title, request.author, request.gameFlags, request.minPlayers, request.maxPlayers});
    out.files = qor::mapgen::arenaMap(map, things);
}

} // namespace

Generation::Built build(const qor::things::ThingDb* things, std::shared_ptr<const GenModules> modules,
                        Generation::Request request) {
    return build(things, std::move(modules), std::move(request), kModuleBuildLimits);
}

Generation::Built build(const qor::things::ThingDb* things, std::shared_ptr<const GenModules> modules,
                        Generation::Request request, const GenVm::Limits& guards) {
    GenVm::Limits limits = guards;
    if (request.milliseconds > 0)
        limits.milliseconds = std::min(limits.milliseconds, request.milliseconds);
    if (request.stop)
        limits.stop = request.stop.get();
    Generation::Built out;
    // Generated maps are the same on every machine: round to nearest for the
    // build, whatever the calling thread simulates with.
    const qor::RoundingScope nearest(false);
    try {
        if (!things)
            throw std::runtime_error("no thing.bin");
        if (request.arena)
            buildArenaInto(*things, request, limits, out);
        else
            buildModuleInto(*things, std::move(modules), request, limits, out);
        out.ok = true;
    } catch (const std::exception& e) {
        out = Generation::Built{};
        out.error = e.what();
    } catch (...) {
        out = Generation::Built{};
        out.error = "the build failed";
    }
    return out;
}

} // namespace qor::modes::script
