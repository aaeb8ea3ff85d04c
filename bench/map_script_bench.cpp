// The map's compile as the script panel runs it on the main thread: a
// 5,000-line script in a map of 5,000 objects whose handlers name its
// functions (and some it lacks), under 100 ms; and the map's names as value
// sets over 5,000 named objects, under 5 ms.
#include "mapedit/document/map_document.h"
#include "mapedit/script/map_compile.h"
#include "mapedit/script/map_name_sets.h"
#include "testdata/fixture_game.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kObjects = 5000;
constexpr int kFunctions = 500; // of ten lines each

qor::map::ScriptHandler calls(std::string name) {
    qor::map::ScriptHandler h;
    h.name = std::move(name);
    return h;
}

// Pits, monsters and crates by turns, every one named (a third under a map
// prefix); the pits and monsters call the script's handlers, every tenth a
// function the script lacks. 300 waypoints, 60 groups, 20 polygons.
const qor::mapedit::MapDocument& scriptedMap() {
    static const qor::mapedit::MapDocument doc = [] {
        qor::mapedit::MapDocument d = qor::mapedit::MapDocument::blank();
        for (int i = 0; i < kObjects; ++i) {
            qor::mapedit::DocObject o;
            o.header.extent = static_cast<std::uint32_t>(i + 1);
            o.header.details.emplace();
            const std::string name = "Guard" + std::to_string(i % kFunctions);
            o.header.details->scriptName = i % 3 == 0 ? "Map1:" + name : name;
            const std::string handler =
                i % 10 == 0 ? "Missing" + std::to_string(i % 50) : "Handler" + std::to_string(i % kFunctions);
            if (i % 3 == 0) {
                o.typeName = "Pit";
                qor::map::xfer::Hole hole;
                hole.onStepped = calls(handler);
                o.xfer = hole;
            } else if (i % 3 == 1) {
                o.typeName = "Ogre";
                o.recordVersion = 64;
                qor::map::xfer::Monster monster;
                monster.handlers.onDeath = calls(handler);
                o.xfer = monster;
            } else {
                o.typeName = "Crate";
            }
            d.objects.emplace(static_cast<std::uint32_t>(i + 1), std::move(o));
        }
        for (std::uint32_t w = 1; w <= 300; ++w)
            d.wayPoints.waypoints.push_back({w, 10.0f * static_cast<float>(w), 20, "Post" + std::to_string(w), 1, {}});
        for (std::uint32_t g = 0; g < 60; ++g) {
            qor::map::Group group;
            group.name = "Squad" + std::to_string(g);
            group.kind = static_cast<std::uint8_t>(g % 4);
            group.members = {1, 2, 3};
            d.groupData.groups.push_back(group);
        }
        for (int p = 0; p < 20; ++p) {
            qor::mapedit::Polygon polygon;
            polygon.name = "Room" + std::to_string(p);
            polygon.playerEnter = calls("Handler" + std::to_string(p));
            d.polygons.polygons.push_back(polygon);
        }
        return d;
    }();
    return doc;
}

// A global, MapInitialize, then the handlers, ten lines each, every one
// looking up one of the map's objects by name.
const std::string& script() {
    static const std::string text = [] {
        std::string s = "int count;\nvoid MapInitialize()\n{\n    count = 0;\n}\n";
        for (int k = 0; k < kFunctions; ++k) {
            const std::string guard = "\"Guard" + std::to_string(k) + "\"";
            s += "void Handler" + std::to_string(k) + "()\n{\n    int i;\n    i = Random(0, 10);\n    if (i > 5)\n";
            s += "        ObjectOn(Object(" + guard + "));\n    else\n        ObjectOff(Object(" + guard + "));\n";
            s += "    count = count + i;\n}\n";
        }
        return s;
    }();
    return text;
}

void BM_CompileMapScript(benchmark::State& state) {
    const qor::mapedit::MapDocument& doc = scriptedMap();
    const std::string& source = script();
    for (auto _ : state) {
        qor::script::CompileResult r = qor::mapedit::compileMapScript(doc, source, false);
        if (!r.program)
            state.SkipWithError("the script doesn't compile");
        benchmark::DoNotOptimize(r);
    }
    state.counters["lines"] = static_cast<double>(std::count(source.begin(), source.end(), '\n'));
}
BENCHMARK(BM_CompileMapScript)->Unit(benchmark::kMillisecond);

void BM_AddMapNames(benchmark::State& state) {
    static const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    const qor::mapedit::MapDocument& doc = scriptedMap();
    qor::script::NameLists sets;
    for (auto _ : state) {
        qor::mapedit::addMapNames(sets, doc, &things);
        benchmark::DoNotOptimize(sets);
    }
    state.counters["names"] = static_cast<double>(sets[12] ? sets[12]->entries.size() : 0);
}
BENCHMARK(BM_AddMapNames)->Unit(benchmark::kMillisecond);

} // namespace

// Scripts near the session's bound (1,040,000 bytes), as a member may send
// one after another: plain lines that each declare the same global again,
// and a handler whose lines each look up an object the map lacks, under one
// name again and again or each under its own. Each compile as the session's
// host runs it, with the map's 5,000 named objects to suggest from.
std::string largeScript(int kind) {
    constexpr std::size_t bound = 1040000;
    std::string s;
    if (kind == 0) {
        while (s.size() + 20 < bound)
            s += "int x = 1 + 2 * 3;\n";
        return s;
    }
    s = "void Lookups()\n{\n";
    for (int n = 0; s.size() + 40 < bound; ++n)
        s += "    ObjectOn(Object(\"Gaurd" + std::to_string(kind == 1 ? 7 : n) + "x\"));\n";
    s += "}\n";
    return s;
}

// Compiles the script once an iteration, counting its bytes and problems.
void compileEach(benchmark::State& state, const qor::mapedit::MapDocument& doc, const std::string& source) {
    std::size_t problems = 0;
    for (auto _ : state) {
        qor::script::CompileResult r = qor::mapedit::compileMapScript(doc, source, true);
        problems = r.problems.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["bytes"] = static_cast<double>(source.size());
    state.counters["problems"] = static_cast<double>(problems);
}

void BM_CompileLargeScript(benchmark::State& state) {
    const qor::mapedit::MapDocument& doc = scriptedMap();
    const std::string source = largeScript(static_cast<int>(state.range(0)));
    compileEach(state, doc, source);
}
BENCHMARK(BM_CompileLargeScript)->ArgName("kind")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// A member's map of 2,000 objects under 255-byte names that share their
// first 251 bytes, and scripts of 546 KB and 32 KB whose every line names
// one of them one byte off: each search for close names meets names that
// the distance's early stop can't cut short. A compile stays within a
// fraction of a second (it was 37 to 45 seconds).
void BM_CompileAgainstLongAlikeNames(benchmark::State& state) {
    static const qor::mapedit::MapDocument doc = [] {
        qor::mapedit::MapDocument d;
        const std::string shared(251, 'n');
        for (std::uint32_t i = 0; i < 2000; ++i) {
            qor::mapedit::DocObject o;
            o.typeName = "Barrel";
            o.header.x = 100.0f + static_cast<float>(i % 200) * 20.0f;
            o.header.y = 100.0f + static_cast<float>(i / 200) * 20.0f;
            o.header.detailsFlag = 1;
            o.header.details.emplace();
            o.header.details->scriptName = shared + std::to_string(1000 + i);
            d.objects.emplace(i + 1, std::move(o));
        }
        return d;
    }();
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024;
    std::string source = "void Lookups()\n{\n";
    for (std::size_t n = 0; source.size() < bytes; ++n) {
        std::string name = std::string(251, 'n') + std::to_string(1000 + n % 2000);
        name[100 + n / 2000 % 150] = 'x';
        source += "    ObjectOn(Object(\"" + name + "\"));\n";
    }
    source += "}\n";
    compileEach(state, doc, source);
}
BENCHMARK(BM_CompileAgainstLongAlikeNames)->Arg(546)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);
