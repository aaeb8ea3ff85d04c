// The world's map: reading a stock-size map into a world, the path search
// at its node cap, waypoint routes, and the end-of-frame sweep.

#include "server/motion/path_search.h"
#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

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
    b.addWall("Stone", 1, 20);
    b.addFloor("Plain");
    return b.parsed();
}

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = benchThings();
    return db;
}

// Walls round the edge of the 256 x 256 grid and in every fourth row with
// gaps, 5,000 objects (a thousand chests with four potions), 64 waypoints.
const qor::map::MapFile& stockMap() {
    static const qor::map::MapFile map = [] {
        MapBuilder b;
        for (int i = 0; i < 255; ++i) {
            b.addWall(static_cast<std::uint8_t>(i), 0, 0);
            b.addWall(0, static_cast<std::uint8_t>(i), 1);
            if (i % 4 == 0 && i > 0)
                for (int x = 2; x < 254; x += 2)
                    if (x % 32 != 0)
                        b.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(i), 0);
        }
        for (int i = 0; i < 1000; ++i) {
            auto& chest = b.addObject("Chest", static_cast<std::uint32_t>(i * 5 + 1),
                                      static_cast<float>(50 + (i % 40) * 140), static_cast<float>(60 + (i / 40) * 230));
            for (int k = 1; k <= 4; ++k)
                b.addCarried(chest, "Potion", static_cast<std::uint32_t>(i * 5 + 1 + k));
        }
        for (std::uint32_t i = 1; i <= 64; ++i) {
            b.addWaypoint(i, 100.0f + 80.0f * static_cast<float>(i), 5000);
            if (i > 1) {
                b.linkWaypoints(i - 1, i);
                b.linkWaypoints(i, i - 1);
            }
        }
        return b.build();
    }();
    return map;
}

void BM_ReadMapSections(benchmark::State& state) {
    for (auto _ : state) {
        qor::server::World world;
        world.readMapSections(stockMap(), things(), 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
        benchmark::DoNotOptimize(world.objects.size());
    }
}
BENCHMARK(BM_ReadMapSections)->Unit(benchmark::kMillisecond);

void BM_FindPathAtNodeCap(benchmark::State& state) {
    qor::server::World world;
    world.readMapSections(stockMap(), things(), 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    qor::server::ServerObject* mover = world.createObject(things(), "Ghoul", 5000, 5020);
    world.updateGrid();
    std::minstd_rand rng(1);
    // The goal is far beyond 1,024 nodes: every search must end at the cap.
    const auto first = qor::server::findPath(world, *mover, rng, 100, false, 100, 100, {}, 0);
    if (first.status != 1 || first.points.empty()) {
        state.SkipWithError("findPath did not stop at its node cap");
        return;
    }
    for (auto _ : state) {
        auto r = qor::server::findPath(world, *mover, rng, 100, false, 100, 100, {}, 0);
        benchmark::DoNotOptimize(r.points.size());
    }
    state.counters["path_points"] = static_cast<double>(first.points.size());
}
BENCHMARK(BM_FindPathAtNodeCap)->Unit(benchmark::kMicrosecond);

void BM_RouteBetween(benchmark::State& state) {
    qor::server::World world;
    world.readMapSections(stockMap(), things(), 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    qor::server::ServerObject* mover = world.createObject(things(), "Ghoul", 190, 5000);
    world.updateGrid();
    std::minstd_rand rng(1);
    // The figure means something only for a real route: check the one we get.
    const auto first = qor::server::routeBetween(world, *mover, rng, 5100, 5000);
    bool chain = !first.empty() && first.front() == 1;
    for (std::size_t i = 1; chain && i < first.size(); ++i)
        chain = first[i] == first[i - 1] + 1; // the waypoints are linked in a line
    if (!chain || world.routeStatus > 1) {
        state.SkipWithError("routeBetween did not follow the waypoint line");
        return;
    }
    for (auto _ : state) {
        auto r = qor::server::routeBetween(world, *mover, rng, 5100, 5000);
        benchmark::DoNotOptimize(r.size());
    }
    state.counters["route_length"] = static_cast<double>(first.size());
    state.counters["route_status"] = static_cast<double>(world.routeStatus);
}
BENCHMARK(BM_RouteBetween)->Unit(benchmark::kMicrosecond);

void BM_SweepThousandCarriers(benchmark::State& state) {
    std::minstd_rand rng(1);
    for (auto _ : state) {
        state.PauseTiming();
        qor::server::World world;
        world.readMapSections(stockMap(), things(), 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
        for (auto& [id, o] : world.objects)
            if (o.holderId == 0)
                world.deleteObject(o);
        state.ResumeTiming();
        world.sweepDeletedObjects(rng, nullptr, false);
        world.sweepDeletedObjects(rng, nullptr, false);
        benchmark::DoNotOptimize(world.objects.size());
    }
}
BENCHMARK(BM_SweepThousandCarriers)->Unit(benchmark::kMillisecond);

} // namespace
