// The selection's operations over a full map (32,768 floor tiles, 5,000
// objects, 300 waypoints, a wall border): a click's pick, a lasso over most
// of the map and a move of 1,000 objects (each under 1 ms); copy, clipboard
// text, its reading and the paste of 2,000 objects, reported.
#include "mapedit/selection/clipboard_text.h"
#include "mapedit/selection/move_selection.h"
#include "mapedit/selection/paste.h"
#include "mapedit/selection/selection_queries.h"
#include "testdata/fixture_game.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace qor::mapedit;

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    return db;
}

DocObject barrel(float x, float y, std::uint32_t extent) {
    DocObject o;
    o.typeName = "Barrel";
    o.header.x = x;
    o.header.y = y;
    o.header.extent = extent;
    o.header.details = qor::map::ObjectDetails{};
    o.header.details->onPickup = qor::map::ScriptHandler{};
    o.header.details->decay = 0;
    return o;
}

const MapDocument& fullMap() {
    static const MapDocument doc = [] {
        MapDocument d = MapDocument::blank();
        qor::map::FloorTile t;
        t.tile = 1;
        for (int y = -1; y <= 254; ++y)
            for (int x = (y + 256) % 2; x <= 255; x += 2)
                d.setTile(x, y, t);
        for (int i = 0; i < 256; ++i) {
            for (auto [x, y] : {std::pair{i, 0}, std::pair{i, 255}, std::pair{0, i}, std::pair{254, i}}) {
                qor::map::Wall w;
                w.x = static_cast<std::uint8_t>(std::min(x, 254));
                w.y = static_cast<std::uint8_t>(y);
                d.setWall(w);
            }
        }
        for (std::uint32_t i = 0; i < 5000; ++i) {
            const float x = 100 + static_cast<float>((i * 7919) % 5600),
                        y = 100 + static_cast<float>((i * 104729) % 5600);
            d.objects.emplace(i + 1, barrel(x, y, i + 1));
            d.objects.at(i + 1).order = i;
        }
        d.nextObjectId = 5001;
        for (std::uint32_t i = 0; i < 300; ++i) {
            qor::map::Waypoint w;
            w.id = i + 1;
            w.x = 50 + static_cast<float>((i * 37) % 5700);
            w.y = 50 + static_cast<float>((i * 53) % 5700);
            if (i + 1 < 300)
                w.links.push_back({i + 2, 0x80});
            d.wayPoints.waypoints.push_back(w);
        }
        return d;
    }();
    return doc;
}

Selection firstObjects(std::uint32_t count) {
    Selection sel;
    for (std::uint32_t id = 1; id <= count; ++id)
        sel.objects.insert(sel.objects.end(), id);
    return sel;
}

void BM_SelectionPickAt(benchmark::State& state) {
    const MapDocument& doc = fullMap();
    float x = 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pickAt(doc, KindFilter{}, {x, 2900}, 12));
        x = x > 5800 ? 10 : x + 97;
    }
}
BENCHMARK(BM_SelectionPickAt)->Unit(benchmark::kMicrosecond);

void BM_SelectionLasso(benchmark::State& state) {
    const MapDocument& doc = fullMap();
    Region lasso{Region::lasso, {}};
    for (int i = 0; i < 24; ++i) {
        const double a = i * 2 * 3.14159265 / 24;
        lasso.points.push_back(
            {static_cast<float>(2944 + 2800 * std::cos(a)), static_cast<float>(2944 + 2800 * std::sin(a))});
    }
    // Argument 0: every kind; 1: all but the floor tiles, whose ~25,000
    // set nodes are most of the time.
    const KindFilter filter{true, true, state.range(0) == 0, true};
    std::size_t taken = 0;
    for (auto _ : state) {
        const Selection sel = selectInRegion(doc, lasso, filter);
        taken = sel.size();
    }
    state.counters["members"] = static_cast<double>(taken);
}
BENCHMARK(BM_SelectionLasso)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SelectionMove1000(benchmark::State& state) {
    const MapDocument& doc = fullMap();
    const Selection sel = firstObjects(1000);
    Selection after;
    for (auto _ : state)
        benchmark::DoNotOptimize(moveSelection(doc, sel, &after, 23, 46));
}
BENCHMARK(BM_SelectionMove1000)->Unit(benchmark::kMicrosecond);

void BM_SelectionCopy2000(benchmark::State& state) {
    const MapDocument& doc = fullMap();
    const Selection sel = firstObjects(2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(copySelection(doc, sel, true, true, true, true));
}
BENCHMARK(BM_SelectionCopy2000)->Unit(benchmark::kMicrosecond);

void BM_SelectionClipText2000(benchmark::State& state) {
    const Clip clip = copySelection(fullMap(), firstObjects(2000), true, true, true, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(clipboardText(clip, things()));
}
BENCHMARK(BM_SelectionClipText2000)->Unit(benchmark::kMicrosecond);

void BM_SelectionParseClip2000(benchmark::State& state) {
    const std::string text =
        clipboardText(copySelection(fullMap(), firstObjects(2000), true, true, true, true), things());
    for (auto _ : state)
        benchmark::DoNotOptimize(parseClipboardText(text, things()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SelectionParseClip2000)->Unit(benchmark::kMicrosecond);

void BM_SelectionPaste2000(benchmark::State& state) {
    const MapDocument& doc = fullMap();
    const Clip clip = copySelection(doc, firstObjects(2000), true, true, true, true);
    Selection out;
    for (auto _ : state)
        benchmark::DoNotOptimize(pasteClip(doc, clip, 10, 10, &out));
}
BENCHMARK(BM_SelectionPaste2000)->Unit(benchmark::kMicrosecond);

} // namespace
