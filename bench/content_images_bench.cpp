// The content tool's image stores: BC7 levels of a 1024 x 1024 HD image on one
// thread, 64 HD images encoded for the pack on 1 to 16 threads, a save of a
// pack of 20,000 slots copied as stored, and a frame that asks the texture
// cache for 100 images it doesn't hold (SDL's software renderer, 48 loads a
// frame; the target is well under 16 ms).
#include "qorcontent/images/bc7_levels.h"
#include "qorcontent/images/pack_encoding.h"
#include "qorcontent/images/pack_save.h"
#include "qorcontent/texture_cache/texture_cache.h"

#include "qor/video/image_pack_writer.h"
#include "qor/video/pack_image.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// A 1024 x 1024 HD image with smooth shading and hard edges, some of it clear.
std::vector<std::uint8_t> hdPixels(int side) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * side + x) * 4;
            const bool inside = ((x / 37) + (y / 23)) % 5 != 0;
            p[0] = static_cast<std::uint8_t>(x * 255 / side);
            p[1] = static_cast<std::uint8_t>(inside ? y * 255 / side : 0);
            p[2] = static_cast<std::uint8_t>(((x ^ y) & 64) ? 200 : 40);
            p[3] = inside ? 255 : 0;
        }
    return rgba;
}

void BM_EncodeBc7_1024(benchmark::State& state) {
    const auto rgba = hdPixels(1024);
    for (auto _ : state) {
        auto levels = videotools::encodeBc7(rgba, 1024, 1024, 0);
        benchmark::DoNotOptimize(levels);
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_EncodeBc7_1024)->Unit(benchmark::kMillisecond)->Iterations(3);

// 64 sprites of the synthetic bag as HD images at four times their size.
const std::vector<qor::video::PackImage>& hdImages() {
    static const std::vector<qor::video::PackImage> images = [] {
        std::vector<qor::video::PackImage> out;
        const auto bag = qor::testdata::syntheticImageBag(8, 8, 5);
        for (std::size_t i = 0; i < bag.images.size(); ++i)
            out.push_back(qor::testdata::scaledPackImage(bag.images[i], 4, "img" + std::to_string(i)));
        return out;
    }();
    return images;
}

void BM_EncodeForPack64(benchmark::State& state) {
    const auto& images = hdImages();
    const int threads = static_cast<int>(state.range(0));
    const videotools::PackEncodeOptions options{true, 0, 3};
    for (auto _ : state) {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < images.size(); i = next++)
                    benchmark::DoNotOptimize(videotools::encodeForPack(images[i], options));
            });
        for (auto& worker : workers)
            worker.join();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(images.size()));
}
BENCHMARK(BM_EncodeForPack64)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SavePack20000CopiedAsStored(benchmark::State& state) {
    qor::testdata::TempFolder dir("qor-bench");
    const auto source = dir / "source.qxp";
    {
        const auto drawn = qor::testdata::drawFullImage(2, 16, 12, 3);
        const qor::video::EncodedImage encoded =
            qor::video::encodeImage(qor::testdata::scaledPackImage(drawn, 2, "img.pcx"), 3, true);
        qor::video::ImagePackWriter writer(source, 20000, 20000, 0);
        for (std::uint32_t slot = 0; slot < 20000; ++slot)
            writer.writeEncoded(slot, encoded);
        writer.finish();
    }
    for (auto _ : state) {
        auto result =
            videotools::savePack(source, 20000, 20000, 0, {}, dir / "saved.qxp", videotools::PackSaveOptions{}, {});
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_SavePack20000CopiedAsStored)->Unit(benchmark::kMillisecond);

void BM_TextureCache100UncachedInAFrame(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateSurface(256, 256, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // Sprites of the bag's sizes (64 x 48) with a material mask, so half of
    // the loads make a tinted texture too.
    const auto bag = qor::testdata::syntheticImageBag(2, 6, 7);
    const auto& sprite = bag.images[4];
    {
        videotools::gui::TextureCache cache(renderer, 48);
        std::int32_t base = 0;
        cache.setDecoder([&](std::int32_t n) {
            videotools::gui::SourceImage image;
            image.width = image.drawWidth = sprite.width;
            image.height = image.drawHeight = sprite.height;
            image.rgba = sprite.rgba;
            if (n % 2)
                image.materialMask = sprite.materials;
            return std::optional<videotools::gui::SourceImage>(std::move(image));
        });
        for (auto _ : state) {
            cache.newFrame();
            for (std::int32_t i = 0; i < 100; ++i)
                benchmark::DoNotOptimize(cache.get(base + i));
            state.PauseTiming();
            cache.clear();
            base += 100;
            state.ResumeTiming();
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}
BENCHMARK(BM_TextureCache100UncachedInAFrame)->Unit(benchmark::kMicrosecond);

} // namespace
