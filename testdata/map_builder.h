#pragma once

// Builds small maps for world tests: walls, floor, waypoints, polygons,
// groups and objects by type name with their records, each section written
// by the project's own map writers.

#include "qor/map/ambient_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/map/object_header.h"
#include "qor/map/polygons.h"
#include "qor/map/script_data.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/map/xfer_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qor::testdata {

class MapBuilder {
public:
    struct Object {
        std::string typeName;
        std::uint32_t extent = 0;
        float x = 0, y = 0;
        std::uint16_t version = 61;
        std::uint32_t scriptId = 0;
        std::optional<qor::map::ObjectDetails> details;
        std::vector<std::uint8_t> data; // the kind data
        std::vector<Object> carried;
    };

    qor::map::WallMap walls;
    qor::map::FloorMap floor;
    qor::map::SecretWalls secretWalls;
    qor::map::DestructableWalls breakableWalls;
    qor::map::WindowWalls windowWalls;
    qor::map::WayPoints waypoints;
    qor::map::Polygons polygons;
    qor::map::GroupData groups;
    std::vector<Object> objects;
    // The map information, the compiled script and a saved script state,
    // written when given.
    std::optional<qor::map::MapInfo> info;
    // The light where no polygon holds the view's centre, written when given.
    std::optional<qor::map::AmbientData> ambient;
    std::optional<std::vector<std::uint8_t>> script;
    std::optional<qor::map::ScriptData> scriptData;
    // Sections written even when empty (a builder without any wall writes
    // no WallMap unless asked).
    bool writeEmptySections = false;

    void addWall(std::uint8_t x, std::uint8_t y, std::uint8_t facing = 0, std::uint8_t material = 0);
    void addFloor(std::uint8_t x, std::uint8_t y, std::uint8_t kind);
    qor::map::Waypoint& addWaypoint(std::uint32_t id, float x, float y, std::uint32_t flags = 1);
    void linkWaypoints(std::uint32_t from, std::uint32_t to, std::uint8_t classes = 0x80);
    // A top-level object; the reference stays valid until the next add.
    Object& addObject(std::string typeName, std::uint32_t extent, float x, float y);
    // An object carried by `carrier` (the details' inventory count is kept up).
    Object& addCarried(Object& carrier, std::string typeName, std::uint32_t extent);

    // The kind data of a decoded record (writeXfer of its version).
    static std::vector<std::uint8_t> kindData(const qor::map::XferRecord& record, std::uint16_t version,
                                              std::uint32_t classBits, std::uint32_t subclassBits,
                                              const Object& object);
    // The record bytes of one object (version, header, kind data).
    static std::vector<std::uint8_t> recordBytes(const Object& object);

    // The map with every section that has content; the ObjectTOC names the
    // object types by the order they first appear.
    qor::map::MapFile build() const;
};

} // namespace qor::testdata
