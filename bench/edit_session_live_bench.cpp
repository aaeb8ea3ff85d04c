// The edit session's work on the running game: the live view of 4 players
// and 600 creatures to 4 members (target under 1 ms), and a live publish of
// the full map (5,000 objects: the map written with its sidecar and read
// back for its CRC), against the host's 33 ms frame (target under 50 ms;
// the share of a frame is reported).
#include "full_map.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/session_messages.h"
#include "recording_session_host.h"
#include "server/edit_session/director.h"
#include "server/rules/seam_overrides.h"
#include "server/world/player_data.h"
#include "server/world/world.h"
#include "testdata/thing_db_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

using namespace qor::server;
namespace mapedit = qor::mapedit;

struct Session {
    qor::bench::RecordingSessionHost host;
    std::unique_ptr<EditSessionDirector> director;
    std::uint32_t now = 1000;

    explicit Session(int members) {
        const qor::bench::FullMap& m = qor::bench::fullMap();
        EditSessionDirector::Config c;
        static const std::filesystem::path maps = qor::bench::mapsFolderWithFullMap("live-maps", "Livemap");
        c.mapsFolder = maps;
        c.mapName = "Livemap";
        c.keys = m.keys;
        c.autoPublish = false;
        c.liveView = false; // sent by the benchmark itself
        director = std::make_unique<EditSessionDirector>(m.things, std::move(c));
        host.addMembers(members);
        qor::bench::joinMembers(*director, host, now);
    }
};

const qor::things::ThingDb& liveThings() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 8"});
        return b.parsed();
    }();
    return db;
}

void BM_SendLiveOf600Creatures(benchmark::State& state) {
    Session s(4);
    SeamOverrides seams;
    World world;
    world.seams = &seams;
    for (SessionPlayer& p : s.host.table) {
        ServerObject* hero = world.createObject(liveThings(), "Hero", 300.0f + p.id * 30.0f, 300);
        hero->playerData.make();
        p.objectId = hero->id;
        p.playing = true;
    }
    for (int i = 0; i < 600; ++i) {
        ServerObject* g = world.createObject(liveThings(), "Ghoul", 100.0f + static_cast<float>(i % 40) * 40,
                                             100.0f + static_cast<float>(i / 40) * 40);
        g->monsterData.make();
        g->facing = static_cast<std::uint16_t>(i % 256);
    }
    s.host.live = &world;
    for (auto _ : state)
        s.director->sendLive(s.host);
    state.counters["bytesSent"] =
        benchmark::Counter(static_cast<double>(s.host.sent), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SendLiveOf600Creatures)->Unit(benchmark::kMicrosecond);

void BM_LivePublishOfTheFullMap(benchmark::State& state) {
    Session s(2);
    std::uint32_t object = 0;
    for (const auto& [id, o] : s.director->working().objects)
        if (o.carrier == 0) {
            object = id;
            break;
        }
    s.director->commit(s.host, mapedit::Edit{"Move", {mapedit::MoveObjectsOp{{{object, 320, 300}}}}}, 1, 1);
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = s.director->publish(s.host, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok)
            state.SkipWithError("the live publish failed");
    }
    // How many host frames of 33 ms one publish takes.
    state.counters["frameShare"] = seconds / static_cast<double>(state.iterations()) / 0.033;
}
BENCHMARK(BM_LivePublishOfTheFullMap)->Unit(benchmark::kMillisecond);

} // namespace
