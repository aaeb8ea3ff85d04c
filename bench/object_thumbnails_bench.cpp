// The object thumbnails: drawing 2,000 types cold on the worker, loading
// their cache warm, placing 48 finished thumbnails into a page on the
// software renderer, and answering 300 requests of placed types.

#include "qorsdl/src/editor/thumbnails/thing_thumbnails.h"

#include "testdata/draw_record_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using qorsdl::editor::ThingThumbnails;

constexpr std::uint64_t kTypes = 2000;

struct Game {
    qor::testdata::TempFolder folder{"qor-thumbs-bench"};
    qor::things::ThingDb things;

    Game() {
        using namespace qor::testdata;
        std::vector<DrawnImage> images;
        for (int i = 0; i < 16; ++i)
            images.push_back(drawSolidImage(10 + 9 * i, 8 + 11 * (15 - i),
                                            static_cast<std::uint16_t>((0x1234 * i) & 0x7FFF), -5, -5));
        const BagFiles bag = imageBagOf(images);
        folder.write("game/video.idx", bag.index);
        folder.write("game/video.bag", bag.bag);
        folder.write("game/thing.bin", std::string_view("bench"));
        ThingDbBuilder b;
        for (std::uint64_t t = 0; t < kTypes; ++t) {
            qor::things::DrawData data;
            data.images = {imageNumber(static_cast<std::int32_t>(t % images.size()))};
            auto& type = b.addType("Type" + std::to_string(t));
            type.draw = encodeDrawRecord("StaticDraw", data);
            type.menuIcon = data.images[0];
        }
        things = b.parsed();
    }
    std::filesystem::path game() const { return folder / "game"; }
};

Game& game() {
    static Game g;
    return g;
}

void waitDrawn(ThingThumbnails& t) {
    while (t.pending() != 0 || !t.result(kTypes - 1))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void BM_ThumbnailsRenderCold(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) {
        ThingThumbnails t(g.things, g.game(), {}, {}, nullptr, {});
        waitDrawn(t);
    }
    state.counters["types"] = static_cast<double>(kTypes);
}
BENCHMARK(BM_ThumbnailsRenderCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ThumbnailsLoadCacheWarm(benchmark::State& state) {
    Game& g = game();
    const std::filesystem::path cache = g.folder / "cache";
    {
        ThingThumbnails t(g.things, g.game(), {}, cache, nullptr, {});
        waitDrawn(t);
    }
    for (auto _ : state) {
        ThingThumbnails t(g.things, g.game(), {}, cache, nullptr, {}, ThingThumbnails::Start::Later);
        t.loadCache();
        if (!t.queued().empty())
            state.SkipWithError("the cache didn't hold every type");
    }
}
BENCHMARK(BM_ThumbnailsLoadCacheWarm)->Unit(benchmark::kMillisecond);

struct Software {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Software() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

// Every type drawn once, kept for the uploads and requests.
std::unique_ptr<ThingThumbnails> drawnThumbnails() {
    Game& g = game();
    auto t = std::make_unique<ThingThumbnails>(g.things, g.game(), std::filesystem::path{}, std::filesystem::path{},
                                               nullptr, ThingThumbnails::Looks{});
    waitDrawn(*t);
    return t;
}

// Uploads of 48 into a page already made (its making, once per 256 cells,
// is left out).
void BM_ThumbnailsUpload48(benchmark::State& state) {
    Software s;
    std::unique_ptr<ThingThumbnails> t;
    std::uint64_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!t || next % 256 + 48 > 256 || next + 48 > kTypes) {
            t = drawnThumbnails();
            next = 0;
            t->thumb(next++);
            t->upload(s.renderer, 1);
        }
        for (int i = 0; i < 48; ++i)
            t->thumb(next++);
        state.ResumeTiming();
        t->upload(s.renderer, 48);
    }
}
BENCHMARK(BM_ThumbnailsUpload48)->Unit(benchmark::kMicrosecond);

void BM_ThumbnailsThumb300(benchmark::State& state) {
    Software s;
    std::unique_ptr<ThingThumbnails> t = drawnThumbnails();
    while (t->slots().size() < 300) {
        for (std::uint64_t i = 0; i < 300; ++i)
            t->thumb(i);
        t->upload(s.renderer, 48);
    }
    for (auto _ : state)
        for (std::uint64_t i = 0; i < 300; ++i)
            benchmark::DoNotOptimize(t->thumb(i));
}
BENCHMARK(BM_ThumbnailsThumb300)->Unit(benchmark::kMicrosecond);

} // namespace
