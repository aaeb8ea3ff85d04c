#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qor::map {

// A one-way link to another waypoint.
struct WaypointLink {
    std::uint32_t target = 0; // the id of the waypoint it leads to
    // Route classes the link offers; roaming monsters and Blink want 0x80.
    std::uint8_t classes = 0;

    bool operator==(const WaypointLink&) const = default;
};

struct Waypoint {
    std::uint32_t id = 0;
    float x = 0;
    float y = 0;
    std::string name; // up to 255 bytes; scripts find waypoints by name
    std::uint32_t flags = 0;
    std::vector<WaypointLink> links; // at most 255

    bool operator==(const Waypoint&) const = default;
};

namespace waypoint_flags {
// Only enabled waypoints take part in waypoint searches.
inline constexpr std::uint32_t enabled = 0x1;
// The game's run-time mark; stored, it keeps the waypoint out of searches.
inline constexpr std::uint32_t marked = 0x2;
} // namespace waypoint_flags

// The "WayPoints" section.
struct WayPoints {
    std::uint16_t version = 4; // only 4 reads
    std::vector<Waypoint> waypoints;

    bool operator==(const WayPoints&) const = default;
};

WayPoints readWayPoints(std::span<const std::uint8_t> bytes);
void putWayPoints(ByteWriter& w, const WayPoints& points);
inline void putWayPoints(const WayPoints& points, ByteWriter& w) {
    putWayPoints(w, points);
}
std::vector<std::uint8_t> writeWayPoints(const WayPoints& points);

} // namespace qor::map
