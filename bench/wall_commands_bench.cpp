// The wall tool's commands and the pending-changes view over full maps:
// placeWalls of a 200-cell diagonal rectangle with auto-facing beside 5,000
// walls (rerun on every drag move) and removeWalls of 200 cells with
// re-facing, each under 1 ms; floorOutline of a 20,000-tile room, reported;
// diffDocuments of two full maps with the overlay, under 16 ms.
#include "mapedit/commands/wall_commands.h"
#include "mapedit/commands/wall_strokes.h"
#include "mapedit/differences/document_differences.h"
#include "mapedit/pending_overlay.h"
#include "testdata/fixture_game.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qor::mapedit;

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    return db;
}

void putWall(MapDocument& d, int x, int y, std::uint8_t facing) {
    qor::map::Wall w;
    w.x = static_cast<std::uint8_t>(x);
    w.y = static_cast<std::uint8_t>(y);
    w.facing = facing;
    w.minimapGroup = 100;
    d.setWall(w);
}

// Floor everywhere, 5,000 walls in diagonal rows, static objects, a few
// polygons for the minimap group.
MapDocument makeFull(int shift) {
    MapDocument d = MapDocument::blank();
    qor::map::FloorTile t;
    t.tile = 1;
    for (int y = -1; y <= 254; ++y)
        for (int x = (y + 256) % 2; x <= 255; x += 2)
            d.setTile(x, y, t);
    int placed = 0;
    for (int y = 0; y < 256 && placed < 5000; y += 4)
        for (int x = y % 2; x <= 254 && placed < 5000; x += 2, ++placed)
            putWall(d, x, y, static_cast<std::uint8_t>((x + shift) % 2 == 0 ? 0 : 1));
    for (std::uint32_t i = 0; i < 2000; ++i) {
        DocObject o;
        o.typeName = i % 2 ? "Exit" : "Keeper";
        o.header.x = 100 + static_cast<float>((i * 7919 + static_cast<std::uint32_t>(shift)) % 5600);
        o.header.y = 100 + static_cast<float>((i * 104729) % 5600);
        d.objects.emplace(i + 1, o);
    }
    for (std::uint32_t p = 0; p < 20; ++p) {
        const float x0 = 250.0f * static_cast<float>(p);
        for (std::uint32_t k = 0; k < 4; ++k)
            d.polygons.points.push_back(
                {p * 4 + k + 1, x0 + (k == 1 || k == 2 ? 200.0f : 0.0f), k >= 2 ? 5000.0f : 100.0f});
        Polygon poly;
        poly.minimapGroup = static_cast<std::uint8_t>(p);
        poly.corners = {p * 4 + 1, p * 4 + 2, p * 4 + 3, p * 4 + 4};
        d.polygons.polygons.push_back(poly);
    }
    return d;
}

const MapDocument& fullMap() {
    static const MapDocument doc = makeFull(0);
    return doc;
}

void BM_PlaceWallRectangle(benchmark::State& state) {
    const MapDocument& doc = fullMap();
    // u 200..300 and v 0..100 by twos: 51 + 51 + 49 + 49 cells.
    const std::vector<Cell> cells = wallRectangle(Cell{100, 100}, Cell{200, 100});
    WallPlacement p;
    p.material = 0;
    p.autoFacing = true;
    p.replaceExisting = true;
    p.autoVariation = true;
    p.variationTo = 3;
    for (auto _ : state) {
        Edit e = placeWalls(doc, things(), cells, p);
        benchmark::DoNotOptimize(e);
    }
    state.counters["cells"] = static_cast<double>(cells.size());
    state.counters["walls"] = static_cast<double>(doc.walls.size());
}
BENCHMARK(BM_PlaceWallRectangle)->Unit(benchmark::kMicrosecond);

void BM_RemoveWallsReface(benchmark::State& state) {
    const MapDocument& doc = fullMap();
    std::vector<Cell> cells;
    for (const auto& [cell, wall] : doc.walls) {
        if (cells.size() == 200)
            break;
        if (cell.y >= 40)
            cells.push_back(cell);
    }
    for (auto _ : state) {
        Edit e = removeWalls(doc, things(), cells, true);
        benchmark::DoNotOptimize(e);
    }
    state.counters["cells"] = static_cast<double>(cells.size());
}
BENCHMARK(BM_RemoveWallsReface)->Unit(benchmark::kMicrosecond);

void BM_FloorOutline20000(benchmark::State& state) {
    static const MapDocument room = [] {
        MapDocument d = MapDocument::blank();
        qor::map::FloorTile t;
        for (int y = 10; y < 210; ++y)
            for (int x = 20 + (y % 2); x < 220; x += 2)
                d.setTile(x, y, t);
        return d;
    }();
    std::size_t cells = 0;
    for (auto _ : state) {
        ArmMap outline = floorOutline(room, FloorCell{100, 100}, 20000);
        cells = outline.size();
        benchmark::DoNotOptimize(outline);
    }
    state.counters["outline"] = static_cast<double>(cells);
}
BENCHMARK(BM_FloorOutline20000)->Unit(benchmark::kMillisecond);

void BM_DiffWithOverlay(benchmark::State& state) {
    static const MapDocument working = makeFull(1);
    const MapDocument& published = fullMap();
    std::size_t items = 0;
    for (auto _ : state) {
        const PendingDiff diff = diffDocuments(working, published, things());
        const PendingOverlay overlay(diff, true, 0);
        items = overlay.wallItems.size() + overlay.pendingObjects.size();
        benchmark::DoNotOptimize(overlay);
    }
    state.counters["drawn"] = static_cast<double>(items);
}
BENCHMARK(BM_DiffWithOverlay)->Unit(benchmark::kMillisecond);

} // namespace
