#include "testdata/map_builder.h"

#include "qor/map/script_object.h"

#include "qor/core/byte_writer.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"

#include <algorithm>
#include <map>

namespace qor::testdata {

void MapBuilder::addWall(std::uint8_t x, std::uint8_t y, std::uint8_t facing, std::uint8_t material) {
    qor::map::Wall w;
    w.x = x;
    w.y = y;
    w.facing = facing;
    w.material = material;
    w.minimapGroup = 100;
    walls.walls.push_back(w);
}

void MapBuilder::addFloor(std::uint8_t x, std::uint8_t y, std::uint8_t kind) {
    qor::map::TilePair p;
    p.x = x;
    p.y = y;
    p.first = qor::map::FloorTile{};
    p.first->tile = kind;
    floor.pairs.push_back(std::move(p));
}

qor::map::Waypoint& MapBuilder::addWaypoint(std::uint32_t id, float x, float y, std::uint32_t flags) {
    qor::map::Waypoint w;
    w.id = id;
    w.x = x;
    w.y = y;
    w.flags = flags;
    w.name = "wp" + std::to_string(id);
    waypoints.waypoints.push_back(std::move(w));
    return waypoints.waypoints.back();
}

void MapBuilder::linkWaypoints(std::uint32_t from, std::uint32_t to, std::uint8_t classes) {
    for (auto& w : waypoints.waypoints)
        if (w.id == from) {
            w.links.push_back({to, classes});
            return;
        }
}

MapBuilder::Object& MapBuilder::addObject(std::string typeName, std::uint32_t extent, float x, float y) {
    Object o;
    o.typeName = std::move(typeName);
    o.extent = extent;
    o.x = x;
    o.y = y;
    objects.push_back(std::move(o));
    return objects.back();
}

MapBuilder::Object& MapBuilder::addCarried(Object& carrier, std::string typeName, std::uint32_t extent) {
    if (!carrier.details)
        carrier.details = qor::map::ObjectDetails{};
    carrier.details->inventoryCount = static_cast<std::uint8_t>(carrier.carried.size() + 1);
    Object o;
    o.typeName = std::move(typeName);
    o.extent = extent;
    o.x = carrier.x;
    o.y = carrier.y;
    carrier.carried.push_back(std::move(o));
    return carrier.carried.back();
}

namespace {

qor::map::ObjectXfer xferOf(const MapBuilder::Object& o) {
    qor::map::ObjectXfer x;
    x.version = o.version;
    x.header.version = 61;
    x.header.extent = o.extent;
    x.header.scriptId = o.scriptId;
    x.header.x = o.x;
    x.header.y = o.y;
    if (o.details) {
        x.header.detailsFlag = 1;
        x.header.details = o.details;
    }
    x.data = o.data;
    return x;
}

} // namespace

std::vector<std::uint8_t> MapBuilder::kindData(const qor::map::XferRecord& record, std::uint16_t version,
                                               std::uint32_t classBits, std::uint32_t subclassBits,
                                               const Object& object) {
    Object copy = object;
    copy.data.clear();
    return qor::map::writeXfer(record, version, {classBits, subclassBits}, xferOf(copy).headerSize());
}

std::vector<std::uint8_t> MapBuilder::recordBytes(const Object& object) {
    return xferOf(object).bytes();
}

qor::map::MapFile MapBuilder::build() const {
    qor::map::MapFile map;
    auto add = [&](std::string name, std::vector<std::uint8_t> bytes) {
        map.sections.push_back({std::move(name), std::move(bytes), 0});
    };
    const bool all = writeEmptySections;
    if (info)
        add("MapInfo", qor::map::writeMapInfo(*info));
    if (ambient)
        add("AmbientData", qor::map::writeAmbientData(*ambient));
    if (all || !waypoints.waypoints.empty())
        add("WayPoints", qor::map::writeWayPoints(waypoints));
    if (all || !groups.groups.empty())
        add("GroupData", qor::map::writeGroupData(groups));
    if (all || !polygons.polygons.empty())
        add("Polygons", qor::map::writePolygons(polygons));
    if (all || !walls.walls.empty())
        add("WallMap", qor::map::writeWallMap(walls));
    if (all || !floor.pairs.empty())
        add("FloorMap", qor::map::writeFloorMap(floor));
    if (all || !secretWalls.walls.empty())
        add("SecretWalls", qor::map::writeSecretWalls(secretWalls));
    if (all || !breakableWalls.walls.empty())
        add("DestructableWalls", qor::map::writeDestructableWalls(breakableWalls));
    if (all || !windowWalls.walls.empty())
        add("WindowWalls", qor::map::writeWindowWalls(windowWalls));
    if (all || !objects.empty()) {
        qor::map::ObjectToc toc;
        std::map<std::string, std::uint16_t> numbers;
        qor::map::ObjectData data;
        auto numberOf = [&](const std::string& name) {
            auto [it, made] = numbers.try_emplace(name, static_cast<std::uint16_t>(numbers.size() + 1));
            if (made)
                toc.entries.push_back({it->second, name});
            return it->second;
        };
        auto walk = [&](auto&& self, const Object& o) -> void {
            qor::map::ObjectRecord r;
            r.typeId = numberOf(o.typeName);
            r.data = recordBytes(o);
            r.size = static_cast<std::uint32_t>(r.data.size());
            data.records.push_back(std::move(r));
            for (const auto& c : o.carried)
                self(self, c);
        };
        for (const auto& o : objects)
            walk(walk, o);
        add("ObjectTOC", qor::map::writeObjectToc(toc));
        add("ObjectData", qor::map::writeObjectData(data));
    }
    if (script)
        add("ScriptObject", qor::map::writeScriptObject(qor::map::ScriptObject{1, *script}));
    if (scriptData)
        add("ScriptData", qor::map::writeScriptData(*scriptData));
    return map;
}

} // namespace qor::testdata
