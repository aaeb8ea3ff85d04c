// The largest op an edit session takes: opObjectLimit objects added to the
// full map (5,000 objects) as potions made live in a running world, against the
// host's 33 ms frame (target: about one frame; the share of a frame is
// reported); one op removing them again, and one of opObjectLimit moves.
#include "full_map.h"
#include "qor/map/map_file.h"
#include "recording_session_host.h"
#include "server/edit_session/director.h"
#include "server/edit_session/tests/director_test_access.h"
#include "server/rules/seam_overrides.h"
#include "server/world/world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

using namespace qor::server;
namespace mapedit = qor::mapedit;

struct Session {
    qor::bench::RecordingSessionHost host;
    SeamOverrides seams;
    World world;
    std::unique_ptr<EditSessionDirector> director;
    std::uint32_t now = 1000;

    Session() {
        const qor::bench::FullMap& m = qor::bench::fullMap();
        EditSessionDirector::Config c;
        static const std::filesystem::path maps = qor::bench::mapsFolderWithFullMap("bounds-maps", "Boundmap");
        c.mapsFolder = maps;
        c.mapName = "Boundmap";
        c.keys = m.keys;
        c.autoPublish = false;
        c.liveView = false;
        // The same objects are added and removed again and again, which the
        // map's byte count, measured seconds apart, takes for growth.
        c.publishByteLimit = std::numeric_limits<std::uint64_t>::max();
        director = std::make_unique<EditSessionDirector>(m.things, std::move(c));
        world.seams = &seams;
        world.readMapSections(qor::map::MapFile::load(director->mapPath(), m.keys), m.things, 0x100, nullptr, nullptr,
                              nullptr, 0, 100, {});
        host.live = &world;
        host.addMembers(2);
        qor::bench::joinMembers(*director, host, now);
    }
    mapedit::Edit adding() const {
        mapedit::AddObjectsOp add;
        std::uint32_t id = director->working().nextObjectId;
        for (std::size_t i = 0; i < EditSessionDirector::opObjectLimit; ++i) {
            mapedit::DocObject o;
            o.typeName = "RedPotion";
            o.header.detailsFlag = 0;
            o.header.x = 100.0f + static_cast<float>(i % 64) * 40.0f;
            o.header.y = 100.0f + static_cast<float>(i / 64) * 40.0f;
            add.objects.push_back({id++, o});
        }
        return {"Place", {add}};
    }
};

void BM_TheLargestAddGoesLive(benchmark::State& state) {
    Session s;
    double seconds = 0;
    std::size_t live = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const mapedit::Edit edit = s.adding();
        const std::uint32_t first = s.director->working().nextObjectId;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        s.director->commit(s.host, edit, 1, 1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        live += EditSessionDirectorTestAccess::objectMap(*s.director).size();
        mapedit::RemoveObjectsOp remove;
        for (const auto& [id, o] : s.director->working().objects)
            if (id >= first)
                remove.ids.push_back(id);
        s.director->commit(s.host, {"Remove", {remove}}, 1, 2);
        s.director->step(s.host, s.now += 33);
        state.ResumeTiming();
    }
    state.counters["frameShare"] = seconds / static_cast<double>(state.iterations()) / 0.033;
    state.counters["liveObjects"] = static_cast<double>(live) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TheLargestAddGoesLive)->Unit(benchmark::kMillisecond);

void BM_TheLargestRemove(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint32_t first = s.director->working().nextObjectId;
        s.director->commit(s.host, s.adding(), 1, 1);
        mapedit::RemoveObjectsOp remove;
        for (const auto& [id, o] : s.director->working().objects)
            if (id >= first)
                remove.ids.push_back(id);
        state.ResumeTiming();
        s.director->commit(s.host, {"Remove", {remove}}, 1, 2);
        state.PauseTiming();
        s.director->step(s.host, s.now += 33);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TheLargestRemove)->Unit(benchmark::kMillisecond);

void BM_TheLargestMove(benchmark::State& state) {
    Session s;
    s.director->commit(s.host, s.adding(), 1, 1);
    mapedit::MoveObjectsOp moves;
    for (const auto& [id, o] : s.director->working().objects)
        if (o.carrier == 0 && moves.moves.size() < EditSessionDirector::opObjectLimit)
            moves.moves.push_back({id, o.header.x + 1, o.header.y});
    float dx = 0;
    for (auto _ : state) {
        dx = dx > 100 ? 0 : dx + 1;
        for (auto& m : moves.moves)
            m.x += dx;
        s.director->commit(s.host, {"Move", {moves}}, 1, 2);
    }
}
BENCHMARK(BM_TheLargestMove)->Unit(benchmark::kMillisecond);

} // namespace
