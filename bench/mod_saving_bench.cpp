// The mod panel's file work: exporting a 64 MiB mod as a zip, saving 8
// changed tabs, and a frame's look at a session's mod of 300 unchanged files.
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/mod_panel/mod_panel.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

struct PanelOnFolder {
    qor::testdata::TempFolder mods{"qor-bench-modsave"};
    qor::testdata::TempFolder user{"qor-bench-modsave-user"};
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::ModPanel* panel = nullptr;

    PanelOnFolder() {
        qorsdl::editor::EditorContext context;
        context.userFolder = user.path();
        context.mapsFolder = user.path();
        const fs::path folder = mods.path();
        context.modPanel = [folder](qorsdl::MapEditor& e) { return std::make_unique<qorsdl::ModPanel>(e, folder); };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(context));
        panel = static_cast<qorsdl::ModPanel*>(editor->modPanel.get());
    }
};

void BM_ExportZip64MiB(benchmark::State& state) {
    PanelOnFolder f;
    f.mods.write("big/mode.json", R"({"api": 1, "id": "big", "name": "Big"})");
    const std::string chunk(1 << 20, 'q');
    for (int i = 0; i < 63; ++i)
        f.mods.write("big/assets/part" + std::to_string(i) + ".bin", chunk);
    f.panel->openMod(f.mods / "big");
    const fs::path target = f.user / "big.zip";
    for (auto _ : state)
        benchmark::DoNotOptimize(f.panel->exportZip(target));
    state.counters["MiB"] = static_cast<double>(fs::file_size(target)) / (1 << 20);
}
BENCHMARK(BM_ExportZip64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save8ChangedTabs(benchmark::State& state) {
    PanelOnFolder f;
    f.mods.write("m/mode.json", R"({"api": 1, "id": "m", "name": "M", "server": ""})");
    std::string script;
    for (int i = 0; i < 400; ++i)
        script += "local v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    for (int i = 0; i < 8; ++i)
        f.mods.write("m/s" + std::to_string(i) + ".luau", script);
    f.panel->openMod(f.mods / "m");
    for (int i = 0; i < 8; ++i)
        f.panel->openFile("s" + std::to_string(i) + ".luau");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& tab : f.panel->tabs) {
            tab->editor.setText(script + "-- " + std::to_string(++round) + "\n");
            tab->dirty = true;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.panel->save());
    }
    state.counters["tabs"] = static_cast<double>(f.panel->tabs.size());
}
BENCHMARK(BM_Save8ChangedTabs)->Unit(benchmark::kMillisecond);

struct QuietSession : qorsdl::editor::ModSessionLink {
    std::vector<std::pair<std::string, qorsdl::editor::SessionModFile>> files;
    bool carriesMod() const override { return true; }
    std::optional<qorsdl::editor::SessionModFile> modFile(std::string_view) const override { return std::nullopt; }
    std::vector<std::pair<std::string, qorsdl::editor::SessionModFile>> modFiles() const override { return files; }
    std::uint32_t ownId() const override { return 2; }
    std::uint8_t role() const override { return 2; }
    std::string memberName(std::uint32_t) const override { return "editor"; }
    void lockModFile(const std::string&, bool, bool) override {}
    void sendFile(const std::string&, const std::optional<std::string>&) override {}
    void publishMod() override {}
    std::string modId() const override { return "shared"; }
    std::uint64_t modChanges() const override { return 300; }
    bool modComplete() const override { return true; }
};

void BM_SessionTick300FilesUnchanged(benchmark::State& state) {
    PanelOnFolder f;
    QuietSession link;
    qorsdl::editor::SessionModFile manifest;
    manifest.current = manifest.contentRevision = 1;
    manifest.content = R"({"api": 1, "id": "shared", "name": "Shared"})";
    link.files.emplace_back("mode.json", manifest);
    for (int i = 0; i < 299; ++i) {
        qorsdl::editor::SessionModFile file;
        file.current = file.contentRevision = 1;
        file.content = "return " + std::to_string(i) + "\n";
        link.files.emplace_back("f/s" + std::to_string(1000 + i) + ".luau", file);
    }
    f.panel->sessionLink = [&link] { return &link; };
    f.panel->sessionTick();
    if (!f.panel->sessionMod)
        state.SkipWithError("the session's mod did not open");
    for (auto _ : state)
        f.panel->sessionTick();
    state.counters["files"] = static_cast<double>(link.files.size());
}
BENCHMARK(BM_SessionTick300FilesUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace
