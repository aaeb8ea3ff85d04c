// Map pictures over the fixture game folder: drawing a 128 x 128-cell map
// (both tiles of each cell, each with an edge), 10,000 walls and 2,000
// objects at 512 pixels a side (target: under 250 ms on one core; the peak
// heap is reported), and the map list's per-frame lookup of 20 drawn
// pictures (target: under 0.05 ms a frame).
#include "qorsdl/src/map_picture/map_picture.h"
#include "qorsdl/src/map_picture/map_thumbnails.h"

#include "bench/heap_counter.h"
#include "testdata/fixture_game.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include "qor/map/map_writer.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

struct PictureFolder {
    qor::testdata::TempFolder folder{"qor-map-picture-bench"};
    qor::things::ThingDb things;
    std::filesystem::path bigMap;

    PictureFolder() {
        qor::testdata::installTestKeyTable();
        qor::testdata::writeFixtureGame(folder.path());
        things = qor::things::loadThingDb(folder / "thing.bin", qor::testdata::testKeyTable());
        qor::testdata::MapBuilder b;
        b.writeEmptySections = true;
        for (int x = 0; x < 128; ++x)
            for (int y = 0; y < 128; ++y) {
                if (x == 127 && y == 127)
                    continue; // the pair word 0xFFFF ends the stored list
                qor::map::TilePair pair;
                pair.x = static_cast<std::uint8_t>(x);
                pair.y = static_cast<std::uint8_t>(y);
                for (auto* half : {&pair.first, &pair.second}) {
                    qor::map::FloorTile tile;
                    tile.tile = static_cast<std::uint8_t>((x + y) % 2);
                    tile.edges.push_back(
                        {static_cast<std::uint8_t>(1 - tile.tile), 0, 0, static_cast<std::uint8_t>((x * 3 + y) % 4)});
                    *half = tile;
                }
                b.floor.pairs.push_back(std::move(pair));
            }
        int walls = 0;
        for (int y = 0; y < 255 && walls < 10000; ++y)
            for (int x = 0; x < 255 && walls < 10000; ++x)
                if (x % 5 == 0 || y % 5 == 0) {
                    b.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), x % 5 == 0 ? 0 : 1, 0);
                    ++walls;
                }
        const char* types[] = {"Barrel", "Crate", "TorchInWall"};
        for (std::uint32_t i = 0; i < 2000; ++i)
            b.addObject(types[i % 3], 100 + i, 23.0f + static_cast<float>((i * 97) % 5800),
                        23.0f + static_cast<float>((i * 61) % 5800))
                .version = 60;
        std::filesystem::create_directories(folder / "maps" / "Big");
        bigMap = folder / "maps" / "Big" / "Big.map";
        qor::map::writeMapFile(bigMap, b.build(), things, qor::testdata::testKeyTable());
    }
};

PictureFolder& pictureFolder() {
    static PictureFolder f;
    return f;
}

void BM_DrawMapPicture(benchmark::State& state) {
    PictureFolder& f = pictureFolder();
    std::size_t peak = 0;
    int side = 0;
    for (auto _ : state) {
        qor::bench::resetPeakHeap();
        const std::size_t before = qor::bench::liveHeapBytes();
        const qorsdl::MapPicture picture = qorsdl::drawMapPicture(f.bigMap, f.things, f.folder.path(), 512);
        peak = std::max(peak, qor::bench::peakHeapBytes() - before);
        side = picture.width;
        benchmark::DoNotOptimize(picture.rgba.data());
    }
    state.counters["side"] = side;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DrawMapPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ThumbnailsPictureOfTwentyMaps(benchmark::State& state) {
    PictureFolder& f = pictureFolder();
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back(
            qor::testdata::kFixtureMaps[static_cast<std::size_t>(i) % qor::testdata::kFixtureMaps.size()] +
            (i < static_cast<int>(qor::testdata::kFixtureMaps.size()) ? "" : "Missing" + std::to_string(i)));
    {
        qorsdl::MapThumbnails thumbnails(f.folder.path(), {}, f.things, 512);
        // Drawn first, every one answered.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (bool all = false; !all && std::chrono::steady_clock::now() < until;) {
            all = true;
            for (const auto& name : names)
                all = thumbnails.picture(renderer, name)->done && all;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (auto _ : state)
            for (const auto& name : names)
                benchmark::DoNotOptimize(thumbnails.picture(renderer, name));
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_ThumbnailsPictureOfTwentyMaps)->Unit(benchmark::kMicrosecond);

} // namespace
