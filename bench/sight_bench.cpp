// Rays and sight on a full-size walled map: rays a second through the
// 256 x 256 wall grid (sight-length and map-crossing rays), line-of-sight
// tests among a crowd with shadow-casting objects, and nearest-foe searches;
// each with the allocations it makes (the goal is none).
#include "bench/heap_counter.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qor::server::ServerObject;
using qor::server::World;

qor::things::ThingDb sightTypes() {
    qor::things::ThingDb db;
    auto add = [&](std::string name, std::vector<std::string> lines) {
        qor::things::ThingType& t = db.types.emplace_back();
        t.name = std::move(name);
        t.lines = std::move(lines);
    };
    add("Ghoul", {"CLASS = MONSTER", "SUBCLASS = MEDIUM_MONSTER", "EXTENT = CIRCLE 12", "HEALTH = 60"});
    add("Pillar", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 10", "FLAGS = SHADOW"});
    add("Crate", {"CLASS = OBSTACLE", "EXTENT = BOX 20 20", "FLAGS = SHADOW"});
    db.buildIndex();
    return db;
}

// Every cell of the 256 x 256 grid that may hold a wall holds one with
// probability 1/8, of any shape, one in ten a window: a map walled about as
// densely as a built dungeon, with long clear stretches between walls.
std::unique_ptr<World> walledWorld(const qor::things::ThingDb& things, int creatures) {
    auto w = std::make_unique<World>();
    w->wallMaterialFlags = {1, 0};
    std::minstd_rand rng(1234);
    std::uniform_int_distribution<int> eighth(0, 7), shape(0, 10), kind(0, 1), tenth(0, 9);
    for (std::int32_t x = 0; x < 256; ++x)
        for (std::int32_t y = (x & 1); y < 256; y += 2)
            if (eighth(rng) == 0) {
                qor::server::WallCell& c = *w->makeWallCell(x, y).first;
                c.facing = static_cast<std::uint8_t>(shape(rng));
                c.material = static_cast<std::uint8_t>(kind(rng));
                c.window = tenth(rng) == 0;
            }
    std::uniform_real_distribution<float> pos(100, 5800);
    for (int i = 0; i < creatures; ++i) {
        ServerObject* o = w->createObject(things, "Ghoul", pos(rng), pos(rng));
        o->team = static_cast<std::uint8_t>(i % 4);
    }
    for (int i = 0; i < creatures / 2; ++i)
        w->createObject(things, (i % 2) ? "Pillar" : "Crate", pos(rng), pos(rng));
    w->updateGrid();
    return w;
}

struct Ray {
    float x0, y0, x1, y1;
};

std::vector<Ray> rays(float length, std::size_t count) {
    std::minstd_rand rng(99);
    std::uniform_real_distribution<float> pos(0, 5880), turn(0, 6.2831853f), part(0.2f, 1.0f);
    std::vector<Ray> out;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = pos(rng), y = pos(rng), a = turn(rng), l = length * part(rng);
        out.push_back({x, y, x + l * std::cos(a), y + l * std::sin(a)});
    }
    return out;
}

void traceRays(benchmark::State& state) {
    const auto things = sightTypes();
    auto w = walledWorld(things, 0);
    const auto mode = static_cast<std::uint32_t>(state.range(1));
    const auto list = rays(static_cast<float>(state.range(0)), 4096);
    std::size_t i = 0, clear = 0;
    const std::uint64_t before = qor::bench::allocationCount();
    for (auto _ : state) {
        const Ray& r = list[i++ & 4095];
        clear += w->traceRay(mode, nullptr, r.x0, r.y0, r.x1, r.y1);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["clear_share"] = static_cast<double>(clear) / static_cast<double>(state.iterations());
    state.counters["allocs_per_ray"] =
        static_cast<double>(qor::bench::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(traceRays)->ArgNames({"length", "mode"})->Args({300, 5})->Args({300, 9})->Args({1200, 5})->Args({6000, 0});

void canSeeRate(benchmark::State& state) {
    const auto things = sightTypes();
    auto w = walledWorld(things, static_cast<int>(state.range(0)));
    // Pairs of creatures within 400 units of each other.
    std::vector<std::pair<ServerObject*, ServerObject*>> pairs;
    std::vector<ServerObject*> creatures;
    for (auto& [id, o] : w->objects)
        if (o.classes & qor::server::object_class::MONSTER)
            creatures.push_back(&o);
    for (std::size_t a = 0; a < creatures.size() && pairs.size() < 4096; ++a)
        for (std::size_t b = a + 1; b < creatures.size() && pairs.size() < 4096; ++b) {
            const float dx = creatures[a]->x - creatures[b]->x, dy = creatures[a]->y - creatures[b]->y;
            if (dx * dx + dy * dy < 400.0f * 400.0f)
                pairs.emplace_back(creatures[a], creatures[b]);
        }
    std::size_t i = 0, seen = 0;
    const std::uint64_t before = qor::bench::allocationCount();
    for (auto _ : state) {
        const auto& [v, t] = pairs[i++ % pairs.size()];
        seen += w->canSee(*v, *t);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["seen_share"] = static_cast<double>(seen) / static_cast<double>(state.iterations());
    state.counters["allocs_per_call"] =
        static_cast<double>(qor::bench::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(canSeeRate)->ArgName("creatures")->Arg(500)->Arg(2000);

void nearestFoeRate(benchmark::State& state) {
    const auto things = sightTypes();
    auto w = walledWorld(things, static_cast<int>(state.range(0)));
    std::vector<ServerObject*> creatures;
    for (auto& [id, o] : w->objects)
        if (o.classes & qor::server::object_class::MONSTER)
            creatures.push_back(&o);
    const auto range = static_cast<float>(state.range(1));
    std::size_t i = 0, found = 0;
    const std::uint64_t before = qor::bench::allocationCount();
    for (auto _ : state)
        found += w->nearestFoe(*creatures[i++ % creatures.size()], range) != nullptr;
    state.SetItemsProcessed(state.iterations());
    state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.counters["allocs_per_call"] =
        static_cast<double>(qor::bench::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(nearestFoeRate)->ArgNames({"creatures", "range"})->Args({500, 300})->Args({2000, 300})->Args({2000, 600});

} // namespace
