// The in-process host on a map of 500 creatures: a closure's round trip
// (posted, run on the host thread, its answer taken by a later pump) and
// the main thread's wait in lockGame while the host steps, each as median
// and 99th percentile; the bridge's mark and datagram match with 2,048 marks
// queued; and the host thread's own work a step beside the game host's
// frame. Wall-clock times: the figures are latencies between two threads.

#include "qor/core/program_log.h"
#include "qorsdl/src/host/local_host.h"
#include "qorsdl/src/host/tests/local_host_test_access.h"

#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct CrowdedHost {
    qor::things::ThingDb things = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 3"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addTypeOfClass("Ghoul", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8"});
        b.addFloor("Plain");
        b.addWall("Stone", 1, 20);
        return b.parsed();
    }();
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-local-host-bench"};
    std::unique_ptr<qorsdl::LocalHost> host;

    explicit CrowdedHost(int creatures = 500) {
        qor::testdata::installTestKeyTable();
        qor::setProgramLog([](const std::string&) {});
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < 120; ++x)
            for (std::uint8_t y = 0; y < 120; ++y)
                m.addFloor(x, y, 0);
        std::uint32_t extent = 1;
        m.addObject("PlayerStart", extent++, 400, 400).version = 60;
        for (int i = 0; i < creatures; ++i)
            m.addObject("Ghoul", extent++, static_cast<float>(200 + (i % 25) * 100),
                        static_cast<float>(200 + (i / 25) * 100))
                .version = 60;
        std::filesystem::create_directories(folder / "maps" / "crowd");
        qor::map::writeMapFile(folder / "maps" / "crowd" / "crowd.map", m.build(), things,
                               qor::testdata::testKeyTable());
        qorsdl::HostSettings s;
        s.map = "crowd";
        s.port = 0;
        s.loopbackOnly = true;
        host = std::make_unique<qorsdl::LocalHost>(things, nullptr, gameData, nullptr, folder.path(), s);
        host->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
};

void report(benchmark::State& state, std::vector<double>& us) {
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_LocalHostClosureRoundTrip(benchmark::State& state) {
    CrowdedHost crowd;
    std::vector<double> us;
    for (auto _ : state) {
        bool back = false;
        const auto began = Clock::now();
        crowd.host->command("status", 0, [&](const std::vector<std::string>&) { back = true; });
        while (!back) {
            crowd.host->pump();
            std::this_thread::yield();
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - began).count());
    }
    report(state, us);
}
BENCHMARK(BM_LocalHostClosureRoundTrip)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_LocalHostLockGameWait(benchmark::State& state) {
    CrowdedHost crowd;
    std::vector<double> us;
    auto worldFrame = [&] { return crowd.host->withGame([](qor::server::GameHost& g) { return g.world().frame; }); };
    const std::uint32_t firstFrame = worldFrame();
    const auto firstTimes = qorsdl::LocalHostTestAccess::stepTimes(*crowd.host);
    for (auto _ : state) {
        const auto began = Clock::now();
        const bool locked = crowd.host->lockGame();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - began).count());
        crowd.host->unlockGame(locked);
        crowd.host->pump();
        std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
    report(state, us);
    auto t = qorsdl::LocalHostTestAccess::stepTimes(*crowd.host);
    t.steps -= firstTimes.steps;
    t.stepNs -= firstTimes.stepNs;
    t.frameNs -= firstTimes.frameNs;
    // Most host steps run no world frame (30 a second): their cost a world frame too.
    if (const std::uint32_t frames = worldFrame() - firstFrame; frames != 0)
        state.counters["frame_us_per_world_frame"] = static_cast<double>(t.frameNs) / 1000.0 / frames;
    if (t.steps != 0) {
        state.counters["step_us"] = static_cast<double>(t.stepNs) / 1000.0 / static_cast<double>(t.steps);
        state.counters["frame_us"] = static_cast<double>(t.frameNs) / 1000.0 / static_cast<double>(t.steps);
        state.counters["host_share_us"] =
            static_cast<double>(t.stepNs - t.frameNs) / 1000.0 / static_cast<double>(t.steps);
    }
}
BENCHMARK(BM_LocalHostLockGameWait)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// With 2,048 marks queued: one more mark (the oldest goes), then a datagram
// that no mark matches (the walk past all of them).
void BM_LocalHostBridgeMarks(benchmark::State& state) {
    CrowdedHost crowd;
    std::vector<std::uint8_t> datagram(600, 7);
    const std::vector<std::uint8_t> unmarked(601, 9);
    // Nothing else marks: the host knows no local client.
    for (std::size_t i = 0; i < qorsdl::LocalHost::kMaxMarks; ++i)
        crowd.host->markDatagram(datagram);
    for (auto _ : state) {
        crowd.host->markDatagram(datagram);
        crowd.host->onClientDatagram(unmarked.data(), unmarked.size());
    }
}
BENCHMARK(BM_LocalHostBridgeMarks)->Unit(benchmark::kMicrosecond);

// A host with nobody connected, on a map without creatures: the process's
// CPU time a world frame while it waits (the test thread only sleeps).
void BM_IdleHostCpuPerFrame(benchmark::State& state) {
    CrowdedHost quiet(0);
    auto worldFrame = [&] { return quiet.host->withGame([](qor::server::GameHost& g) { return g.world().frame; }); };
    auto cpuNs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
    };
    std::uint64_t cpu = 0, frames = 0, wakeups = 0;
    const auto firstTimes = qorsdl::LocalHostTestAccess::stepTimes(*quiet.host);
    for (auto _ : state) {
        const std::uint64_t c0 = cpuNs(), w0 = qorsdl::LocalHostTestAccess::wakeups(*quiet.host);
        const std::uint32_t f0 = worldFrame();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        cpu += cpuNs() - c0;
        frames += worldFrame() - f0;
        wakeups += qorsdl::LocalHostTestAccess::wakeups(*quiet.host) - w0;
    }
    if (frames != 0) {
        state.counters["cpu_ms_per_frame"] = static_cast<double>(cpu) / 1e6 / static_cast<double>(frames);
        state.counters["wakeups_per_s"] = static_cast<double>(wakeups) / static_cast<double>(state.iterations());
        state.counters["frames_per_s"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
        state.counters["target_ms"] = 0.05;
        const auto t = qorsdl::LocalHostTestAccess::stepTimes(*quiet.host);
        state.counters["host_frame_ms_per_frame"] =
            static_cast<double>(t.frameNs - firstTimes.frameNs) / 1e6 / static_cast<double>(frames);
        state.counters["host_step_ms_per_frame"] =
            static_cast<double>(t.stepNs - firstTimes.stepNs) / 1e6 / static_cast<double>(frames);
    }
}
BENCHMARK(BM_IdleHostCpuPerFrame)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
