// The front end's drawing floor on the software renderer over a surface:
// sprite lookups and first uses, recolouring, text drawing and wrapping, and
// the frame choice (which must not allocate).
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/text_wrap.h"
#include "qorsdl/src/draw/thing_art.h"

#include "bench/heap_counter.h"
#include "testdata/draw_record_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Target {
    SDL_Surface* surface = SDL_CreateSurface(640, 480, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Target() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

// A bag of `count` images in segments of 100: run-length sprites of 40 x 30
// with colour classes every fourth, small full images otherwise.
struct Bag {
    qor::testdata::TempFolder folder{"qor-draw-bench"};
    std::unique_ptr<qor::video::ImageBag> bag;

    explicit Bag(int count) {
        std::vector<qor::testdata::BagSegment> segments;
        for (int i = 0; i < count; ++i) {
            if (i % 100 == 0)
                segments.emplace_back();
            const auto image = i % 4 == 0
                                   ? qor::testdata::drawClassedImage(40, 30, 0x1234, 180, 1 + i % 7)
                                   : qor::testdata::drawRunLengthSprite(3, 24, 20, static_cast<std::uint32_t>(i));
            segments.back().images.push_back({"img" + std::to_string(i), image.type, image.record, 0});
        }
        const auto files = qor::testdata::buildImageBag(segments, false);
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                     folder.write("video.idx", files.index));
    }
};

void BM_SpriteCacheGetHit(benchmark::State& state) {
    Target target;
    Bag bag(10'000);
    qorsdl::SpriteCache cache(target.renderer, *bag.bag);
    for (int i = 0; i < 10'000; ++i)
        cache.get(i);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.get(i));
        i = i + 7919 < 10'000 ? i + 7919 : i + 7919 - 10'000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpriteCacheGetHit);

// First use of 2,000 images: decode, place on atlas pages, upload at the end of the frame.
void BM_SpriteCacheFirstUse(benchmark::State& state) {
    Target target;
    Bag bag(2'000);
    for (auto _ : state) {
        qorsdl::SpriteCache cache(target.renderer, *bag.bag);
        for (int i = 0; i < 2'000; ++i)
            benchmark::DoNotOptimize(cache.get(i));
        cache.endFrame(0);
    }
    state.SetItemsProcessed(state.iterations() * 2'000);
}
BENCHMARK(BM_SpriteCacheFirstUse)->Unit(benchmark::kMillisecond);

void BM_RecolouredFirstUse(benchmark::State& state) {
    Target target;
    Bag bag(400);
    std::uint8_t shade = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<qorsdl::SpriteCache>(target.renderer, *bag.bag);
        state.ResumeTiming();
        qorsdl::ColourSet colours;
        colours.set(0, shade++, 40, 200);
        for (int i = 0; i < 400; i += 4)
            benchmark::DoNotOptimize(cache->recolouredById(i, colours));
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_RecolouredFirstUse)->Unit(benchmark::kMicrosecond);

void BM_RecolouredHit(benchmark::State& state) {
    Target target;
    Bag bag(400);
    qorsdl::SpriteCache cache(target.renderer, *bag.bag);
    qorsdl::ColourSet colours;
    colours.set(0, 200, 40, 20);
    for (int i = 0; i < 400; i += 4)
        cache.recolouredById(i, colours);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.recolouredById(i, colours));
        i = i + 4 < 400 ? i + 4 : 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecolouredHit);

void BM_FontDraw80Cached(benchmark::State& state) {
    Target target;
    qor::testdata::TempFolder empty("qor-draw-bench");
    auto font = qorsdl::Font::load(target.renderer, empty.path());
    const std::string line = "The quick brown fox jumps over the lazy dog; 0123456789 and some more text here.";
    font->draw(line.substr(0, 80), 14, 0xFFFFFFFFu, 0, 0);
    const std::uint64_t allocations = qor::bench::allocationCount();
    for (auto _ : state)
        font->draw(std::string_view(line).substr(0, 80), 14, 0xFFFFFFFFu, 4, 40);
    state.counters["allocs_per_draw"] =
        double(qor::bench::allocationCount() - allocations) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_FontDraw80Cached)->Unit(benchmark::kMicrosecond);

void BM_WrapText4K(benchmark::State& state) {
    Target target;
    qor::testdata::TempFolder empty("qor-draw-bench");
    auto font = qorsdl::Font::load(target.renderer, empty.path());
    std::string text;
    while (text.size() < 4096)
        text += "A line of chat with words of some length, \xC3\xA9t\xC3\xA9 and numbers 12345. ";
    text.resize(4096);
    const auto advance = font->advances(14);
    for (auto _ : state)
        benchmark::DoNotOptimize(qorsdl::wrapText(text, advance, 300));
    state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_WrapText4K)->Unit(benchmark::kMicrosecond);

// Target: no allocation at all.
void BM_TypeArtFrame(benchmark::State& state) {
    qor::testdata::ThingDbBuilder builder;
    builder.addTypePerDrawLayout();
    const qor::things::ThingDb db = builder.parsed();
    qorsdl::ThingArt art(db);
    std::vector<const qorsdl::TypeArt*> types;
    for (std::uint16_t n = 1; n <= db.types.size(); ++n)
        if (const qorsdl::TypeArt* t = art.byType(n))
            types.push_back(t);
    qorsdl::AnimState s;
    s.animating = true;
    std::size_t i = 0;
    const std::uint64_t allocations = qor::bench::allocationCount();
    for (auto _ : state) {
        s.now += 1;
        s.facing = static_cast<std::uint8_t>(i % 9);
        s.state = static_cast<std::uint8_t>(i % 20);
        benchmark::DoNotOptimize(types[i % types.size()]->frame(s));
        benchmark::DoNotOptimize(types[i % types.size()]->fadeAlpha(s));
        ++i;
    }
    state.counters["allocs_per_frame"] =
        double(qor::bench::allocationCount() - allocations) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeArtFrame);

} // namespace
