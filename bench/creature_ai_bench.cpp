// Creatures on a stock-size walled map: 500 monsters chasing 32 players
// round walls, through doorways and along waypoints, stepped for 3,000
// frames. Reports the mean and worst milliseconds a frame, the share of the
// frame spent in sight tests, hearing and path search, and the allocations
// of a steady frame (the goal is none).

#include "bench/heap_counter.h"
#include "server/creatures/ai_update.h"
#include "server/motion/path_search.h"
#include "server/rules/seam_overrides.h"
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

constexpr int cells = 256;
constexpr float cellSize = 23.0f;
constexpr int room = 16; // cells between walls
constexpr int frames = 3000;

float centre(int c) {
    return static_cast<float>(c) * cellSize + 11.5f;
}

qor::things::ThingDb benchThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 100", "EXTENT = CIRCLE 12", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "HEALTH = 100", "COLLIDE = PlayerCollide"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    return b.parsed();
}

// Rooms of 16 x 16 cells; each wall has a doorway of three cells in its
// middle, every fourth doorway a door; a waypoint in every room, linked to
// its neighbours.
qor::map::MapFile stockMap() {
    qor::testdata::MapBuilder b;
    for (int line = 0; line < cells; line += room) {
        for (int i = 0; i < cells - 1; ++i) {
            const int inRoom = i % room;
            if (inRoom >= 7 && inRoom <= 9)
                continue;
            b.addWall(static_cast<std::uint8_t>(line), static_cast<std::uint8_t>(i), 1);
            b.addWall(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(line), 0);
        }
    }
    std::uint32_t doorExtent = 1;
    for (int rx = 1; rx < cells / room; rx += 4)
        for (int ry = 0; ry < cells / room; ry += 4) {
            auto& door = b.addObject("Door", doorExtent++, centre(rx * room), centre(ry * room + 8));
            door.data = std::vector<std::uint8_t>(12, 0);
        }
    std::uint32_t id = 1;
    const int n = cells / room;
    for (int ry = 0; ry < n; ++ry)
        for (int rx = 0; rx < n; ++rx)
            b.addWaypoint(id++, centre(rx * room + 8), centre(ry * room + 8));
    for (int ry = 0; ry < n; ++ry)
        for (int rx = 0; rx < n; ++rx) {
            const auto at = static_cast<std::uint32_t>(ry * n + rx + 1);
            if (rx + 1 < n) {
                b.linkWaypoints(at, at + 1);
                b.linkWaypoints(at + 1, at);
            }
            if (ry + 1 < n) {
                b.linkWaypoints(at, at + static_cast<std::uint32_t>(n));
                b.linkWaypoints(at + static_cast<std::uint32_t>(n), at);
            }
        }
    return b.build();
}

// The world's own wall rays, sight and contact step, with the time of sight
// tests and of other wall rays summed.
class BenchSeams : public SeamOverrides {
public:
    double sightSeconds = 0, raySeconds = 0;
    std::uint64_t sightCalls = 0, rayCalls = 0;

    bool traceRay(World& w, std::uint32_t mask, float x0, float y0, float x1, float y1) override {
        const auto t0 = Clock::now();
        const bool clear = MotionRules::traceRay(w, mask, x0, y0, x1, y1);
        raySeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++rayCalls;
        return clear;
    }
    bool canSee(World& w, const ServerObject& a, const ServerObject& b) override {
        const auto t0 = Clock::now();
        const bool clear = MotionRules::canSee(w, a, b);
        sightSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++sightCalls;
        return clear;
    }
};

struct Scene {
    BenchSeams seams;
    qor::things::ThingDb things = benchThings();
    qor::things::MonsterRecord record;
    std::unique_ptr<Simulation> sim;
    // Every sound is heard by creatures within 600 units.
    std::unique_ptr<qor::audio::SoundSettingTable> sounds = std::make_unique<qor::audio::SoundSettingTable>();
    std::vector<ServerObject*> players;
    // Creatures are looked up by id every frame: a body may leave the world.
    std::vector<std::uint32_t> playerIds, monsterIds;

    Scene() {
        record.name = "Ghoul";
        record.health = 100;
        record.speed = 64;
        record.runMultiplier = 1.3f;
        record.meleeAttackRange = 20;
        record.meleeAttackDamage = 1;
        record.meleeAttackFrame = 2;
        record.meleeAttackMinDelay = 30;
        record.meleeAttackMaxDelay = 45;
        Simulation::Options o;
        o.seams = &seams;
        o.seed = 5;
        sim = std::make_unique<Simulation>(things, o);
        auto fresh = sim->makeWorld();
        fresh->readMapSections(stockMap(), things, 0x1800, nullptr, nullptr, nullptr, 0, 0, {});
        sim->replaceWorld(std::move(fresh));
        World& w = *sim->world;
        for (qor::audio::SoundSetting& setting : *sounds) {
            setting.hearing = 1;
            setting.variants = 1;
        }
        w.soundTable = sounds->data();
        std::mt19937 r(11);
        const int n = cells / room;
        auto roomPoint = [&](int rx, int ry) {
            return std::pair{centre(rx * room + 2 + static_cast<int>(r() % 12)),
                             centre(ry * room + 2 + static_cast<int>(r() % 12))};
        };
        for (int i = 0; i < 32; ++i) {
            const int rx = 1 + static_cast<int>(r() % (n - 2)), ry = 1 + static_cast<int>(r() % (n - 2));
            auto [x, y] = roomPoint(rx, ry);
            ServerObject* p = w.createObject(things, "Hero", x, y);
            p->playerData.make();
            p->health = p->maxHealth = 100;
            players.push_back(p);
            playerIds.push_back(p->id);
        }
        ++w.playerListRevision;
        for (int i = 0; i < 500; ++i) {
            // Near a player: its room or a neighbouring one, so that it has
            // walls and doorways to go round.
            const ServerObject& target = *players[static_cast<std::size_t>(i) % players.size()];
            const int rx =
                std::clamp(static_cast<int>(target.x / cellSize) / room + static_cast<int>(r() % 3) - 1, 0, n - 1);
            const int ry =
                std::clamp(static_cast<int>(target.y / cellSize) / room + static_cast<int>(r() % 3) - 1, 0, n - 1);
            auto [x, y] = roomPoint(rx, ry);
            ServerObject* c = w.createObject(things, "Ghoul", x, y);
            MonsterData& m = c->monsterData.make();
            m.monsterRecord = &record;
            m.initialAction = ai::ACTION_GUARD;
            m.aggression = 0.83f;
            m.sightRange = 400;
            m.status |= monster_status::ALERT;
            m.hasAnimations = 1;
            m.animations[1] = {6, 1, 0};
            c->health = c->maxHealth = 100;
            c->speed = c->baseSpeed = 2.0f;
            c->updating = 1;
            monsterIds.push_back(c->id);
        }
        w.updateGrid();
    }

    // Players walk back and forth in their rooms and never fall; the frame's
    // sounds are taken away as the host does once clients have them.
    void steer(std::uint32_t frame) {
        sim->world->soundEvents.clear();
        for (std::size_t i = 0; i < playerIds.size(); ++i) {
            ServerObject* found = sim->world->objectById(playerIds[i]);
            if (!found)
                continue;
            ServerObject& p = *found;
            const bool out = ((frame + static_cast<std::uint32_t>(i) * 13) / 90) % 2 == 0;
            p.vx = out ? 1.2f : -1.2f;
            p.health = p.maxHealth;
            p.flags &= ~object_flag::DEAD;
        }
    }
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
        std::uint64_t allocations = 0, plans = 0, hearingRuns = 0;
        double hearingSeconds = 0;
        scene.seams.sightSeconds = scene.seams.raySeconds = 0;
        scene.seams.sightCalls = scene.seams.rayCalls = 0;
        for (int f = 0; f < frames; ++f) {
            scene.steer(w.frame);
            const std::uint64_t before = qor::bench::allocationCount();
            const auto t0 = Clock::now();
            sim.step();
            const auto t1 = Clock::now();
            allocations += qor::bench::allocationCount() - before;
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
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
        state.counters["sight_share"] = scene.seams.sightSeconds * 1000.0 / total;
        state.counters["sight_tests_per_frame"] = static_cast<double>(scene.seams.sightCalls) / frames;
        state.counters["wall_ray_share"] = scene.seams.raySeconds * 1000.0 / total;
        state.counters["wall_rays_per_frame"] = static_cast<double>(scene.seams.rayCalls) / frames;
        state.counters["hearing_share"] = hearingSeconds / static_cast<double>(hearingRuns) * 1000.0 / mean;
        state.counters["path_searches_per_frame"] = static_cast<double>(plans) / frames;
        state.counters["path_share"] = static_cast<double>(plans) / frames * perSearch * 1000.0 / mean;
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
        state.counters["allocs_per_path_search"] = allocsPerSearch;
        state.counters["monsters_with_an_enemy"] = engaged;
    }
}
BENCHMARK(creaturesChasingPlayers)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
