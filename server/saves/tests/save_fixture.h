#pragma once

// A world loaded from a map that the project's map writer built, and the
// saved map of it: the fixture of the saved map's tests.

#include "server/saves/map_sections.h"
#include "server/world/host_client.h"
#include "server/world/world.h"

#include "testdata/draw_record_builder.h"
#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_file.h"
#include "qor/things/thing_db.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>

namespace qor::server::test {

// Wall materials: 0 "Stone", 1 "MagicWallSystemUseOnly", 2 "Glass".
inline constexpr std::uint8_t stone = 0, magicWall = 1, glass = 2;

inline qor::things::ThingDb saveThings() {
    qor::testdata::ThingDbBuilder b;
    auto shown = [](qor::things::ThingType& t) {
        t.draw = qor::testdata::sampleDrawRecord(qor::things::DrawKind::StaticImage, 100);
    };
    shown(b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"}));
    shown(b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"}));
    shown(b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40", "XFER = DoorXfer"}));
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    b.addWall("MagicWallSystemUseOnly");
    b.addWall("Glass", 4);
    return b.parsed();
}

// Answers the wall question from a set of seen cells.
class SeenWalls : public HostClient {
public:
    std::set<std::pair<std::int32_t, std::int32_t>> seen;
    bool keepsMapEntry(std::int32_t x, std::int32_t y) override { return seen.count({x, y}) != 0; }
};

struct SaveFixture {
    qor::things::ThingDb things = saveThings();
    qor::testdata::MapBuilder map;
    qor::map::MapFile loaded;
    std::unique_ptr<World> world;

    // Loads `map` into a fresh world with these game flags.
    World& load(std::uint32_t flags = 0x1800) {
        loaded = map.build();
        world = std::make_unique<World>();
        world->readMapSections(loaded, things, flags, nullptr, nullptr, nullptr, 0, 100, {});
        return *world;
    }
    qor::map::MapFile save() { return saveMapSections(*world, things, loaded); }
};

// A polygon of four corners (point ids first, first + 1, ...) round the box.
inline void addBoxPolygon(qor::testdata::MapBuilder& map, std::uint32_t firstPoint, float x0, float y0, float x1,
                          float y1, std::uint8_t minimapGroup) {
    map.polygons.points.push_back({firstPoint, x0, y0});
    map.polygons.points.push_back({firstPoint + 1, x1, y0});
    map.polygons.points.push_back({firstPoint + 2, x1, y1});
    map.polygons.points.push_back({firstPoint + 3, x0, y1});
    qor::mapedit::Polygon p;
    p.name = "box" + std::to_string(firstPoint);
    p.ambient = {10, 20, 30};
    p.minimapGroup = minimapGroup;
    p.corners = {firstPoint, firstPoint + 1, firstPoint + 2, firstPoint + 3};
    map.polygons.polygons.push_back(std::move(p));
}

} // namespace qor::server::test
