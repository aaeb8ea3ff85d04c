// The record panel's editing forms: a monster's table form frame (29 rows)
// with 5,000 changes in the pack (target: under 2 ms), the thing form of a
// type of 60 lines, and the sorted sound names (built once; a filter then
// runs over them).
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/field_values.h"
#include "qorcontent/views/workspace.h"

#include "qorcontent/session/tests/headless_gui.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using namespace videotools;

struct Shelf {
    gui::Settings settings;
    gui::Session session{nullptr, nullptr, settings, 1.0f};
    gui::CatalogView catalog{session};
    gui::ImagesView images{session};
    gui::Workspace workspace{session, catalog, images};
    gui::RecordPanel panel{workspace};
    HeadlessGui gui;

    void frame(const std::function<void()>& form) {
        gui.frame([&] {
            ImGui::SetNextWindowSize(ImVec2(1200, 900));
            ImGui::Begin("Record");
            form();
            ImGui::End();
        });
    }
};

void BM_MonsterTableFormWith5000Changes(benchmark::State& state) {
    qor::testdata::TempFolder game;
    qor::testdata::writeFixtureGame(game.path());
    Shelf shelf;
    auto& w = shelf.workspace;
    w.files = content::GameFiles::load({game.path(), {}, {}});
    w.index = content::RecordIndex::build(w.files);
    w.pack.openGame(game.path());
    for (int i = 0; i < 5000; ++i)
        w.pack.setTableValue(1, "", "Bat", "KEY" + std::to_string(i), static_cast<std::uint8_t>(i % 3),
                             std::to_string(i));
    w.pack.setTableValue(1, "", "Ogre", "HEALTH", 2, "75");
    const content::RecordRef ogre = *w.index.find(content::RecordKind::Monster, "Ogre");
    shelf.frame([&] { shelf.panel.tableForm(ogre); });
    for (auto _ : state)
        shelf.frame([&] { shelf.panel.tableForm(ogre); });
    state.counters["changes"] = static_cast<double>(w.pack.changeCount());
}
BENCHMARK(BM_MonsterTableFormWith5000Changes)->Unit(benchmark::kMicrosecond);

void BM_ThingFormOf60Lines(benchmark::State& state) {
    Shelf shelf;
    qor::testdata::ThingDbBuilder b;
    std::vector<std::string> lines = {"CLASS = MONSTER", "EXTENT = CIRCLE 14", "HEALTH = 50"};
    while (lines.size() < 60)
        lines.push_back("EXTRA" + std::to_string(lines.size()) + " = " + std::to_string(lines.size()));
    b.addType("Big", lines);
    shelf.workspace.pack.stockThings = b.parsed();
    const content::RecordRef big{content::TableType::Things, content::RecordKind::Type, 0};
    shelf.frame([&] { shelf.panel.thingForm(big); });
    for (auto _ : state)
        shelf.frame([&] { shelf.panel.thingForm(big); });
}
BENCHMARK(BM_ThingFormOf60Lines)->Unit(benchmark::kMicrosecond);

void BM_SoundNames(benchmark::State& state) {
    // The benchmark runs this function more than once: the first call builds.
    static const double firstBuild = [] {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(gui::sortedSoundNames().size());
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }();
    const std::size_t count = gui::sortedSoundNames().size();
    for (auto _ : state)
        benchmark::DoNotOptimize(gui::soundNamesMatching("swo"));
    state.counters["names"] = static_cast<double>(count);
    state.counters["first_build_us"] = firstBuild;
}
BENCHMARK(BM_SoundNames)->Unit(benchmark::kMicrosecond);

} // namespace
