// The map editor's document over a full map (every tile pair floored, 5,000
// walls, 5,000 objects, 300 waypoints): loading it from its enciphered file,
// writing its body bytes and copying it. Loading and writing each stay under
// 50 ms.
#include "qor/map/map_writer.h"
#include "qorsdl/src/editor/document/read_document.h"
#include "qorsdl/src/editor/document/write_document.h"
#include "testdata/fixture_game.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <benchmark/benchmark.h>

namespace {

struct FullMap {
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::testdata::TempFolder folder{"qor-document-bench"};
    std::filesystem::path path;

    FullMap() {
        qor::testdata::MapBuilder b;
        b.info = qor::map::MapInfo{};
        for (std::uint8_t y = 0; y < 128; ++y)
            for (std::uint8_t x = 0; x < 128; ++x) {
                qor::map::FloorTile t;
                t.tile = static_cast<std::uint8_t>((x + y) % 2);
                // Both tiles at (127, 127) would be stored as the list's end word.
                b.floor.pairs.push_back({x, y, t, x == 127 && y == 127 ? std::nullopt : std::optional(t)});
            }
        for (int i = 0; i < 5000; ++i)
            b.addWall(static_cast<std::uint8_t>(i % 250), static_cast<std::uint8_t>(i / 250));
        for (int i = 0; i < 5000; ++i)
            b.addObject(i % 2 ? "Barrel" : "Crate", static_cast<std::uint32_t>(i + 1), 23.0f * (i % 200),
                        23.0f * (i / 200))
                .version = 60;
        for (std::uint32_t i = 1; i <= 300; ++i)
            b.addWaypoint(i, 10.0f * i, 20.0f);
        const qor::StockKeys keys(qor::testdata::testKeyTable());
        const auto images = qor::map::packMapImages(qor::map::encodeMap(b.build(), things), keys);
        path = qor::map::saveMapFiles(folder.path(), "Full", images, "bench");
    }
};

const FullMap& fullMap() {
    static const FullMap map;
    return map;
}

void BM_DocumentLoad(benchmark::State& state) {
    const FullMap& m = fullMap();
    const qor::StockKeys keys(qor::testdata::testKeyTable());
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::loadDocument(m.path, m.things, keys));
}
BENCHMARK(BM_DocumentLoad)->Unit(benchmark::kMillisecond);

void BM_DocumentMapBytes(benchmark::State& state) {
    const FullMap& m = fullMap();
    const auto doc = qor::mapedit::loadDocument(m.path, m.things, qor::StockKeys(qor::testdata::testKeyTable()));
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::mapBytes(doc, m.things));
}
BENCHMARK(BM_DocumentMapBytes)->Unit(benchmark::kMillisecond);

void BM_DocumentCopy(benchmark::State& state) {
    const FullMap& m = fullMap();
    const auto doc = qor::mapedit::loadDocument(m.path, m.things, qor::StockKeys(qor::testdata::testKeyTable()));
    for (auto _ : state) {
        qor::mapedit::MapDocument copy = doc;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_DocumentCopy)->Unit(benchmark::kMillisecond);

} // namespace
