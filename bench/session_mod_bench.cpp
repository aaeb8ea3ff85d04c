// A mod held whole: reading a 320-file, 24 MiB mod folder (reported); the
// map prefix check against 64 mods through its cache (under 1 ms after the
// first); the session director streaming its mod to 16 members (under
// 0.5 ms), idle and with one saved file to hand on.
#include "recording_session_host.h"

#include "mapedit/mod_access/mod_folder.h"
#include "mapedit/mod_model/mods_folder.h"
#include "mapedit/session/session_messages.h"
#include "modes/registry/registry.h"
#include "server/edit_session/director.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace qor::server;
namespace mapedit = qor::mapedit;

const qor::testdata::TempFolder& scratch() {
    static const qor::testdata::TempFolder folder("qor-bench-mods");
    return folder;
}

// 320 files of 78,643 bytes: 25,165,760 bytes, just under the cap.
const fs::path& bigMod() {
    static const fs::path folder = [] {
        const fs::path f = scratch() / "big" / "bigmod";
        for (int i = 0; i < 320; ++i)
            scratch().write(fs::path("big") / "bigmod" / ("dir" + std::to_string(i % 8)) / ("f" + std::to_string(i)),
                            std::vector<std::uint8_t>(78643, static_cast<std::uint8_t>(i)));
        return f;
    }();
    return folder;
}

void BM_ReadModFolderOf320FilesAnd24MiB(benchmark::State& state) {
    const fs::path& folder = bigMod();
    std::size_t files = 0;
    for (auto _ : state) {
        const mapedit::ModFolder m = mapedit::readModFolder(folder);
        files = m.files.size();
        benchmark::DoNotOptimize(m);
    }
    state.counters["files"] = static_cast<double>(files);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 25165760);
}
BENCHMARK(BM_ReadModFolderOf320FilesAnd24MiB)->Unit(benchmark::kMillisecond);

const fs::path& sixtyFourMods() {
    static const fs::path folder = [] {
        for (int i = 0; i < 64; ++i) {
            const std::string id = "mod" + std::to_string(i);
            const std::string prefix = std::string(1, char('A' + i / 26)) + char('A' + i % 26) + "X";
            scratch().write(fs::path("mods") / id / "mode.json",
                            R"({"api": 1, "id": ")" + id + R"(", "name": "Mod", "mapPrefix": ")" + prefix + "\"}");
        }
        return scratch() / "mods";
    }();
    return folder;
}

void BM_MapPrefixCheckOf64ModsUncached(benchmark::State& state) {
    const fs::path& mods = sixtyFourMods();
    const qor::modes::Registry registry;
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::checkMapPrefix("QQQ", mods, mods / "own", registry, "own"));
}
BENCHMARK(BM_MapPrefixCheckOf64ModsUncached)->Unit(benchmark::kMillisecond);

void BM_MapPrefixCheckOf64ModsCached(benchmark::State& state) {
    const fs::path& mods = sixtyFourMods();
    const qor::modes::Registry registry;
    qor::mapedit::MapPrefixCache cache;
    const auto compute = [&] { return qor::mapedit::checkMapPrefix("QQQ", mods, mods / "own", registry, "own"); };
    cache.problem("QQQ", compute);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.problem("QQQ", compute));
}
BENCHMARK(BM_MapPrefixCheckOf64ModsCached)->Unit(benchmark::kMicrosecond);

struct ModSession {
    qor::bench::RecordingSessionHost host;
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    std::unique_ptr<EditSessionDirector> director;
    std::uint32_t now = 1000;

    ModSession() {
        const fs::path game = scratch() / "game";
        if (!fs::exists(game / "maps" / "Workbench" / "Workbench.map")) {
            qor::testdata::writeFixtureGame(game);
            fs::create_directories(game / "maps" / "Workbench");
            fs::copy_file(game / "maps" / "Estate" / "Estate.map", game / "maps" / "Workbench" / "Workbench.map");
            for (int i = 0; i < 64; ++i)
                scratch().write(fs::path("session") / "sample" / ("f" + std::to_string(i) + ".luau"),
                                std::string(2000, 'x'));
        }
        EditSessionDirector::Config c;
        c.mapsFolder = game / "maps";
        c.mapName = "Workbench";
        c.keys = qor::StockKeys(qor::testdata::testKeyTable());
        c.modFolder = scratch() / "session" / "sample";
        director = std::make_unique<EditSessionDirector>(things, std::move(c));
        host.addMembers(16);
        qor::bench::joinMembers(*director, host, now, mapedit::encodeSessionJoin({1}));
        director->step(host, now += 33);
    }
};

void BM_StreamModFilesTo16MembersIdle(benchmark::State& state) {
    ModSession s;
    for (auto _ : state)
        s.director->streamModFiles(s.host);
}
BENCHMARK(BM_StreamModFilesTo16MembersIdle)->Unit(benchmark::kMicrosecond);

void BM_StreamModFilesTo16MembersOneSave(benchmark::State& state) {
    ModSession s;
    for (auto _ : state) {
        s.director->markModProjectDirty(0);
        s.director->queueModFile("f7.luau");
        s.director->streamModFiles(s.host);
    }
    state.counters["bytesSent"] = static_cast<double>(s.host.sent);
}
BENCHMARK(BM_StreamModFilesTo16MembersOneSave)->Unit(benchmark::kMicrosecond);

} // namespace
