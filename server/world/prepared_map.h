#pragma once

// What a map load reads from the new map before the running game is
// touched (map_entry.cpp, map_change.cpp).

#include "server/world/simulation.h"

#include "qor/map/map_info.h"
#include "qor/map/script_data.h"

#include <memory>
#include <optional>
#include <vector>

namespace qor::server {

struct Simulation::PreparedMap {
    std::unique_ptr<World> world;
    std::unique_ptr<ScriptHost> host;
    std::optional<qor::map::MapInfo> info;
    std::optional<qor::map::ScriptData> scriptData;
    std::vector<std::uint8_t> scriptBytes;
    bool hasScript = false;
    std::uint32_t scriptIdBase = 0;
    bool hasCaster = false;
};

} // namespace qor::server
