// The 3D view's frame: the geometry passes of a dense scene (a 256 x 256
// map walled on a lattice, 2,000 map objects, 500 scene sprites, 1280 x 720)
// against their 4 ms target, and the back-to-front draw of that frame on the
// software renderer (reported).

#include "qorsdl/src/view3d/tests/view3d_fixture.h"

#include <benchmark/benchmark.h>

namespace {

using qorsdl::test::ViewWorld;

struct DenseScene {
    ViewWorld w{1280, 720};
    std::vector<qorsdl::MapView::SceneSprite> scene;

    DenseScene() {
        // Walls on every fourth row and column, all 256 x 256 cells.
        for (int x = 0; x < 255; ++x)
            for (int y = 0; y < 255; ++y)
                if (x % 4 == 0 || y % 4 == 0)
                    w.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                              static_cast<std::uint8_t>(x % 4 == 0 && y % 4 == 0 ? 2
                                                        : x % 4 == 0             ? 0
                                                                                 : 1),
                              static_cast<std::uint8_t>((x + y) % 2));
        const char* types[] = {"Barrel", "Crate", "Obelisk", "Painting", "Shelf"};
        for (int i = 0; i < 2000; ++i)
            w.addObject(types[i % 5], 2944 + static_cast<float>((i * 37) % 1400) - 700,
                        2944 + static_cast<float>((i * 91) % 1400) - 700, static_cast<std::uint32_t>(i + 1));
        qorsdl::Sprite* sprite = w.cache.get(qorsdl::test::kBarrelImage);
        for (int i = 0; i < 500; ++i) {
            qorsdl::MapView::SceneSprite s;
            s.image = sprite;
            s.worldX = 2944 + static_cast<float>((i * 53) % 1200) - 600;
            s.worldY = 2944 + static_cast<float>((i * 29) % 1200) - 600;
            s.x = s.worldX;
            s.y = s.worldY;
            s.key = s.worldY;
            scene.push_back(s);
        }
        w.camera = qorsdl::Camera{2944, 2944, 1, 1280, 720};
    }

    qorsdl::View3D::Frame frame() {
        auto f = w.frame();
        f.sceneSprites = scene.data();
        f.sceneCount = scene.size();
        return f;
    }

    void passes(const qorsdl::View3D::Frame& f) {
        w.eyeAt(2944, 2944, 0.4f, -0.2f);
        w.view.buildGroundGrid();
        w.view.buildWalls(f);
        w.view.buildFacades(f);
        w.view.buildThings(f);
    }
};

void View3DGeometryPasses(benchmark::State& state) {
    DenseScene d;
    const auto f = d.frame();
    d.w.eyeAt(2944, 2944, 0.4f, -0.2f);
    d.w.view.buildFloorTexture(f);
    d.passes(f); // the first frame measures walls and pictures
    for (auto _ : state) {
        d.passes(f);
        benchmark::DoNotOptimize(d.w.view.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(d.w.view.vertices.size());
    state.counters["batches"] = static_cast<double>(d.w.view.batches.size());
    state.counters["billboards"] = static_cast<double>(d.w.view.screenSprites.size());
}
BENCHMARK(View3DGeometryPasses)->Unit(benchmark::kMillisecond);

void View3DFallbackDrawSoftware(benchmark::State& state) {
    DenseScene d;
    const auto f = d.frame();
    d.w.eyeAt(2944, 2944, 0.4f, -0.2f);
    d.w.view.buildFloorTexture(f);
    d.passes(f);
    const auto order = d.w.view.order;
    for (auto _ : state) {
        d.w.view.order = order;
        d.w.view.drawBackToFront(d.w.target.renderer);
        SDL_FlushRenderer(d.w.target.renderer);
    }
}
BENCHMARK(View3DFallbackDrawSoftware)->Unit(benchmark::kMillisecond);

} // namespace
