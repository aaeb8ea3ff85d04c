// The effects on the software renderer at 1920 x 1080: one displayed frame
// (a game-frame advance, the scene sprites, the ground and the bloom passes)
// with 20,000 particles, 10,000 sprite particles and 200 booms; and the
// dispatch of the costliest single messages a host can send; and a frame of
// the spell families (links, orbs, puffs, enchanted creatures, tracks).
#include "qorsdl/src/fx/effects.h"

#include "qor/net/fx_message.h"
#include "testdata/effect_types.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/video/image_bag.h"
#include "qorsdl/src/draw/sprite_cache.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Stage {
    qor::things::ThingDb things = qor::testdata::effectThingDb();
    qorsdl::ThingArt art{things};
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    qor::testdata::TempFolder folder{"qor-fx-bench"};
    std::unique_ptr<qor::video::ImageBag> bag;
    std::unique_ptr<qorsdl::SpriteCache> cache;
    qorsdl::Camera camera{960, 540, 1, 1920, 1080};

    Stage() {
        std::vector<qor::testdata::DrawnImage> images;
        for (int i = 0; i < 16; ++i)
            images.push_back(qor::testdata::drawSolidImage(32, 32, 0x7E00, -16, -16));
        const auto files = qor::testdata::imageBagOf(images);
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                     folder.write("video.idx", files.index));
        cache = std::make_unique<qorsdl::SpriteCache>(renderer, *bag);
    }
    ~Stage() {
        cache.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

void fill(qorsdl::Effects& fx) {
    fx.advance(nullptr, nullptr, 1);
    for (int i = 0; i < 20000; ++i) {
        auto& p = fx.addParticle(i % 1900, (i * 7) % 1060, i % 30, 1 << 30);
        p.dotSize = 1 + i % 3;
        p.glowRadius = 3;
        p.glowAlpha = 160;
        p.glowColour = {255, 128, 32, 255};
        p.vx = (i % 5 - 2) * 0x4000;
        p.sceneSorted = i % 4 == 0;
    }
    const auto* spark = fx.spriteDefinition("BlueSpark");
    for (int i = 0; i < 10000; ++i) {
        auto& s = fx.addSpriteParticle(*spark, (i * 13) % 1900, (i * 17) % 1060, 1);
        s.end = 1u << 30;
        s.direction = static_cast<std::uint8_t>(i);
        s.speed = 8;
        s.spin = 3;
    }
    for (int i = 0; i < 200; ++i) {
        fx.addBoom("LoopBoom", static_cast<float>((i * 97) % 1900), static_cast<float>((i * 53) % 1060), 0, 1);
        fx.booms().back().endFrame = 1u << 30;
    }
}

void BM_EffectsFrame(benchmark::State& state) {
    Stage stage;
    qorsdl::Effects fx(stage.things, stage.art);
    fill(fx);
    double time = 2;
    std::vector<qorsdl::MapView::SceneSprite> scene;
    for (auto _ : state) {
        scene.clear();
        fx.advance(nullptr, stage.cache.get(), time);
        time += 1;
        fx.sceneSprites(*stage.cache, scene);
        fx.beginFrame(nullptr, true, true);
        for (auto& s : scene)
            if (s.draw)
                s.draw(stage.renderer, stage.camera);
        fx.draw(stage.renderer, stage.camera, nullptr, true, true, false);
        fx.draw(stage.renderer, stage.camera, nullptr, true, false, true);
        SDL_FlushRenderer(stage.renderer);
        benchmark::DoNotOptimize(scene.data());
    }
    state.counters["particles"] = static_cast<double>(fx.particles().size());
    state.counters["sparks"] = static_cast<double>(fx.spriteParticles().size());
    state.counters["booms"] = static_cast<double>(fx.booms().size());
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMillisecond);

// The same frame's work without drawing: the game-frame step and the scene sprites.
void BM_EffectsAdvance(benchmark::State& state) {
    Stage stage;
    qorsdl::Effects fx(stage.things, stage.art);
    fill(fx);
    double time = 2;
    std::vector<qorsdl::MapView::SceneSprite> scene;
    for (auto _ : state) {
        scene.clear();
        fx.advance(nullptr, stage.cache.get(), time);
        time += 1;
        fx.sceneSprites(*stage.cache, scene);
        fx.beginFrame(nullptr, true, true);
        benchmark::DoNotOptimize(scene.data());
    }
}
BENCHMARK(BM_EffectsAdvance)->Unit(benchmark::kMillisecond);

// The families' frame: 50 links (one lasting energy bolt of the greatest
// strength), 200 orbs, 200 puffs, 100 enchanted creatures and 300 tracked
// missiles, both passes, with every creature's marks drawn.
void BM_FamiliesFrame(benchmark::State& state) {
    Stage stage;
    qorsdl::Effects fx(stage.things, stage.art);
    qorsdl::AnchorTable drawables;
    auto typeOf = [&](const char* name) {
        return static_cast<std::uint16_t>(stage.things.find(name) - stage.things.types.data() + 1);
    };
    const char* missiles[] = {"SmallFireball", "Missile", "MagicOrb", "Arrow", "TestPixie", "Fist"};
    for (std::uint32_t i = 0; i < 300; ++i) {
        qorsdl::Anchor& a = drawables[1000 + i];
        a.x = static_cast<float>((i * 37) % 1900);
        a.y = static_cast<float>((i * 53) % 1060);
        a.type = typeOf(missiles[i % 6]);
        a.visibleWhenInvisible = 1;
    }
    for (std::uint32_t i = 0; i < 100; ++i) {
        qorsdl::Anchor& a = drawables[2000 + i];
        a.x = static_cast<float>((i * 71) % 1900);
        a.y = static_cast<float>((i * 29) % 1060);
        a.type = typeOf("Bear");
        a.enchantments = 0x3C7E633Cu;
        a.facing = static_cast<std::uint8_t>(i % 9);
        a.visibleWhenInvisible = 1;
    }
    fx.advance(&drawables, nullptr, 1);
    qor::net::FxDurationSpell bolt;
    bolt.kind = 4;
    bolt.value2 = 128; // strength 254
    bolt.object1 = 2000;
    bolt.object2 = 2001;
    fx.push({1, qor::net::FxMessage{bolt}});
    fx.advance(&drawables, nullptr, 2);
    for (int i = 0; i < 49; ++i)
        fx.addLink(i % 4, (i * 41) % 1900, (i * 23) % 1060, (i * 67) % 1900, (i * 31) % 1060, 1u << 30);
    for (int i = 0; i < 200; ++i)
        fx.addOrb("HealOrb", (i * 13) % 1900, (i * 17) % 1060, 960, 540, 1);
    for (int i = 0; i < 13; ++i)
        fx.addSmokeBurst((i * 151) % 1900, (i * 83) % 1060, 2);
    for (auto& p : fx.puffs())
        p.endFrame = 1u << 30;
    double time = 3;
    std::vector<qorsdl::MapView::SceneSprite> scene;
    for (auto _ : state) {
        scene.clear();
        for (auto& o : fx.orbs())
            o.x = o.prevX, o.y = o.prevY; // keep them flying
        fx.advance(&drawables, stage.cache.get(), time);
        time += 1;
        for (const auto& [id, a] : drawables) {
            fx.enchantSprites(a, id, 0, *stage.cache, scene);
            fx.enchantSprites(a, id, 1, *stage.cache, scene);
            fx.markSeen(id);
        }
        fx.sceneSprites(*stage.cache, scene);
        fx.beginFrame(nullptr, true, true);
        for (auto& s : scene)
            if (s.draw)
                s.draw(stage.renderer, stage.camera);
        fx.draw(stage.renderer, stage.camera, nullptr, true, true, false);
        fx.draw(stage.renderer, stage.camera, nullptr, true, false, true);
        SDL_FlushRenderer(stage.renderer);
        benchmark::DoNotOptimize(scene.data());
    }
    state.counters["links"] = static_cast<double>(fx.links().size());
    state.counters["orbs"] = static_cast<double>(fx.orbs().size());
    state.counters["puffs"] = static_cast<double>(fx.puffs().size());
    state.counters["tracks"] = static_cast<double>(fx.tracks().size());
    state.counters["marks"] = static_cast<double>(scene.size());
}
BENCHMARK(BM_FamiliesFrame)->Unit(benchmark::kMillisecond);

// One message at a time into fresh Effects: the death ray across the whole
// map (capped sprite particles), the largest particle burst, and a spark
// explosion whose mod scale asks for the most sparks.
void BM_WorstDispatch(benchmark::State& state) {
    Stage stage;
    qorsdl::AnchorTable drawables;
    drawables[1].x = 500;
    drawables[1].y = 500;
    qor::net::FxMessage message;
    switch (state.range(0)) {
        case 0: {
            qor::net::FxDeathRay m;
            m.x2 = 65535;
            m.y2 = 65535;
            message = m;
            break;
        }
        case 1: {
            qor::net::FxParticleFx m;
            m.value1 = 1;
            m.value2 = 65535;
            m.object = 1;
            message = m;
            break;
        }
        default: {
            qor::net::FxSparkExplosion m;
            m.size = 255;
            message = m;
        }
    }
    for (auto _ : state) {
        qorsdl::Effects fx(stage.things, stage.art);
        fx.setExplosionScale([](float, float, std::optional<int>) { return std::optional<float>(1e9f); });
        fx.advance(&drawables, nullptr, 1);
        fx.dispatch({1, message}, 1);
        benchmark::DoNotOptimize(fx.spriteParticles().size());
    }
}
BENCHMARK(BM_WorstDispatch)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
