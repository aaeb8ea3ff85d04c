// The content browser over 50,000 records: a search as the text changes
// (target: under 16 ms a change), a frame listing one group of 50,000
// records (under 2 ms), and the preview's rebuild on a selection.
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/workspace.h"

#include "qorcontent/session/tests/headless_gui.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace videotools;

struct Shelf {
    gui::Settings settings;
    gui::Session session{nullptr, nullptr, settings, 1.0f};
    gui::CatalogView catalog{session};
    gui::ImagesView images{session};
    gui::Workspace workspace{session, catalog, images};
    std::unique_ptr<gui::ContentViews> views;
    HeadlessGui gui;

    Shelf() {
        content::RecordTable table;
        table.kind = content::TableType::Strings;
        table.title = "Strings";
        for (std::uint32_t i = 0; i < 50000; ++i)
            table.records.emplace_back(content::TableType::Strings, content::RecordKind::String, i,
                                       "thing.db:Name" + std::to_string(i * 7919 % 100000), "a detail");
        workspace.index.tables.push_back(std::move(table));
        workspace.index.reindex();
        views = gui::makeContentViews(workspace);
    }
    void frame() {
        gui.frame([&] {
            ImGui::SetNextWindowSize(ImVec2(400, 900));
            ImGui::Begin("Content");
            views->browser.draw();
            ImGui::End();
        });
    }
};

void BM_BrowserSearchChange(benchmark::State& state) {
    Shelf shelf;
    int n = 0;
    for (auto _ : state) {
        shelf.views->browser.setSearch(n++ % 2 ? "name12" : "NAME3");
        shelf.frame();
    }
}
BENCHMARK(BM_BrowserSearchChange)->Unit(benchmark::kMillisecond);

void BM_BrowserFrameOf50000(benchmark::State& state) {
    Shelf shelf;
    shelf.workspace.select({content::TableType::Strings, content::RecordKind::String, 25000}); // opens the group
    shelf.frame();
    for (auto _ : state)
        shelf.frame();
}
BENCHMARK(BM_BrowserFrameOf50000)->Unit(benchmark::kMicrosecond);

void BM_PreviewRebuild(benchmark::State& state) {
    Shelf shelf;
    std::uint32_t id = 0;
    for (auto _ : state) {
        shelf.workspace.selection =
            content::RecordRef{content::TableType::Strings, content::RecordKind::String, id++ % 50000};
        shelf.views->preview.rebuild();
    }
}
BENCHMARK(BM_PreviewRebuild)->Unit(benchmark::kMicrosecond);

} // namespace
