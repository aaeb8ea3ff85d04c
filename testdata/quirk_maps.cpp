#include "testdata/quirk_maps.h"

#include "qor/core/endian.h"
#include "qor/map/map_writer.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "testdata/map_builder.h"

#include <utility>

namespace qor::testdata {

namespace {

using qor::map::FloorTile;
using qor::map::MapFile;
using qor::map::TilePair;

FloorTile tile(std::uint8_t kind, std::uint16_t variation = 0) {
    FloorTile t;
    t.tile = kind;
    t.variation = variation;
    return t;
}

// A small room: MapInfo, three walls in cell order, four floor pairs.
MapBuilder room() {
    MapBuilder b;
    b.info = qor::map::MapInfo{};
    b.addWall(4, 2);
    b.addWall(9, 2, 1);
    b.addWall(3, 5);
    for (std::uint8_t y = 1; y < 3; ++y)
        for (std::uint8_t x = 2; x < 4; ++x)
            b.floor.pairs.push_back(TilePair{x, y, tile(0), tile(0, 1)});
    // The bounds a writer of the map computes.
    b.walls.baseX = 3, b.walls.baseY = 2, b.walls.width = 7, b.walls.height = 4;
    b.floor.baseX = 2, b.floor.baseY = 1, b.floor.width = 2, b.floor.height = 2;
    return b;
}

MapFile withCorner(MapFile m) {
    m.minWallX = 3;
    m.minWallY = 2;
    return m;
}

MapFile::Section* sectionOf(MapFile& m, std::string_view name) {
    return m.section(name);
}

} // namespace

std::vector<QuirkMap> quirkMaps(const qor::things::ThingDb& things) {
    std::vector<QuirkMap> out;
    auto add = [&](std::string name, const MapFile& m) {
        out.push_back({std::move(name), qor::map::encodeMap(m, things)});
    };

    {
        MapBuilder b = room();
        std::swap(b.walls.walls[0], b.walls.walls[2]);
        add("walls out of order", withCorner(b.build()));
    }
    {
        MapBuilder b = room();
        b.floor.pairs.push_back(b.floor.pairs[1]);
        add("floor pair twice, equal tiles", withCorner(b.build()));
    }
    {
        MapBuilder b = room();
        // The later entry overrides the odd tile and leaves the even one.
        b.floor.pairs.insert(b.floor.pairs.begin() + 1, TilePair{3, 1, tile(1, 2), std::nullopt});
        b.floor.pairs.push_back(TilePair{3, 1, tile(1, 3), std::nullopt});
        add("floor pair twice, different tiles", withCorner(b.build()));
    }
    {
        MapBuilder b = room();
        b.floor.pairs.push_back(TilePair{5, 4, std::nullopt, std::nullopt});
        add("floor entry without a tile", withCorner(b.build()));
    }
    {
        MapBuilder b = room();
        b.walls.baseX = 0, b.walls.baseY = 0, b.walls.width = 256, b.walls.height = 256;
        b.floor.baseX = 1, b.floor.baseY = 2, b.floor.width = 3, b.floor.height = 4;
        MapFile m = b.build();
        m.minWallX = 7;
        m.minWallY = 0;
        add("corner words and bounds as stored", m);
    }
    {
        MapBuilder b = room();
        b.addObject("Barrel", 1, 100, 100).version = 60;
        b.addObject("Crate", 2, 120, 100).version = 60;
        MapFile m = withCorner(b.build());
        // Barrel 1, an unused Gold 2, Crate 3 and a second entry for id 3.
        sectionOf(m, "ObjectTOC")->data =
            qor::map::writeObjectToc({1, {{1, "Barrel"}, {2, "Gold"}, {3, "Crate"}, {3, "Barrel"}}});
        auto data = qor::map::readObjectData(sectionOf(m, "ObjectData")->data);
        data.records[1].typeId = 3;
        sectionOf(m, "ObjectData")->data = qor::map::writeObjectData(data);
        add("type table with an unused entry and a repeated id", m);
    }
    {
        MapBuilder b = room();
        b.addObject("Barrel", 1, 100, 100).version = 60;
        b.addObject("Crate", 2, 120, 100).version = 60;
        MapFile m = withCorner(b.build());
        auto data = qor::map::readObjectData(sectionOf(m, "ObjectData")->data);
        data.records[0].padding = {0xDE, 0xAD, 0xBE, 0xEF};
        data.records[1].secondWord = 0x00010000u;
        sectionOf(m, "ObjectData")->data = qor::map::writeObjectData(data);
        add("record padding and size high word", m);
    }
    {
        MapFile m = withCorner(room().build());
        m.magic = MapFile::olderMagic;
        add("older container layout", m);
    }
    {
        MapFile m = withCorner(room().build());
        m.sections.push_back({"ObjectData", qor::map::writeObjectData({}), 0});
        m.sections.push_back({"ObjectTOC", qor::map::writeObjectToc({}), 0});
        add("ObjectData before ObjectTOC without objects", m);
    }
    {
        // The builder lists AmbientData, WayPoints and Polygons before WallMap.
        MapBuilder b = room();
        b.ambient = qor::map::AmbientData{1, 10, 20, 30};
        b.addWaypoint(1, 50, 60);
        b.addWaypoint(2, 80, 60);
        b.linkWaypoints(1, 2);
        add("sections out of the usual order", withCorner(b.build()));
    }
    {
        MapBuilder b = room();
        b.polygons.version = 3;
        b.polygons.points = {{1, 10, 10}, {2, 90, 10}, {3, 50, 80}};
        qor::mapedit::Polygon p;
        p.name = "hall";
        p.ambient = {1, 2, 3};
        p.minimapGroup = 100;
        p.corners = {1, 2, 3};
        b.polygons.polygons.push_back(p);
        add("version 3 Polygons", withCorner(b.build()));
    }
    {
        MapBuilder b = room();
        MapBuilder::Object& chest = b.addObject("Chest", 2, 100, 100);
        chest.version = 60;
        b.addCarried(chest, "RedPotion", 3).version = 60;
        b.addCarried(chest, "BluePotion", 4).version = 60;
        add("chest holding two items", withCorner(b.build()));
    }
    {
        MapFile m = withCorner(room().build());
        std::vector<std::uint8_t> bytes = qor::map::encodeMap(m, things);
        storeLe32(bytes.data() + 8, loadLe32(bytes.data() + 8) ^ 0x5A5A5A5Au);
        out.push_back({"a stored CRC word the map's content doesn't give", std::move(bytes)});
    }
    return out;
}

} // namespace qor::testdata
