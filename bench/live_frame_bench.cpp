// The live world view's share of a frame on one core: the smoothing at four
// position updates a frame, the scene sprites of 2,000 objects, the feeds of
// lights, occluders, walls and sounds, and the light grid built from the
// frame's 200 lights over a 1920 x 1080 view.
#include "qorsdl/src/lighting/light_grid.h"
#include "qorsdl/src/live/frame_feeds.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/smoothing/interpolator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr double kFrameMs = 1000.0 / 30.0;

class Silent : public qorsdl::ObjectSounds {
public:
    void setListener(float, float, float, float) override {}
    void objectSound(std::uint64_t, std::int32_t, bool, float, float) override { ++played; }
    void finish() override {}
    std::size_t played = 0;
};

void BM_LiveFrame(benchmark::State& state) {
    qorsdl::test::LiveFixture f;
    f.scene.camera = {2000, 2000, 1, 1920, 1080};
    f.scene.typeSounds[qorsdl::test::kBlob] = 7;
    // 200 lamps, and creatures without a light of their own, barrels and
    // pillars that block sight, spread over the view.
    for (int i = 0; i < 2000; ++i) {
        const std::uint16_t type = i < 200    ? qorsdl::test::kLamp
                                   : i < 800  ? qorsdl::test::kBlob
                                   : i < 1400 ? qorsdl::test::kBarrel
                                              : qorsdl::test::kPillar;
        f.add(static_cast<std::uint16_t>(i + 1), type, 2000 - 960 + (i * 97) % 1920, 2000 - 540 + (i * 53) % 1080);
    }
    qorsdl::Interpolator interp;
    interp.interpolateObjects = true;
    f.scene.interpolator = &interp;
    f.scene.smoothObjects = true;
    qorsdl::ClientFrame feed;
    feed.objects = &f.world.drawables;
    feed.inGame = true;
    feed.updatesPerFrame = 4;
    std::uint32_t part = 0;
    double now = 0;
    qorsdl::LightGrid grid;
    const qorsdl::LightView view{2000, 2000, 1, 1920, 1080};
    Silent sounds;
    std::vector<qorsdl::SightOccluder> occluders;
    std::size_t sprites = 0, lights = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            for (auto& [id, d] : f.world.drawables)
                if (d.type == qorsdl::test::kBlob)
                    d.x += 1;
            ++part;
            feed.updateCounter = part;
            feed.serverFrame = 1000 + part / 4;
            feed.frameFraction = (part % 4) / 4.0;
            f.world.currentFrame = feed.serverFrame;
            for (auto& [id, d] : f.world.drawables)
                d.lastUpdateFrame = feed.serverFrame;
            now += kFrameMs / 4;
            interp.update(feed, now);
        }
        qorsdl::syncWallChanges(f.scene);
        std::vector<SDL_FPoint> placeholders;
        std::vector<qorsdl::HealthBar> bars;
        const auto list = qorsdl::liveSprites(f.scene, placeholders, bars);
        qorsdl::updateObjectSounds(f.scene, {}, sounds);
        const auto frameLights = qorsdl::collectLights(f.scene, {});
        grid.build(view, 0x202020, frameLights.data(), frameLights.size(), part / 4);
        occluders.clear();
        qorsdl::collectOccluders(f.scene, occluders);
        sprites = list.size();
        lights = frameLights.size();
        benchmark::DoNotOptimize(grid.lightAt(2000, 2000));
    }
    state.counters["sprites"] = static_cast<double>(sprites);
    state.counters["lights"] = static_cast<double>(lights);
    state.counters["occluders"] = static_cast<double>(occluders.size());
}
BENCHMARK(BM_LiveFrame)->Unit(benchmark::kMicrosecond);

} // namespace
