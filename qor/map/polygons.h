#pragma once

#include "qor/core/core_fwd.h"
#include "qor/map/script_handler.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qor::mapedit {

// One area of the "Polygons" section. Where polygons overlap, the first in
// the list that holds a point wins: its light, its handlers, its minimap
// group.
struct Polygon {
    std::string name; // up to 255 bytes, for the editor only
    // The light of the whole view while its centre is inside: red, green, blue.
    std::array<std::uint8_t, 3> ambient{};
    std::uint8_t minimapGroup = 0;      // of the walls inside; 100 means none
    std::vector<std::uint32_t> corners; // point ids, at most 65535
    qor::map::ScriptHandler playerEnter;
    qor::map::ScriptHandler monsterEnter; // monsters look only at polygons with one
    std::uint32_t flags = 0;              // stored only by version 4

    bool operator==(const Polygon&) const = default;
};

namespace polygon_flags {
// Counted in the quest's secret total; found the first time a player enters.
inline constexpr std::uint32_t secretArea = 0x1;
} // namespace polygon_flags

} // namespace qor::mapedit

namespace qor::map {

struct PolygonPoint {
    std::uint32_t id = 0;
    float x = 0;
    float y = 0;

    bool operator==(const PolygonPoint&) const = default;
};

// The "Polygons" section: corner points by id, and the polygons naming them.
// Corner ids are not looked up here.
struct Polygons {
    std::uint16_t version = 4; // 3 or 4; 3 stores no polygon flags
    std::vector<PolygonPoint> points;
    std::vector<mapedit::Polygon> polygons;

    bool operator==(const Polygons&) const = default;
};

Polygons readPolygons(std::span<const std::uint8_t> bytes);
// Throws FormatError for versions other than 3 and 4 and for handlers the
// game cannot load.
void putPolygons(ByteWriter& w, const Polygons& polygons);
inline void putPolygons(const Polygons& polygons, ByteWriter& w) {
    putPolygons(w, polygons);
}
std::vector<std::uint8_t> writePolygons(const Polygons& polygons);

} // namespace qor::map
