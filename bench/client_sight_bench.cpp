// The client's line of sight per frame on a stock-size walled map: the build
// at 1920 x 1080 and zoom 1 with 300 blockers, then 2,000 queries (points,
// sprites and wall pieces) as a frame of the map view asks them; and an
// autopilot re-plan across the same map.

#include "bench/heap_counter.h"
#include "client/headless_client.h"
#include "client/sight_map.h"

#include "qor/map/wall_map.h"
#include "qor/things/thing_db.h"
#include "testdata/map_builder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace {

// Rooms of 10 cells with a two-cell door in each side.
bool wallCell(int x, int y) {
    if ((x + y) % 2 != 0)
        return false;
    const bool vertical = x % 10 == 0 && y % 10 != 4 && y % 10 != 5 && y % 10 != 6;
    const bool horizontal = y % 10 == 0 && x % 10 != 4 && x % 10 != 5 && x % 10 != 6;
    return vertical || horizontal;
}

std::vector<qor::map::Wall> stockWalls() {
    std::vector<qor::map::Wall> walls;
    for (int y = 1; y < 255; ++y)
        for (int x = 1; x < 255; ++x)
            if (wallCell(x, y)) {
                qor::map::Wall w;
                w.x = static_cast<std::uint8_t>(x);
                w.y = static_cast<std::uint8_t>(y);
                w.facing = 2;
                walls.push_back(w);
            }
    return walls;
}

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::things::ThingDb d;
        qor::things::WallRecord stone;
        stone.name = "Stone";
        stone.flags = 1;
        d.walls.push_back(stone);
        return d;
    }();
    return db;
}

std::vector<qor::client::SightBlocker> blockers(float cx, float cy) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dx(-960, 960), dy(-540, 540);
    std::vector<qor::client::SightBlocker> out;
    for (int i = 0; i < 300; ++i) {
        qor::client::SightBlocker b;
        b.x = b.x2 = cx + dx(rng);
        b.y = b.y2 = cy + dy(rng);
        switch (i % 3) {
            case 0:
                b.radius = 10;
                break;
            case 1:
                b.boxA = b.boxB = 20;
                break;
            default:
                b.x2 = b.x + 23;
                b.y2 = b.y - 23;
                break;
        }
        b.id = 0x10000 + i;
        out.push_back(b);
    }
    return out;
}

void SightFrame(benchmark::State& state) {
    const std::vector<qor::map::Wall> walls = stockWalls();
    const std::set<std::uint16_t> windows;
    const qor::client::SightCamera camera{2944, 2944, 1, 1920, 1080};
    const auto blocking = blockers(camera.x, camera.y);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> px(2944 - 1000, 2944 + 1000), py(2944 - 600, 2944 + 600);
    std::vector<std::pair<float, float>> points(1700);
    for (auto& p : points)
        p = {px(rng), py(rng)};
    std::vector<const qor::map::Wall*> inView;
    for (const qor::map::Wall& w : walls)
        if (std::abs(w.x * 23 - 2944) < 960 && std::abs(w.y * 23 - 2944) < 540 && inView.size() < 300)
            inView.push_back(&w);
    qor::client::SightType sprite;
    sprite.radius = 10;
    sprite.topHeight = 40;
    qor::client::SightMap map;
    std::size_t seen = 0;
    // The first build sizes the lists; frames after it allocate nothing.
    map.build(camera, walls.data(), walls.size(), windows, &things(), blocking.data(), blocking.size(), 0);
    const std::uint64_t allocationsBefore = qor::bench::allocationCount();
    for (auto _ : state) {
        map.build(camera, walls.data(), walls.size(), windows, &things(), blocking.data(), blocking.size(), 0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [x, y] = points[i];
            if (i % 2 == 0)
                seen += map.visibleFraction(x, y);
            else
                seen += map.drawableVisibility(sprite, 1, {0, 0}, {1, 40, 60}, x, y, 0) & 1;
        }
        for (const qor::map::Wall* w : inView)
            seen += map.wallPass().wallPiece(w->x, w->y, w->facing, false).valid;
    }
    benchmark::DoNotOptimize(seen);
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(qor::bench::allocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
    state.counters["polygon"] = static_cast<double>(map.viewPass.points.size());
}
BENCHMARK(SightFrame)->Unit(benchmark::kMicrosecond);

// The build alone, for comparison with the whole frame.
void SightBuild(benchmark::State& state) {
    const std::vector<qor::map::Wall> walls = stockWalls();
    const std::set<std::uint16_t> windows;
    const qor::client::SightCamera camera{2944, 2944, 1, 1920, 1080};
    const auto blocking = blockers(camera.x, camera.y);
    qor::client::SightMap map;
    for (auto _ : state)
        map.build(camera, walls.data(), walls.size(), windows, &things(), blocking.data(), blocking.size(), 0);
    state.counters["visible spans"] = static_cast<double>(map.viewPass.visible.size());
}
BENCHMARK(SightBuild)->Unit(benchmark::kMicrosecond);

void AutopilotReplan(benchmark::State& state) {
    qor::testdata::MapBuilder builder;
    for (int y = 1; y < 255; ++y)
        for (int x = 1; x < 255; ++x)
            if (wallCell(x, y))
                builder.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 2);
    const qor::map::MapFile map = builder.build();
    qor::client::HeadlessClient client(qor::client::PlayerProfile{}, nullptr, {}, {});
    client.navMap = qor::bot::NavMap(map);
    client.world.viewKnown = true;
    client.world.viewPosition = {15 * 23 + 11, 15 * 23 + 11};
    std::uint32_t now = 1000;
    std::size_t waypoints = 0;
    for (auto _ : state) {
        client.goTo(235 * 23 + 11, 228 * 23 + 11);
        client.followPath(now += 33);
        waypoints += client.path.size();
    }
    state.counters["waypoints"] =
        benchmark::Counter(static_cast<double>(waypoints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(AutopilotReplan)->Unit(benchmark::kMillisecond);

} // namespace
