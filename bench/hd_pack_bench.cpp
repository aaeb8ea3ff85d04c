// The HD image pack: preparing a 512 x 512 image per kind, the decoder's
// throughput by worker count over a background list, a hit of an HD sprite
// against a stock one (target: within 10 %), main-thread HD decoding, and
// the first look-up of pictures only the pack holds, oversized among them.
#include "qorsdl/src/draw/image_decoder.h"
#include "qorsdl/src/draw/sprite_cache.h"

#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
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

qor::video::PackImage image512() {
    qor::video::PackImage image;
    image.width = image.height = 512;
    image.sourceWidth = image.sourceHeight = 256;
    image.pixels.resize(512u * 512u * 4u);
    image.materials.resize(512u * 512u);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < image.materials.size(); ++i)
        image.materials[i] = static_cast<std::uint8_t>(i % 8);
    return image;
}

void BM_PrepareImage(benchmark::State& state) {
    const qor::video::PackImage source = image512();
    qorsdl::ImageDecoder::Request request;
    request.kind = static_cast<std::uint8_t>(state.range(0));
    request.colour = 0x80C0FF;
    for (auto _ : state) {
        auto result = qorsdl::prepareImage(request, source);
        benchmark::DoNotOptimize(result.planes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(source.pixels.size()));
}
BENCHMARK(BM_PrepareImage)->ArgName("kind")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A pack of 200 images of 128 x 128 (HD twice a 64 x 64 stock image).
struct Pack {
    qor::testdata::TempFolder folder{"qor-hd-bench"};
    std::filesystem::path path = folder / "video_hd.qxp";
    std::filesystem::path index;
    std::unique_ptr<qor::video::ImageBag> bag;

    explicit Pack(int count) {
        std::vector<qor::testdata::DrawnImage> images;
        std::vector<qor::testdata::HdSlot> slots;
        for (int i = 0; i < count; ++i) {
            images.push_back(qor::testdata::drawFullImage(2, 64, 64, static_cast<std::uint32_t>(i)));
            slots.push_back({static_cast<std::uint32_t>(i),
                             qor::testdata::scaledPackImage(images.back(), 2, "img" + std::to_string(i))});
        }
        const auto files = qor::testdata::imageBagOf(images);
        index = folder.write("video.idx", files.index);
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag), index);
        qor::testdata::writeHdPack(path, static_cast<std::uint32_t>(count), slots, 0);
    }
};

void BM_DecoderBackgroundList(benchmark::State& state) {
    static Pack pack(200);
    std::vector<qorsdl::ImageDecoder::Request> list;
    for (int i = 0; i < 200; ++i) {
        qorsdl::ImageDecoder::Request r;
        r.kind = qorsdl::ImageDecoder::Plain;
        r.slot = i;
        list.push_back(r);
    }
    for (auto _ : state) {
        qorsdl::ImageDecoder decoder(pack.path, static_cast<int>(state.range(0)));
        decoder.setBackground(list);
        qorsdl::ImageDecoder::Result result;
        for (int got = 0; got < 200;)
            if (decoder.waitTake(result, 1000))
                ++got;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 200);
}
BENCHMARK(BM_DecoderBackgroundList)->ArgName("workers")->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetHit(benchmark::State& state) {
    static Pack pack(200);
    Target target;
    qorsdl::SpriteCache cache(target.renderer, *pack.bag);
    if (state.range(0) == 1)
        cache.setImagePack(qorsdl::openImagePack(pack.path, pack.index), {});
    for (int i = 0; i < 200; ++i)
        cache.get(i);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.get(i));
        i = (i + 1) % 200;
    }
}
BENCHMARK(BM_GetHit)->ArgName("hd")->Arg(0)->Arg(1);

void BM_DecodeHdOnTheMainThread(benchmark::State& state) {
    static Pack pack(200);
    Target target;
    qorsdl::SpriteCache cache(target.renderer, *pack.bag);
    cache.setImagePack(qorsdl::openImagePack(pack.path, pack.index), {});
    int i = 0;
    for (auto _ : state) {
        auto entry = cache.decodeHd(cache.makeRequest(qorsdl::ImageDecoder::Plain, i));
        cache.releaseSprite(entry);
        i = (i + 1) % 200;
    }
}
BENCHMARK(BM_DecodeHdOnTheMainThread)->Unit(benchmark::kMicrosecond);

} // namespace

// The first look-up by name of pictures only the pack holds, each 8192 x 8192
// for a stock picture of 1024 x 1024 (a pack of a few kilobytes, solid
// colours), as a hostile or broken mod's pack may have them: the time of the
// look-ups and what the process holds more after them (counter rss_MB). Such
// a picture is refused from its header; one of 2048 x 2048 (twice its stock
// size) is decoded and kept.
struct OversizedPack {
    qor::testdata::TempFolder folder{"qor-hd-oversized"};
    std::filesystem::path path = folder / "video_hd.qxp";
    std::filesystem::path index;
    std::unique_ptr<qor::video::ImageBag> bag;

    OversizedPack() {
        const std::vector<qor::testdata::DrawnImage> images{qor::testdata::drawSolidImage(8, 8, 0x7C00)};
        const auto files = qor::testdata::imageBagOf(images);
        index = folder.write("video.idx", files.index);
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag), index);
        std::vector<qor::testdata::HdSlot> slots;
        const auto picture = [](int side, std::uint8_t shade, std::string name) {
            qor::video::PackImage image;
            image.name = std::move(name);
            image.type = 3;
            image.sourceWidth = image.sourceHeight = 1024;
            image.width = image.height = side;
            image.pixels.assign(std::size_t(side) * std::size_t(side) * 4, shade);
            return image;
        };
        for (std::uint32_t i = 0; i < 8; ++i)
            slots.push_back({1 + i, picture(8192, static_cast<std::uint8_t>(40 + i), "Huge/" + std::to_string(i))});
        slots.push_back({9, picture(2048, 90, "Twice/0")});
        qor::testdata::writeHdPack(path, 10, slots, 0);
    }
};

std::int64_t residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<std::int64_t>(resident) * 4096;
}

void BM_FirstLookUpOfPackOnlyPictures(benchmark::State& state) {
    static OversizedPack pack;
    Target target;
    qorsdl::SpriteCache cache(target.renderer, *pack.bag);
    const int count = static_cast<int>(state.range(0));
    const bool oversized = state.range(1) != 0;
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cache.setImagePack(qorsdl::openImagePack(pack.path, pack.index), {});
        const std::int64_t before = residentBytes();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(cache.packSprite(oversized ? "Huge/" + std::to_string(i) : "Twice/0"));
        state.PauseTiming();
        grown = static_cast<double>(residentBytes() - before) / (1 << 20);
        cache.setImagePack(nullptr, {});
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = grown;
}
BENCHMARK(BM_FirstLookUpOfPackOnlyPictures)
    ->ArgNames({"pictures", "oversized"})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Args({1, 0})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
