// The HD preloads: the image list of a 256 x 256 map with 2,000 objects
// (target under 5 ms), the session's list over a 1,200-type database (under
// 20 ms), and one upkeep over 50,000 entries (under 2 ms).
#include "qorsdl/src/draw/session_images.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"

#include "testdata/hd_pack_builder.h"
#include "testdata/temp_folder.h"

#include "qor/video/image_pack.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct Scene {
    qor::testdata::TempFolder folder{"qor-preload-bench"};
    std::vector<qor::testdata::DrawnImage> images = qorsdl::test::sceneImages();
    std::unique_ptr<qor::video::ImageBag> bag;
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<qorsdl::SpriteCache> cache;

    Scene() {
        const auto files = qor::testdata::imageBagOf(images);
        const auto index = folder.write("video.idx", files.index);
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag), index);
        cache = std::make_unique<qorsdl::SpriteCache>(renderer, *bag);
        const auto pack = folder / "video_hd.qxp";
        qor::testdata::writeHdPack(pack, static_cast<std::uint32_t>(images.size()),
                                   {{0, qor::testdata::scaledPackImage(images[0], 2, "plain.pcx")},
                                    {1, qor::testdata::scaledPackImage(images[1], 2, "wall.pcx")},
                                    {4, qor::testdata::scaledPackImage(images[4], 2, "white.pcx")}},
                                   0);
        cache->setImagePack(qorsdl::openImagePack(pack, index), {});
    }
    ~Scene() {
        cache.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

void BM_MapPreloadList(benchmark::State& state) {
    Scene scene;
    qor::things::ThingDb things = qorsdl::test::sceneThings();
    qor::things::ModifierDb modifiers;
    qorsdl::ThingArt art{things};
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    // The whole floor of a 256 x 256 map: tile pairs below 128 each way.
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 128; ++y)
            b.addFloor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), (x * 7 + y) % 5 == 0 ? 1 : 0);
    for (int i = 0; i < 250; ++i)
        b.addWall(static_cast<std::uint8_t>(i % 250), static_cast<std::uint8_t>((i * 3) % 250), 0, 0);
    const char* types[] = {"Barrel", "Crate", "Lantern", "Torch"};
    for (std::uint32_t i = 0; i < 2000; ++i)
        b.addObject(types[i % 4], 100 + i, static_cast<float>(20 + (i * 37) % 5000), static_cast<float>(20 + i * 2));
    const auto map = b.build();
    qorsdl::MapView view(map, things, art, modifiers, 0);
    for (auto _ : state) {
        auto list = view.preloadList(map, art, *scene.cache, "Bench.map");
        benchmark::DoNotOptimize(list.images.data());
    }
}
BENCHMARK(BM_MapPreloadList)->Unit(benchmark::kMillisecond);

void BM_SessionImages(benchmark::State& state) {
    Scene scene;
    qor::testdata::ThingDbBuilder b;
    for (int i = 0; i < 1200; ++i) {
        qor::things::DrawData data;
        data.images = {qor::testdata::imageNumber(i % 7)};
        const char* classes = i % 3 == 0 ? "CLASS = WEAPON" : i % 3 == 1 ? "CLASS = MONSTER" : "CLASS = IMMOBILE";
        b.addType("Type" + std::to_string(i), {classes}).draw = qor::testdata::encodeDrawRecord("StaticDraw", data);
    }
    const qor::things::ThingDb things = b.parsed();
    for (auto _ : state) {
        qorsdl::ThingArt art{things}; // the first listing builds the types' art too
        std::string summary;
        auto list = qorsdl::sessionImages(things, art, *scene.cache, &summary);
        benchmark::DoNotOptimize(list.images.data());
    }
}
BENCHMARK(BM_SessionImages)->Unit(benchmark::kMillisecond);

void BM_UpkeepOver50000Entries(benchmark::State& state) {
    Scene scene;
    qorsdl::SpriteCache& cache = *scene.cache;
    const std::uint64_t now = 10000000;
    for (int i = 0; i < 50000; ++i) {
        qorsdl::SpriteCache::Entry e;
        e.sprite = qorsdl::Sprite{};
        e.lastUsed = now - 5000 - static_cast<std::uint64_t>(i % 50000); // 5 to 55 s old
        e.bytes = 8192;
        cache.ownTextureBytes += e.bytes;
        cache.plainSprites[100 + i] = e;
    }
    for (auto _ : state) {
        cache.lastUpkeep = 0; // due again; nothing old enough to drop: the candidates gathered and sorted
        cache.endFrame(now);
    }
    if (cache.plainSprites.size() != 50000)
        state.SkipWithError("entries were dropped");
    for (auto& [id, e] : cache.plainSprites)
        e.sprite.reset();
    cache.ownTextureBytes = 0;
}
BENCHMARK(BM_UpkeepOver50000Entries)->Unit(benchmark::kMillisecond);

} // namespace
