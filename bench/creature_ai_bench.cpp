// Creatures on a stock-size walled map: 500 monsters chasing 32 players
// round walls, through doorways and along waypoints, among 500 items and
// 500 missiles, stepped for 3,000 frames. Reports the mean and worst milliseconds a frame, the share of the
// frame spent in sight tests, hearing and path search, and the allocations
// of a steady frame (the goal is none beyond messages to clients: each is one
// allocation, its bytes, and allocs_beyond_messages counts the rest).

#include "bench/heap_counter.h"
#include "server/creatures/ai_update.h"
#include "server/motion/path_search.h"
#include "server/rules/seam_overrides.h"
#include "server/tests/chase_world.h"
#include "server/world/monster_data.h"
#include "server/world/simulation.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/audio/sound_settings.h"
#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace qor::server;
using Clock = std::chrono::steady_clock;

constexpr int frames = 3000;

// The world's own wall rays, sight and contact step, with sight tests and
// other wall rays counted. A clock read round each call would cost as much as
// a short ray and swell the frame it measures, so the calls of a sampled
// frame are kept instead and timed apart afterwards.
class BenchSeams : public SeamOverrides {
public:
    struct Ray {
        World* world;
        std::uint32_t mask;
        float x0, y0, x1, y1;
    };
    bool sampling = false;
    std::uint64_t sightCalls = 0, rayCalls = 0;
    std::vector<Ray> rays;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sights;

    BenchSeams() {
        rays.reserve(1 << 15);
        sights.reserve(1 << 13);
    }
    bool traceRay(World& w, std::uint32_t mask, float x0, float y0, float x1, float y1) override {
        ++rayCalls;
        if (sampling && rays.size() < rays.capacity())
            rays.push_back({&w, mask, x0, y0, x1, y1});
        return MotionRules::traceRay(w, mask, x0, y0, x1, y1);
    }
    bool canSee(World& w, const ServerObject& a, const ServerObject& b) override {
        ++sightCalls;
        if (sampling && sights.size() < sights.capacity())
            sights.emplace_back(a.id, b.id);
        return MotionRules::canSee(w, a, b);
    }
};

struct Scene {
    BenchSeams seams;
    test::ChaseWorld world{&seams};
    std::unique_ptr<Simulation>& sim = world.sim;
    std::vector<std::uint32_t>& playerIds = world.playerIds;
    std::vector<std::uint32_t>& monsterIds = world.monsterIds;

    void steer(std::uint32_t) { world.steer(); }
};

void creaturesChasingPlayers(benchmark::State& state) {
    for (auto _ : state) {
        Scene scene;
        Simulation& sim = *scene.sim;
        World& w = *sim.world;
        // Warm-up: the lists and paths reach their working size.
        for (int f = 0; f < 120; ++f) {
            scene.steer(w.frame);
            sim.step();
        }
        std::vector<double> ms;
        ms.reserve(frames);
        std::uint64_t allocations = 0, messages = 0, plans = 0, hearingRuns = 0;
        w.clientMessages.clear();
        double hearingSeconds = 0, sightSeconds = 0, raySeconds = 0;
        std::uint64_t sightsTimed = 0, raysTimed = 0;
        scene.seams.sightCalls = scene.seams.rayCalls = 0;
        for (int f = 0; f < frames; ++f) {
            scene.steer(w.frame);
            scene.seams.sampling = f % 100 == 0;
            const std::uint64_t before = qor::bench::allocationCount();
            const auto t0 = Clock::now();
            sim.step();
            const auto t1 = Clock::now();
            allocations += qor::bench::allocationCount() - before;
            // The host sends and drops these after each frame.
            messages += w.clientMessages.size();
            w.clientMessages.clear();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            if (scene.seams.sampling) {
                // The sampled frame's sight tests and wall rays again, each
                // kind timed as a whole.
                scene.seams.sampling = false;
                const std::size_t recordedRays = scene.seams.rays.size();
                const auto s0 = Clock::now();
                for (auto [a, b] : scene.seams.sights) {
                    const ServerObject* sa = w.objectById(a);
                    const ServerObject* sb = w.objectById(b);
                    if (sa && sb)
                        benchmark::DoNotOptimize(scene.seams.MotionRules::canSee(w, *sa, *sb));
                }
                const auto s1 = Clock::now();
                for (std::size_t i = 0; i < recordedRays; ++i) {
                    const BenchSeams::Ray& r = scene.seams.rays[i];
                    benchmark::DoNotOptimize(
                        scene.seams.MotionRules::traceRay(*r.world, r.mask, r.x0, r.y0, r.x1, r.y1));
                }
                const auto s2 = Clock::now();
                sightSeconds += std::chrono::duration<double>(s1 - s0).count();
                raySeconds += std::chrono::duration<double>(s2 - s1).count();
                sightsTimed += scene.seams.sights.size();
                raysTimed += recordedRays;
                scene.seams.sights.clear();
                scene.seams.rays.clear();
            }
            for (std::uint32_t id : scene.monsterIds)
                if (const ServerObject* c = w.objectById(id); c && c->monsterData)
                    plans += c->monsterData->localPlanFrame == w.frame - 1 ? 1 : 0;
            // Hearing: one more hearing step for every creature every 100th
            // frame, timed apart (it repeats the frame's own work).
            if (f % 100 == 0) {
                Fight ctx = sim.fight(w.frame);
                const auto h0 = Clock::now();
                for (std::uint32_t id : scene.monsterIds)
                    if (ServerObject* c = w.objectById(id); c && c->monsterData)
                        aiHear(ctx, *c);
                hearingSeconds += std::chrono::duration<double>(Clock::now() - h0).count();
                ++hearingRuns;
            }
        }
        // Path search: the cost of one search, from samples of the same
        // creatures towards their players.
        std::minstd_rand rng(3);
        const std::uint64_t searchAllocs0 = qor::bench::allocationCount();
        const auto p0 = Clock::now();
        int samples = 0;
        for (std::size_t i = 0; i < scene.monsterIds.size(); i += 10) {
            const ServerObject* c = w.objectById(scene.monsterIds[i]);
            const ServerObject* p = w.objectById(scene.playerIds[i % scene.playerIds.size()]);
            if (!c || !p)
                continue;
            benchmark::DoNotOptimize(pathTo(w, *c, rng, w.frame, p->x, p->y));
            ++samples;
        }
        const double perSearch = std::chrono::duration<double>(Clock::now() - p0).count() / std::max(samples, 1);
        const double allocsPerSearch = static_cast<double>(qor::bench::allocationCount() - searchAllocs0) /
                                       static_cast<double>(std::max(samples, 1));
        int engaged = 0;
        for (std::uint32_t id : scene.monsterIds)
            if (const ServerObject* c = w.objectById(id); c && c->monsterData)
                engaged += c->monsterData->enemy != 0 ? 1 : 0;
        double total = 0, worst = 0;
        for (double v : ms) {
            total += v;
            worst = std::max(worst, v);
        }
        const double mean = total / static_cast<double>(ms.size());
        std::sort(ms.begin(), ms.end());
        state.counters["mean_ms"] = mean;
        state.counters["worst_ms"] = worst;
        state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
        const double sightsPerFrame = static_cast<double>(scene.seams.sightCalls) / frames;
        const double raysPerFrame = static_cast<double>(scene.seams.rayCalls) / frames;
        state.counters["sight_share"] = sightSeconds / static_cast<double>(std::max<std::uint64_t>(sightsTimed, 1)) *
                                        sightsPerFrame * 1000.0 / mean;
        state.counters["sight_tests_per_frame"] = sightsPerFrame;
        state.counters["wall_ray_share"] =
            raySeconds / static_cast<double>(std::max<std::uint64_t>(raysTimed, 1)) * raysPerFrame * 1000.0 / mean;
        state.counters["wall_rays_per_frame"] = static_cast<double>(scene.seams.rayCalls) / frames;
        state.counters["hearing_share"] = hearingSeconds / static_cast<double>(hearingRuns) * 1000.0 / mean;
        state.counters["path_searches_per_frame"] = static_cast<double>(plans) / frames;
        state.counters["path_share"] = static_cast<double>(plans) / frames * perSearch * 1000.0 / mean;
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
        state.counters["messages_per_frame"] = static_cast<double>(messages) / frames;
        state.counters["allocs_beyond_messages"] =
            (static_cast<double>(allocations) - static_cast<double>(messages)) / frames;
        state.counters["allocs_per_path_search"] = allocsPerSearch;
        state.counters["monsters_with_an_enemy"] = engaged;
    }
}
BENCHMARK(creaturesChasingPlayers)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
