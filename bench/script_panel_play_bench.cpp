// The script panel's headless tests, which the editor waits for: 20 tests
// on the fixture's Workshop, each on a fresh load of the map; and a hot
// reload of a 1,000-global script into a running world.
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/script_panel/script_panel.h"
#include "script/compile.h"
#include "server/script/world_reload.h"
#include "server/script/world_script.h"
#include "server/world/world.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/workshop_map.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void BM_ScriptPanelRunTests20OnWorkshop(benchmark::State& state) {
    // The fixture's maps are enciphered with the test key table.
    qor::testdata::installTestKeyTable();
    const qor::testdata::TempFolder game("qor-bench-playtest-game");
    const qor::testdata::TempFolder user("qor-bench-playtest-user");
    std::filesystem::path workshop;
    for (const auto& path : qor::testdata::writeFixtureGame(game.path()))
        if (path.stem() == "Workshop")
            workshop = path;
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qorsdl::editor::EditorContext context;
    context.things = &things;
    context.userFolder = user.path();
    context.mapsFolder = game.path() / "maps";
    context.scriptPanel = [](qorsdl::MapEditor& e) { return std::make_unique<qorsdl::ScriptPanel>(e); };
    qorsdl::MapEditor editor(std::move(context));
    if (workshop.empty() || !editor.openMap(workshop)) {
        state.SkipWithError("the Workshop didn't open");
        return;
    }
    // The Workshop's two tests and 18 more.
    std::string source(qor::testdata::kWorkshopScript);
    for (int i = 0; i < 18; ++i)
        source += "void TestMore" + std::to_string(i) + "()\n{\n    assert(count == 1, \"still one\");\n}\n";
    editor.apply({"Edit script", {qor::mapedit::ScriptSourceOp{source}}});
    auto& panel = static_cast<qorsdl::ScriptPanel&>(*editor.scriptPanel);
    panel.syncFromDocument();
    for (auto _ : state)
        panel.runTests();
    state.counters["tests"] = static_cast<double>(panel.testRun.tests.size());
}
BENCHMARK(BM_ScriptPanelRunTests20OnWorkshop)->Unit(benchmark::kMillisecond);

void BM_HotReload1000GlobalsInARunningWorld(benchmark::State& state) {
    std::string source;
    for (int i = 0; i < 1000; ++i)
        source += "int g" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    source += "void MapInitialize()\n{\n    g1 = g0 + 1;\n}\n";
    const qor::script::CompileResult compiled = qor::script::compile(source, {});
    if (!compiled.program) {
        state.SkipWithError("the script doesn't compile");
        return;
    }
    qor::server::World world;
    world.mapName = "Bench";
    qor::server::WorldScript script(world, *compiled.program, 1);
    script.host().start();
    bool ok = true;
    for (auto _ : state) {
        const qor::script::ReloadReport report =
            qor::server::hotReloadScripts(world, *compiled.program, compiled.debugInfo, compiled.debugInfo);
        ok = ok && report.ok;
        benchmark::DoNotOptimize(report.globalsKept);
    }
    if (!ok)
        state.SkipWithError("the reload was refused");
}
BENCHMARK(BM_HotReload1000GlobalsInARunningWorld)->Unit(benchmark::kMicrosecond);

} // namespace
