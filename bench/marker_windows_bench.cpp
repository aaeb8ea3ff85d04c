// The marker windows' costs: the minimap's picture of a full map (every
// floor tile, 5,000 walls of all kinds) against 2 ms; one Map Info frame
// with a 65,535-byte intro text against 2 ms; a Game Texts search over
// 10,000 labels against 1 ms; a Waypoints window frame over 2,000 waypoints
// searched and sorted against 2 ms; a thumbnail of a 640 x 480
// picture against 5 ms; the Quest Pictures scan of the fixture game folder.
#include "qor/things/thing_db.h"
#include "qor/video/decoded_image.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/markers/marker_queries.h"
#include "qorsdl/src/editor/markers/marker_tools.h"
#include "qorsdl/src/editor/markers/quest_pictures.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

struct WindowsBench {
    qor::testdata::TempFolder user{"qor-marker-windows-bench"};
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::MarkerTools* tools = nullptr;
    ImGuiContext* imgui = nullptr;

    WindowsBench() {
        qorsdl::editor::EditorContext c;
        c.mapsFolder = user.path();
        c.userFolder = user.path();
        c.screenshotRun = true;
        c.markerTools = [](qorsdl::MapEditor& e) { return std::make_unique<qorsdl::MarkerTools>(e); };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(c));
        tools = static_cast<qorsdl::MarkerTools*>(editor->markerTools.get());
        imgui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1600, 1000);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    }
    ~WindowsBench() {
        ImGui::DestroyContext(imgui);
        editor.reset();
    }
    void fullMap() {
        qor::mapedit::MapDocument& doc = editor->document;
        for (int y = -1; y <= 254; ++y)
            for (int x = 0; x <= 255; ++x)
                if ((x + y) % 2 == 0) {
                    qor::map::FloorTile t;
                    t.tile = static_cast<std::uint8_t>((x * 7 + y) % 40);
                    doc.setTile(x, y, t);
                }
        for (int i = 0; i < 5000; ++i) {
            qor::map::Wall w;
            w.x = static_cast<std::uint8_t>(i % 250 + 2);
            w.y = static_cast<std::uint8_t>(i / 250 * 12 + 1);
            doc.setWall(w);
            if (i % 10 == 0)
                doc.secretWalls.walls.push_back({w.x, w.y});
            if (i % 10 == 1)
                doc.destructableWalls.walls.push_back({w.x, w.y});
            if (i % 10 == 2)
                doc.windowWalls.walls.push_back({w.x, w.y});
        }
    }
};

void BM_BuildMinimapFullMap(benchmark::State& state) {
    WindowsBench b;
    b.fullMap();
    b.tools->buildMinimap();
    for (auto _ : state) {
        b.tools->buildMinimap();
        benchmark::DoNotOptimize(b.tools->minimapPixels.data());
    }
    state.counters["walls"] = static_cast<double>(b.editor->document.walls.size());
}
BENCHMARK(BM_BuildMinimapFullMap)->Unit(benchmark::kMillisecond);

void BM_MapInfoFrameLongIntro(benchmark::State& state) {
    WindowsBench b;
    std::string intro;
    for (int i = 0; intro.size() < 65535; ++i)
        intro += (i % 80 == 79) ? '\n' : static_cast<char>('a' + i % 26);
    intro.resize(65535);
    b.editor->document.mapIntro.text = intro;
    b.tools->mapInfoWindowOpen = true;
    auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowSize(ImVec2(600, 1000));
        b.tools->drawWindows();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_MapInfoFrameLongIntro)->Unit(benchmark::kMillisecond);

void BM_GameTextsSearch(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> cache;
    for (int i = 0; i < 10000; ++i)
        cache.emplace_back("guibrief.c:label" + std::to_string(i),
                           "the text of label number " + std::to_string(i) + ", with some words in it");
    std::size_t found = 0;
    for (auto _ : state) {
        const auto matches = qorsdl::markers::matchGameTexts(cache, "number 99");
        found = matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK(BM_GameTextsSearch)->Unit(benchmark::kMicrosecond);

void BM_WaypointsWindowFrame(benchmark::State& state) {
    WindowsBench b;
    auto& list = b.editor->document.wayPoints.waypoints;
    for (std::uint32_t i = 0; i < 2000; ++i)
        list.push_back({i + 1,
                        50 + static_cast<float>(i % 50) * 115,
                        50 + static_cast<float>(i / 50) * 140,
                        "Gate" + std::to_string((i * 7919) % 2000),
                        i % 3 == 0 ? 0u : 1u,
                        {{(i + 1) % 2000 + 1, 0x80}}});
    std::snprintf(b.tools->waypointSearch.data(), b.tools->waypointSearch.size(), "%s", "1");
    b.tools->waypointsWindowOpen = true;
    auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowSize(ImVec2(600, 900));
        b.tools->drawWindows();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_WaypointsWindowFrame)->Unit(benchmark::kMillisecond);

void BM_QuestPictureThumbnail(benchmark::State& state) {
    qor::video::DecodedImage image;
    image.width = 640;
    image.height = 480;
    image.pixels.assign(640 * 480 * 4, 200);
    for (auto _ : state) {
        qorsdl::QuestPictures::Picture p;
        qorsdl::makeThumbnail(p, image);
        benchmark::DoNotOptimize(p.thumbnail.data());
    }
}
BENCHMARK(BM_QuestPictureThumbnail)->Unit(benchmark::kMillisecond);

void BM_QuestPicturesScan(benchmark::State& state) {
    qor::testdata::TempFolder folder{"qor-quest-scan-bench"};
    qor::testdata::writeFixtureGame(folder.path());
    const qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    std::size_t count = 0;
    for (auto _ : state) {
        qorsdl::QuestPictures scan(db, folder.path());
        while (!scan.isReady())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        count = scan.pictures.size();
    }
    state.counters["pictures"] = static_cast<double>(count);
}
BENCHMARK(BM_QuestPicturesScan)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
