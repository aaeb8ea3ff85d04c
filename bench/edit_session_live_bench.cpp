// The edit session's work on the running game: the live view of 4 players
// and 600 creatures to 4 members (target under 1 ms), and a live publish of
// the full map (5,000 objects: the map written with its sidecar and read
// back for its CRC), against the host's 33 ms frame (target under 50 ms;
// the share of a frame is reported).
#include "full_map.h"
#include "qorsdl/src/editor/edits/edit_codec.h"
#include "qorsdl/src/editor/session/session_messages.h"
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

class Host final : public SessionHost {
public:
    std::vector<SessionPlayer> table;
    World* live = nullptr;
    std::size_t sent = 0;
    std::vector<SessionPlayer> players() const override { return table; }
    std::size_t backlog(std::uint8_t) const override { return 0; }
    bool sendReliable(std::uint8_t, std::span<const std::uint8_t> b) override {
        sent += b.size();
        return true;
    }
    bool sendUnreliable(std::uint8_t, std::span<const std::uint8_t>) override { return true; }
    bool isLocalPlayer(std::uint8_t id) const override { return id == 1; }
    void setPlayersCantDie(bool) override {}
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mapObjects() const override { return {}; }
    World* world() override { return live; }
};

const std::filesystem::path& mapsFolder() {
    static const std::filesystem::path folder = [] {
        const qor::bench::FullMap& m = qor::bench::fullMap();
        const auto maps = m.folder / "live-maps";
        std::filesystem::create_directories(maps / "Livemap");
        std::filesystem::copy_file(m.path, maps / "Livemap" / "Livemap.map",
                                   std::filesystem::copy_options::overwrite_existing);
        return maps;
    }();
    return folder;
}

struct Session {
    Host host;
    std::unique_ptr<EditSessionDirector> director;
    std::uint32_t now = 1000;

    explicit Session(int members) {
        const qor::bench::FullMap& m = qor::bench::fullMap();
        EditSessionDirector::Config c;
        c.mapsFolder = mapsFolder();
        c.mapName = "Livemap";
        c.keys = m.keys;
        c.autoPublish = false;
        c.liveView = false; // sent by the benchmark itself
        director = std::make_unique<EditSessionDirector>(m.things, std::move(c));
        for (int i = 1; i <= members; ++i) {
            SessionPlayer p;
            p.id = static_cast<std::uint8_t>(i);
            p.name = "member " + std::to_string(i);
            p.inGame = p.peer = p.ownClient = true;
            host.table.push_back(p);
        }
        director->step(host, now);
        std::uint32_t counter = 0;
        for (int i = 1; i <= members; ++i)
            for (const auto& packet : mapedit::sessionPackets(2, nullptr, 0, counter))
                director->queueIncoming(static_cast<std::uint8_t>(i), packet);
        director->step(host, now += 33);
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
