// The floor tools over full maps: a soft size-16 dab of the brush with its
// automatic edges, under 1 ms; a Fill of a 20,000-tile region; the Fill of a
// whole 254 x 254 floor (32,258 tiles) with its automatic edges and its edit,
// inside the editor's frame of 16 ms; autoEdge of
// every tile of a map, wallEdgeEdit of a wall edit on a full map and
// floorAlignment, reported.
#include "mapedit/commands/auto_edge.h"
#include "mapedit/commands/edge_rules.h"
#include "mapedit/commands/floor_stroke.h"
#include "mapedit/commands/floor_variants.h"
#include "testdata/fixture_game.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qor::mapedit;

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    return db;
}

std::uint8_t floorNamed(const char* name) {
    return static_cast<std::uint8_t>(findFloor(things(), name));
}

// Every cell floored: GrassNorm, with DirtDark in bands along one diagonal
// and DungeonStoneDark (a 2 x 2 block) in the rows from `stoneFrom` on, at
// aligned variations.
MapDocument fullMap(int stoneFrom = 300) {
    MapDocument d = MapDocument::blank();
    const std::uint8_t grass = floorNamed("GrassNorm"), dirt = floorNamed("DirtDark");
    const std::uint8_t stone = floorNamed("DungeonStoneDark");
    for (int y = -1; y <= 254; ++y)
        for (int x = y & 1; x <= 255; x += 2) {
            qor::map::FloorTile t;
            t.tile = y >= stoneFrom ? stone : ((x + y) / 2) % 16 < 5 ? dirt : grass;
            t.variation = static_cast<std::uint16_t>(alignedVariant({}, things(), t.tile, x, y));
            d.setTile(x, y, t);
        }
    return d;
}

std::set<FloorCell> allCells(const MapDocument& d) {
    std::set<FloorCell> cells;
    for (int y = -1; y <= 254; ++y)
        for (int x = y & 1; x <= 255; x += 2)
            if (d.tileAt(x, y))
                cells.insert(FloorCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    return cells;
}

void BM_SoftDabWithAutoEdge(benchmark::State& state) {
    MapDocument doc = fullMap();
    const EdgeRules rules(things());
    StrokeSettings s;
    s.size = 16;
    s.hardness = 0.4f;
    s.noise = 0.6f;
    s.floor = floorNamed("Lava");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FloorStroke stroke(doc, things(), rules, s, {});
        const WorldPoint p{23.0f * static_cast<float>(60 + i % 100), 23.0f * static_cast<float>(60 + (i * 7) % 100)};
        ++i;
        state.ResumeTiming();
        benchmark::DoNotOptimize(stroke.dab(p));
        state.PauseTiming();
        stroke.restore();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SoftDabWithAutoEdge)->Unit(benchmark::kMicrosecond);

void BM_Fill20000Tiles(benchmark::State& state) {
    // The rows below 155 are DungeonStoneDark: 156 rows of 128 tiles.
    MapDocument doc = fullMap(-1);
    const std::uint8_t grass = floorNamed("GrassNorm");
    for (int y = 155; y <= 254; ++y)
        for (int x = y & 1; x <= 255; x += 2) {
            qor::map::FloorTile t;
            t.tile = grass;
            doc.setTile(x, y, t);
        }
    const EdgeRules rules(things());
    StrokeSettings s;
    s.mode = FloorMode::Fill;
    s.floor = floorNamed("DirtDark");
    s.autoEdge = false;
    std::size_t cells = 0;
    for (auto _ : state) {
        FloorStroke stroke(doc, things(), rules, s, {});
        cells = stroke.dab(WorldPoint{23.0f * 100, 23.0f * 50}).size();
        stroke.restore();
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_Fill20000Tiles)->Unit(benchmark::kMillisecond);

void BM_Fill32258Tiles(benchmark::State& state) {
    // A new map's floor of 254 x 254 wall cells, all GrassNorm, filled with
    // DirtDark as the floor tool does: the dab with automatic edges, then
    // the stroke's edit.
    MapDocument doc = MapDocument::blank();
    const std::uint8_t grass = floorNamed("GrassNorm");
    for (int y = 1; y <= 254; ++y)
        for (int x = 1; x <= 254; ++x)
            if ((x + y) % 2 == 0) {
                qor::map::FloorTile t;
                t.tile = grass;
                t.variation = static_cast<std::uint16_t>(alignedVariant({}, things(), grass, x, y));
                doc.setTile(x, y, t);
            }
    const EdgeRules rules(things());
    StrokeSettings s;
    s.mode = FloorMode::Fill;
    s.floor = floorNamed("DirtDark");
    std::size_t cells = 0, changes = 0;
    for (auto _ : state) {
        FloorStroke stroke(doc, things(), rules, s, {});
        cells = stroke.dab(WorldPoint{23.0f * 128, 23.0f * 128}).size();
        const Edit edit = stroke.finish();
        changes = edit.ops.empty() ? 0 : std::get<TilesOp>(edit.ops[0]).changes.size();
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["changed"] = static_cast<double>(changes);
}
BENCHMARK(BM_Fill32258Tiles)->Unit(benchmark::kMillisecond);

void BM_AutoEdgeOfAllTiles(benchmark::State& state) {
    const MapDocument doc = fullMap();
    const EdgeRules rules(things());
    const std::set<FloorCell> cells = allCells(doc);
    std::size_t changes = 0;
    for (auto _ : state) {
        const Edit edit = autoEdge(doc, things(), rules, EdgeOptions{}, cells, {});
        changes = edit.ops.empty() ? 0 : std::get<TilesOp>(edit.ops[0]).changes.size();
    }
    state.counters["tiles"] = static_cast<double>(cells.size());
    state.counters["changed"] = static_cast<double>(changes);
}
BENCHMARK(BM_AutoEdgeOfAllTiles)->Unit(benchmark::kMillisecond);

void BM_WallEdgeEditOfAFullMap(benchmark::State& state) {
    const MapDocument doc = fullMap();
    const EdgeRules rules(things());
    // 200 walls along a diagonal, each with all four arms.
    Edit walls;
    walls.label = "Place 200 walls";
    WallsOp op;
    for (int i = 0; i < 200; ++i) {
        WallState w;
        w.wall.x = static_cast<std::uint8_t>(20 + i);
        w.wall.y = static_cast<std::uint8_t>(20 + i);
        w.wall.facing = 2;
        w.wall.minimapGroup = 100;
        op.changes.push_back(WallChange{Cell{w.wall.x, w.wall.y}, w});
    }
    walls.ops.emplace_back(std::move(op));
    for (auto _ : state)
        benchmark::DoNotOptimize(wallEdgeEdit(doc, things(), rules, EdgeOptions{}, walls, {}));
}
BENCHMARK(BM_WallEdgeEditOfAFullMap)->Unit(benchmark::kMillisecond);

void BM_FloorAlignment(benchmark::State& state) {
    const MapDocument doc = fullMap(100);
    for (auto _ : state)
        benchmark::DoNotOptimize(floorAlignment(doc, things()));
}
BENCHMARK(BM_FloorAlignment)->Unit(benchmark::kMillisecond);

} // namespace
