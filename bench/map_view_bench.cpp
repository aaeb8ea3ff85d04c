// The 2D map view on the software renderer at 1920 x 1080: a 256 x 256-cell
// walled map with 2,000 objects and 500 scene sprites; building the view,
// rendering the floor target, drawing a frame, and region lookups over 200
// polygons.
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"

#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using qorsdl::MapView;

qor::map::MapFile bigMap() {
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    // The floor's cells are two wall cells wide: 128 x 128 of them cover it.
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 128; ++y)
            b.addFloor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) {
            // Rooms of eight cells with walls along their west and north sides.
            if ((x % 8 == 0 || y % 8 == 0) && x < 255 && y < 255) // 255 ends the wall list
                b.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), x % 8 == 0 ? 0 : 1, 0);
        }
    for (std::uint32_t i = 0; i < 2000; ++i)
        b.addObject("Barrel", 100 + i, 23.0f + static_cast<float>((i * 97) % 5800),
                    23.0f + static_cast<float>((i * 61) % 5800));
    // 200 squares of 100 pixels on a 20 x 10 lattice.
    std::uint32_t id = 1;
    for (int i = 0; i < 200; ++i) {
        const float x = static_cast<float>(i % 20) * 290 + 20, y = static_cast<float>(i / 20) * 580 + 20;
        qor::mapedit::Polygon p;
        p.ambient = {static_cast<std::uint8_t>(i), 80, 80};
        p.minimapGroup = 2;
        for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 100.0f}, {0.0f, 100.0f}}) {
            b.polygons.points.push_back({id, x + dx, y + dy});
            p.corners.push_back(id++);
        }
        b.polygons.polygons.push_back(p);
    }
    return b.build();
}

struct World {
    qor::things::ThingDb things = qorsdl::test::sceneThings();
    qor::things::ModifierDb modifiers;
    qorsdl::ThingArt art{things};
    qor::map::MapFile map = bigMap();
    qor::testdata::TempFolder folder{"qor-map-view-bench"};
    std::unique_ptr<qor::video::ImageBag> bag;
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<qorsdl::SpriteCache> cache;
    const qorsdl::Camera camera{2944, 2944, 1, 1920, 1080};

    World() {
        const auto files = qor::testdata::imageBagOf(qorsdl::test::sceneImages());
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                     folder.write("video.idx", files.index));
        cache = std::make_unique<qorsdl::SpriteCache>(renderer, *bag);
    }
    ~World() {
        cache.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    std::unique_ptr<MapView> view() { return std::make_unique<MapView>(map, things, art, modifiers, 0); }
};

World& world() {
    static World w;
    return w;
}

void BM_MapViewConstruction(benchmark::State& state) {
    World& w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.view());
}
BENCHMARK(BM_MapViewConstruction)->Unit(benchmark::kMillisecond);

void BM_MapViewFloorTarget(benchmark::State& state) {
    World& w = world();
    const auto view = w.view();
    for (auto _ : state) {
        view->renderFloorTarget(w.renderer, w.camera, *w.cache, nullptr, nullptr);
        SDL_FlushRenderer(w.renderer);
    }
}
BENCHMARK(BM_MapViewFloorTarget)->Unit(benchmark::kMillisecond);

void BM_MapViewDrawFrame(benchmark::State& state) {
    World& w = world();
    const auto view = w.view();
    qorsdl::Sprite* image = w.cache->get(4);
    std::vector<MapView::SceneSprite> sprites(500);
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        auto& s = sprites[i];
        s.worldX = w.camera.left() + static_cast<float>((i * 131) % 1920);
        s.worldY = w.camera.top() + static_cast<float>((i * 71) % 1080);
        s.key = s.worldY;
        s.x = s.worldX - 4;
        s.y = s.worldY - 4;
        s.image = image;
    }
    for (auto _ : state) {
        view->renderFloorTarget(w.renderer, w.camera, *w.cache, nullptr, nullptr);
        view->draw(w.renderer, w.camera, *w.cache, sprites.data(), sprites.size(), nullptr, nullptr, nullptr);
        SDL_FlushRenderer(w.renderer);
    }
}
BENCHMARK(BM_MapViewDrawFrame)->Unit(benchmark::kMillisecond);

void BM_MapViewRegionAt200Polygons(benchmark::State& state) {
    World& w = world();
    const auto view = w.view();
    std::uint32_t sum = 0;
    std::uint32_t i = 0;
    for (auto _ : state) {
        // A new point each time: the one-point cache never answers.
        ++i;
        sum += view->regionAt(static_cast<float>((i * 37) % 5800), static_cast<float>((i * 53) % 5800));
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapViewRegionAt200Polygons);

} // namespace
