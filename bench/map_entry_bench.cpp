// Maps entering the host's simulation: a stock-size map from its container
// bytes to its first frame, and a change of map that carries 32 players with
// 20 items each.

#include "server/world/simulation.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_file.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

namespace {

using qor::testdata::MapBuilder;

qor::things::ThingDb benchThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addWall("Stone", 1, 20);
    b.addFloor("Plain");
    return b.parsed();
}

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = benchThings();
    return db;
}

// 5950 units square: walls on every other cell of the wall grid,
// 1500 chests with four potions each and 500 creatures (8,000 objects),
// 64 linked waypoints.
MapBuilder stockMap(int chests, int creatures) {
    MapBuilder b;
    for (int x = 0; x < 255; ++x)
        for (int y = x % 2; y < 255; y += 2)
            b.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0);
    std::uint32_t extent = 1;
    for (int i = 0; i < chests; ++i) {
        auto& chest = b.addObject("Chest", extent++, static_cast<float>(40 + (i % 50) * 118),
                                  static_cast<float>(40 + (i / 50) * 190));
        for (int k = 0; k < 4; ++k)
            b.addCarried(chest, "Potion", extent++);
    }
    for (int i = 0; i < creatures; ++i)
        b.addObject("Ghoul", extent++, static_cast<float>(60 + (i % 25) * 230),
                    static_cast<float>(90 + (i / 25) * 290));
    for (std::uint32_t i = 1; i <= 64; ++i) {
        b.addWaypoint(i, 100.0f + 90.0f * static_cast<float>(i), 3000);
        if (i > 1)
            b.linkWaypoints(i - 1, i);
    }
    b.waypoints.waypoints.front().name = "Entry";
    return b;
}

const std::vector<std::uint8_t>& stockBytes() {
    static const std::vector<std::uint8_t> bytes = stockMap(1500, 500).build().bytes();
    return bytes;
}

qor::server::Simulation::Options options() {
    qor::server::Simulation::Options o;
    o.startEventsWithoutClient = 1;
    o.flags = 0x2100;
    return o;
}

void BM_StockMapBytesToFirstFrame(benchmark::State& state) {
    const auto& bytes = stockBytes();
    for (auto _ : state) {
        qor::server::Simulation sim(things(), options());
        const qor::map::MapFile map(bytes.data(), bytes.size());
        sim.loadMap(map, "stock.map");
        sim.step();
        benchmark::DoNotOptimize(sim.world->objects.size());
    }
    state.counters["objects"] = 8000;
}
BENCHMARK(BM_StockMapBytesToFirstFrame)->Unit(benchmark::kMillisecond);

// Changes back and forth between two maps; the players and their items go
// along every time. The argument is the number of chests of each map.
void BM_ChangeMap32PlayersWith20Items(benchmark::State& state) {
    const int chests = static_cast<int>(state.range(0));
    const qor::map::MapFile a = stockMap(chests, chests / 3).build();
    const qor::map::MapFile b = stockMap(chests, chests / 3).build();
    qor::server::Simulation sim(things(), options());
    sim.loadMap(a, "a.map");
    qor::server::World& w = *sim.world;
    for (std::uint8_t slot = 0; slot < 32; ++slot) {
        qor::server::ServerObject& hero = *w.createObject(things(), "Hero", 200.0f + slot * 20, 300);
        hero.playerData.make().slot = slot;
        for (int i = 0; i < 20; ++i) {
            qor::server::ServerObject& item = *w.createObject(things(), "Potion", hero.x, hero.y);
            item.holderId = hero.id;
            hero.inventory.push_back(item.id);
        }
    }
    ++w.playerListRevision;
    bool toB = true;
    for (auto _ : state) {
        sim.changeMap(toB ? b : a, toB ? "b.map" : "a.map", "Entry");
        toB = !toB;
        benchmark::DoNotOptimize(sim.idRemap.size());
    }
    state.counters["carried"] = static_cast<double>(sim.idRemap.size());
}
BENCHMARK(BM_ChangeMap32PlayersWith20Items)->Arg(0)->Arg(300)->Arg(1500)->Unit(benchmark::kMillisecond);

} // namespace
