// The object tools' frame costs: the Object List's filter and sort over
// 10,000 objects, placing an object of a type already made once, and a
// 20-dab scatter stroke step.

#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/object_tools/object_list.h"
#include "qorsdl/src/editor/object_tools/object_tools.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct ToolTables {
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::things::GameData gameData{"BaseHealth = 100\nBaseMana = 100\nBaseSpeed = 30000\n"};
    qor::things::ModifierDb modifiers{
        "WEAPON_DEFINITIONS\nEND\nARMOR_DEFINITIONS\nEND\n"
        "EFFECTIVENESS\nEND\nMATERIAL\nEND\nENCHANTMENT\nEND\n"};
};

ToolTables& toolTables() {
    static ToolTables t;
    return t;
}

struct Bench {
    qor::testdata::TempFolder user{"qor-objects-bench"};
    std::unique_ptr<qorsdl::MapEditor> editor;
    qorsdl::ObjectTools* tools = nullptr;

    Bench() {
        qorsdl::editor::EditorContext c;
        c.things = &toolTables().things;
        c.mapsFolder = user.path();
        c.userFolder = user.path();
        c.keepUserFiles = true;
        c.objectTools = [](qorsdl::MapEditor& e) {
            qorsdl::ObjectToolsTables t;
            t.modifiers = &toolTables().modifiers;
            t.gameData = &toolTables().gameData;
            return std::make_unique<qorsdl::ObjectTools>(e, std::move(t));
        };
        editor = std::make_unique<qorsdl::MapEditor>(std::move(c));
        tools = static_cast<qorsdl::ObjectTools*>(editor->objectTools.get());
    }
};

void BM_ObjectListFilterAndSort(benchmark::State& state) {
    qor::mapedit::MapDocument doc;
    const char* types[] = {"Ogre", "TreeAspen", "WoodenDoor", "Barrel", "TreeConifer"};
    for (std::uint32_t i = 1; i <= 10000; ++i) {
        qor::mapedit::DocObject o;
        o.typeName = types[i % 5];
        o.header.extent = i * 7919 % 10007;
        o.header.x = static_cast<float>(i % 256) * 23;
        o.header.y = static_cast<float>(i / 256) * 23;
        doc.objects[i] = o;
    }
    const qor::mapedit::TypePalette palette(toolTables().things);
    const std::vector<qorsdl::ObjectListRow> rows = qorsdl::objectListRows(doc, &palette);
    for (auto _ : state) {
        std::vector<const qorsdl::ObjectListRow*> listed = qorsdl::listedRows(rows, "tree #1", std::nullopt);
        qorsdl::sortRows(listed, 1, false);
        benchmark::DoNotOptimize(listed.data());
    }
    state.counters["listed"] = static_cast<double>(qorsdl::listedRows(rows, "tree #1", std::nullopt).size());
}
BENCHMARK(BM_ObjectListFilterAndSort)->Unit(benchmark::kMicrosecond);

void BM_ObjectListRowsBuild(benchmark::State& state) {
    qor::mapedit::MapDocument doc;
    for (std::uint32_t i = 1; i <= 10000; ++i) {
        qor::mapedit::DocObject o;
        o.typeName = i % 2 ? "Ogre" : "TreeAspen";
        o.header.extent = i;
        doc.objects[i] = o;
    }
    const qor::mapedit::TypePalette palette(toolTables().things);
    for (auto _ : state)
        benchmark::DoNotOptimize(qorsdl::objectListRows(doc, &palette).data());
}
BENCHMARK(BM_ObjectListRowsBuild)->Unit(benchmark::kMicrosecond);

void BM_PlaceCachedType(benchmark::State& state) {
    Bench b;
    b.tools->pickType("TreeAspen");
    std::string type;
    b.tools->place(type, {2944, 2944});
    float x = 100;
    for (auto _ : state) {
        std::string t;
        b.tools->place(t, {x, 2944});
        x = x > 5800 ? 100 : x + 1;
    }
}
BENCHMARK(BM_PlaceCachedType)->Unit(benchmark::kMicrosecond);

void BM_ScatterStrokeStep20(benchmark::State& state) {
    Bench b;
    b.tools->runStep(*b.editor, "scattertypes:TreeAspen=2,TreeConifer");
    b.tools->runStep(*b.editor, "scatter:92,0.5,30");
    for (auto _ : state) {
        b.tools->runStep(*b.editor, "scatterstroke:2500,2944,3400,2944,20");
        state.PauseTiming();
        b.editor->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScatterStrokeStep20)->Unit(benchmark::kMillisecond);

} // namespace
