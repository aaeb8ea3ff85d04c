#include "mapedit/commands/marker_options.h"

#include "qor/map/map_info.h"

#include <string>

namespace qor::mapedit {

const std::vector<NamedValue>& routeClassOptions() {
    static const std::vector<NamedValue> list = [] {
        std::vector<NamedValue> out;
        for (int k = 1; k <= 7; ++k)
            out.push_back({std::int64_t{1} << (k - 1), "Route class " + std::to_string(k),
                           "A creature whose roam flags include class " + std::to_string(k) + " may walk this link."});
        out.push_back({0x80, "Default (roaming, Blink)",
                       "The default class: roaming monsters and Blink's random destination use it (every stock link "
                       "has it)."});
        return out;
    }();
    return list;
}

const std::vector<NamedValue>& polygonFlagOptions() {
    static const std::vector<NamedValue> list = {
        {0x1, "Secret area",
         "A quest's secret area: counted in the quest's secret total, and found the first time a player enters it."},
    };
    return list;
}

const std::vector<NamedValue>& waypointFlagOptions() {
    static const std::vector<NamedValue> list = {
        {0x1, "Enabled", "Creatures, movers and scripts' waypoint searches use it (scripts turn it on and off)."},
        {0x2, "Registered (run time only)",
         "The game's own mark for a waypoint put in its map grid at load. A map storing it keeps the waypoint out of "
         "the grid, so the nearest-waypoint search never finds it: clear it."},
    };
    return list;
}

const std::vector<NamedValue>& gameTypeOptions() {
    // The map library's table: the bits run 0x1 to 0x40, then 0x80000000 for chat maps.
    static const std::vector<NamedValue> list = [] {
        std::vector<NamedValue> out;
        for (const map::GameTypeBit& b : map::gameTypeBits)
            out.push_back({b.bit, std::string(b.label), std::string(b.meaning)});
        return out;
    }();
    return list;
}

} // namespace qor::mapedit
