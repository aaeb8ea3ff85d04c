// Reads arbitrary bytes as a plain (deciphered) map: the container, then every
// section it holds with that section's reader. Whatever a reader accepts must
// write back to the same bytes.

#include "qor/format_error.h"
#include "qor/map/ambient_data.h"
#include "qor/map/debug_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/map/map_intro.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/polygons.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename Read, typename Write>
void roundTrip(std::span<const std::uint8_t> bytes, Read read, Write write) {
    auto record = read(bytes);
    if (write(record) != Bytes(bytes.begin(), bytes.end()))
        __builtin_trap();
}

void readSection(std::string_view name, std::span<const std::uint8_t> data) {
    using namespace qor::map;
    if (name == "MapInfo") roundTrip(data, readMapInfo, writeMapInfo);
    else if (name == "MapIntro") roundTrip(data, readMapIntro, writeMapIntro);
    else if (name == "AmbientData") roundTrip(data, readAmbientData, writeAmbientData);
    else if (name == "DebugData") roundTrip(data, readDebugData, writeDebugData);
    else if (name == "ScriptObject") roundTrip(data, readScriptObject, writeScriptObject);
    else if (name == "ScriptData") roundTrip(data, readScriptData, writeScriptData);
    else if (name == "WayPoints") roundTrip(data, readWayPoints, writeWayPoints);
    else if (name == "Polygons") roundTrip(data, readPolygons, writePolygons);
    else if (name == "GroupData") roundTrip(data, readGroupData, writeGroupData);
    else if (name == "WallMap") roundTrip(data, readWallMap, writeWallMap);
    else if (name == "SecretWalls") roundTrip(data, readSecretWalls, writeSecretWalls);
    else if (name == "DestructableWalls") roundTrip(data, readDestructableWalls, writeDestructableWalls);
    else if (name == "WindowWalls") roundTrip(data, readWindowWalls, writeWindowWalls);
    else if (name == "FloorMap") {
        roundTrip(data, readFloorMap, writeFloorMap);
        floorCells(readFloorMap(data));
    } else if (name == "ObjectTOC") readObjectToc(data);
    else if (name == "ObjectData") readObjectData(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<qor::map::MapFile> map;
    try {
        map.emplace(data, size);
    } catch (const qor::FormatError&) {
        return 0;
    }
    if (map->bytes() != Bytes(data, data + size))
        __builtin_trap();
    for (const auto& section : map->sections) {
        try {
            readSection(section.name, section.data);
        } catch (const qor::FormatError&) {
        }
    }
    return 0;
}
