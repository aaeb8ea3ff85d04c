// The map generator's entry for the game modes: a playable map for an
// ArenaParams, built by the built-in level builder, the same bytes for a
// seed on every machine, and the map's two stored files.
#pragma once

#include "modes/mapgen/arena_params.h"
#include "modes/mapgen/gen_vm.h"

#include "qor/map/map_file.h"
#include "qor/map/map_writer.h"
#include "qor/things/things_fwd.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapgen {

struct SpotPoint {
    float x = 0;
    float y = 0;
    bool operator==(const SpotPoint&) const = default;
};

struct GateSpot {
    std::string type;
    SpotPoint at;
    SpotPoint sign;
    bool operator==(const GateSpot&) const = default;
};

// Where the build put what a game mode must know about.
struct ArenaSpots {
    SpotPoint end;
    std::vector<SpotPoint> centre;
    std::vector<GateSpot> gates;
    std::vector<std::string> features;
    bool operator==(const ArenaSpots&) const = default;
};

// Builds the map (as sections) under round-to-nearest, the thread's rounding
// restored on every way out. Throws GenerationFailed, and FormatError for
// the level builder's refusals ("mapgen: no biome named ...") and the
// conversion's. spots, when given, is replaced once the build has run.
// The generator runs under limits (the defaults unless given).
map::MapFile buildArena(const things::ThingDb& things, const ArenaParams& params, ArenaSpots* spots = nullptr,
                        const modes::script::GenVm::Limits& limits = {});
// encodeMap, then packMapImages.
map::MapImages arenaMap(const map::MapFile& map, const things::ThingDb& things);
// folder/name/name.map and .qxz; returns the ".map" path.
std::filesystem::path writeMap(const std::filesystem::path& folder, std::string_view name,
                               const map::MapImages& images);
std::filesystem::path writeArena(const std::filesystem::path& folder, std::string_view name, const map::MapFile& map,
                                 const things::ThingDb& things);

} // namespace qor::mapgen
