// The map half of a solo save of a stock-size world: 20,000 walls, 8,000
// floor pairs, 2,000 waypoints, 200 polygons, 100 groups and 8,000 objects
// (chests with potions, creatures with their AI state, doors, signs and kept
// scenery), turned into the saved map's sections and the object sections.

#include "server/maps/object_sections.h"
#include "server/saves/map_sections.h"
#include "server/world/world.h"

#include "testdata/draw_record_builder.h"
#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/xfer_record.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

namespace {

using qor::testdata::MapBuilder;

qor::things::ThingDb benchThings() {
    qor::testdata::ThingDbBuilder b;
    auto shown = [](qor::things::ThingType& t) {
        t.draw = qor::testdata::sampleDrawRecord(qor::things::DrawKind::StaticImage, 100);
    };
    shown(b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"}));
    shown(b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"}));
    shown(b.addTypeOfClass("Ghoul", "MONSTER",
                           {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate",
                            "XFER = MonsterXfer"}));
    shown(b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40", "XFER = DoorXfer"}));
    shown(b.addTypeOfClass("Sign", "READABLE", {"XFER = ReadableXfer"}));
    shown(b.addTypeOfClass("Tree", "IMMOBILE", {"FLAGS = NO_COLLIDE"}));
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    b.addWall("MagicWallSystemUseOnly");
    return b.parsed();
}

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = benchThings();
    return db;
}

const qor::map::MapFile& stockMap() {
    static const qor::map::MapFile map = [] {
        MapBuilder b;
        // Walls on the even cells of 160 rows of 250 cells, every tenth secret,
        // breakable or a window.
        for (int y = 0; y < 160; ++y)
            for (int x = y % 2; x < 250; x += 2) {
                b.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                          static_cast<std::uint8_t>(x % 13));
                const auto n = b.walls.walls.size();
                const std::uint32_t cx = static_cast<std::uint32_t>(x), cy = static_cast<std::uint32_t>(y);
                if (n % 30 == 0)
                    b.secretWalls.walls.push_back({cx, cy, 3, 0x4, 1, 0, 0, 0});
                else if (n % 30 == 10)
                    b.breakableWalls.walls.push_back({cx, cy});
                else if (n % 30 == 20)
                    b.windowWalls.walls.push_back({cx, cy});
            }
        for (int i = 0; i < 8000; ++i)
            b.addFloor(static_cast<std::uint8_t>(i % 120), static_cast<std::uint8_t>(i / 120), 0);
        for (std::uint32_t i = 1; i <= 2000; ++i) {
            b.addWaypoint(i, static_cast<float>(50 + (i % 50) * 110), static_cast<float>(50 + (i / 50) * 140));
            b.linkWaypoints(i, i % 2000 + 1);
        }
        // 20 x 10 boxes over the map, each a minimap group.
        std::uint32_t point = 1;
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 20; ++column) {
                const float x0 = column * 294.0f, y0 = row * 588.0f;
                b.polygons.points.push_back({point, x0, y0});
                b.polygons.points.push_back({point + 1, x0 + 294, y0});
                b.polygons.points.push_back({point + 2, x0 + 294, y0 + 588});
                b.polygons.points.push_back({point + 3, x0, y0 + 588});
                qor::mapedit::Polygon p;
                p.minimapGroup = static_cast<std::uint8_t>(row * 20 + column);
                p.corners = {point, point + 1, point + 2, point + 3};
                b.polygons.polygons.push_back(std::move(p));
                point += 4;
            }
        for (std::uint32_t i = 1; i <= 100; ++i) {
            qor::map::Group g;
            g.name = "group" + std::to_string(i);
            g.id = i;
            g.members = {i, i + 1, i + 2};
            b.groups.groups.push_back(std::move(g));
        }

        // 1,000 chests with four potions each, 1,500 creatures, 500 doors, 500
        // signs and 500 trees kept as scenery records: 8,000 objects.
        std::uint32_t extent = 1;
        auto at = [](int i, int row) {
            return std::pair<float, float>{static_cast<float>(50 + (i % 40) * 140),
                                           static_cast<float>(60 + row * 23 + (i / 40) * 230)};
        };
        for (int i = 0; i < 1000; ++i) {
            auto [px, py] = at(i, 0);
            auto& chest = b.addObject("Chest", extent++, px, py);
            for (int k = 0; k < 4; ++k)
                b.addCarried(chest, "Potion", extent++);
        }
        const qor::things::ThingType* ghoul = things().find("Ghoul");
        for (int i = 0; i < 1500; ++i) {
            auto [px, py] = at(i, 1);
            auto& o = b.addObject("Ghoul", extent++, px, py);
            o.version = 64;
            qor::map::xfer::Monster m;
            m.action = "ACTION_GUARD";
            m.health = 40;
            o.data = MapBuilder::kindData(m, 64, ghoul->classBits(), ghoul->subclassBits(), o);
        }
        for (int i = 0; i < 500; ++i) {
            auto [px, py] = at(i, 2);
            auto& door = b.addObject("Door", extent++, px, py);
            door.data = MapBuilder::kindData(qor::map::xfer::Door{8, 1, 8}, 60, 0x80, 0, door);
            auto [sx, sy] = at(i, 3);
            auto& sign = b.addObject("Sign", extent++, sx, sy);
            sign.version = 60;
            sign.data =
                MapBuilder::kindData(qor::map::xfer::Readable{std::string("map:Sign\0", 9)}, 60, 0x40000, 0, sign);
            auto [tx, ty] = at(i, 4);
            b.addObject("Tree", extent++, tx, ty);
        }
        return b.build();
    }();
    return map;
}

struct BenchWorld {
    qor::server::World world;
    BenchWorld() { world.readMapSections(stockMap(), things(), 0x1800, nullptr, nullptr, nullptr, 0, 100, {}); }
};

// The map's sections alone.
void BM_SaveMapSectionsOfAStockSizeWorld(benchmark::State& state) {
    BenchWorld w;
    const auto first = qor::server::saveMapSections(w.world, things(), stockMap());
    std::size_t bytes = 0;
    for (const auto& s : first.sections)
        bytes += s.data.size();
    for (auto _ : state) {
        auto saved = qor::server::saveMapSections(w.world, things(), stockMap());
        benchmark::DoNotOptimize(saved.sections.data());
    }
    state.counters["walls"] = static_cast<double>(w.world.wallRecords.size());
    state.counters["section_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveMapSectionsOfAStockSizeWorld)->Unit(benchmark::kMillisecond);

// The map's sections and the object sections: what a save builds before
// the map writer encodes it.
void BM_SavedMapWithObjectSectionsOfAStockSizeWorld(benchmark::State& state) {
    BenchWorld w;
    const auto objects = qor::server::objectSections(w.world, things(), nullptr, w.world.frame);
    if (objects.data.records.size() != 8000 || !objects.leftOut.empty()) {
        state.SkipWithError("the world's save does not hold 8,000 objects");
        return;
    }
    for (auto _ : state) {
        auto saved = qor::server::saveMapSections(w.world, things(), stockMap());
        auto o = qor::server::objectSections(w.world, things(), nullptr, w.world.frame);
        saved.sections.push_back({"ObjectTOC", qor::map::writeObjectToc(o.toc), 0});
        saved.sections.push_back({"ObjectData", qor::map::writeObjectData(o.data), 0});
        benchmark::DoNotOptimize(saved.sections.data());
    }
    state.counters["objects"] = static_cast<double>(objects.data.records.size());
}
BENCHMARK(BM_SavedMapWithObjectSectionsOfAStockSizeWorld)->Unit(benchmark::kMillisecond);

} // namespace
