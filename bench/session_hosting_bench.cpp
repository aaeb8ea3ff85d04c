// Hosting a session from the editor: the session's map made ready by copying
// the fixture game's Estate with its sidecar, and one frame of the Host
// dialog over 500 listed maps with a search typed, on a headless Dear ImGui
// context.
#include "qorsdl/src/editor/hosting/host_dialog.h"
#include "qorsdl/src/editor/hosting/session_map.h"

#include "qor/things/thing_db.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qorsdl::editor;

void prepareCopiesEstate(benchmark::State& state) {
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder game("qor-bench-hosting-game");
    qor::testdata::TempFolder maps("qor-bench-hosting-maps");
    qor::testdata::writeFixtureGame(game.path());
    game.write("maps/Estate/Estate.qxe", R"({"formatVersion": 1, "origin": "Estate", "revision": 7})");
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    SessionSetup setup;
    setup.startMap = "Estate";
    setup.sessionMapName = "estcopy";
    for (auto _ : state) {
        const std::string result = prepareSessionMap(setup, maps.path(), game / "maps", things);
        if (!result.empty())
            state.SkipWithError(result.c_str());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(prepareCopiesEstate)->Unit(benchmark::kMillisecond);

void dialogFrameOver500Maps(benchmark::State& state) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 800);
    io.DeltaTime = 1.0f / 60;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    std::vector<MapListEntry> entries;
    for (int i = 0; i < 500; ++i)
        entries.push_back({"map" + std::to_string(i), "m", i % 5 == 0});
    HostSessionDialog dialog;
    dialog.open(entries, SessionSetup{}, "Not listed: a local session (join it by address).", true);
    dialog.chooseEntry(3);
    std::strcpy(dialog.searchText.data(), "1");
    SessionSetup out;
    const auto frame = [&] {
        ImGui::NewFrame();
        dialog.draw(out);
        ImGui::Render();
    };
    frame();
    frame();
    for (auto _ : state)
        frame();
    ImGui::DestroyContext(context);
}
BENCHMARK(dialogFrameOver500Maps)->Unit(benchmark::kMicrosecond);

} // namespace
