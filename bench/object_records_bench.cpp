// The save of a stock-size world's objects: 8,000 objects (chests with
// potions, creatures with their AI state, doors, signs and kept scenery)
// turned into the ObjectTOC and ObjectData sections.

#include "server/maps/object_sections.h"
#include "server/world/world.h"

#include "testdata/draw_record_builder.h"
#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/object_data.h"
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
    return b.parsed();
}

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = benchThings();
    return db;
}

// 1,000 chests with four potions each, 1,500 creatures, 500 doors, 500
// signs and 500 trees kept as scenery records: 8,000 objects.
const qor::map::MapFile& stockMap() {
    static const qor::map::MapFile map = [] {
        MapBuilder b;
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

void BM_ObjectSectionsOfAStockSizeWorld(benchmark::State& state) {
    qor::server::World world;
    world.readMapSections(stockMap(), things(), 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    const auto first = qor::server::objectSections(world, things(), nullptr, world.frame);
    const std::size_t objects = world.objects.size() + world.staticObjects.size();
    if (objects != 8000 || first.data.records.size() != 8000 || !first.leftOut.empty()) {
        state.SkipWithError("the world or its save does not hold 8,000 objects");
        return;
    }
    std::uint64_t bytes = 0;
    for (const auto& r : first.data.records)
        bytes += r.data.size();
    for (auto _ : state) {
        auto s = qor::server::objectSections(world, things(), nullptr, world.frame);
        benchmark::DoNotOptimize(s.data.records.data());
    }
    state.counters["records"] = static_cast<double>(first.data.records.size());
    state.counters["record_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ObjectSectionsOfAStockSizeWorld)->Unit(benchmark::kMillisecond);

} // namespace
