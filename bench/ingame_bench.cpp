// The player's screens: the HUD and the open, full inventory drawn at
// 1920 x 1080 on the software renderer, and the inventory placing 80 new
// items. The HUD's draw must leave nothing allocated behind.
#include "bench/heap_counter.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/ingame/tests/ingame_data.h"

#include "client/world.h"
#include "qor/video/image_bag.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qorsdl::test;

struct Screens {
    qor::things::ThingDb things = fixtureThings();
    qor::things::ModifierDb modifiers{fixtureModifiers()};
    qorsdl::ThingArt art{things};
    qor::testdata::TempFolder folder{"qor-ingame-bench"};
    std::unique_ptr<qor::video::ImageBag> bag;
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<qorsdl::SpriteCache> cache;
    std::unique_ptr<qorsdl::Font> font;
    qor::client::World world{&things};

    Screens() {
        const auto files = qor::testdata::imageBagOf(fixtureImages());
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                     folder.write("video.idx", files.index));
        cache = std::make_unique<qorsdl::SpriteCache>(renderer, *bag);
        font = qorsdl::Font::load(renderer, folder.path());
        world.localId = 7;
        auto& p = world.players[7];
        p.name = "Ada";
        p.playerClass = 1;
        world.drawables[7].id = 7;
        world.health = 70;
        world.maxHealth = 100;
        world.mana = 20;
        world.maxMana = 100;
        world.ctfState = {1, 4};
    }
    ~Screens() {
        cache.reset();
        font.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    // 80 items: stacks of potions and single weapons and armour.
    void fill() {
        static constexpr std::uint16_t kinds[] = {kSword, kBow, kHelm, kShield, kBattleAxe, kRedPotion, kBluePotion};
        for (std::uint16_t id = 1; id <= 80; ++id) {
            auto& item = world.inventory[id];
            item.id = id;
            item.type = kinds[id % 7];
            item.order = id;
            item.modifiers = {0, 1, 255, 255};
            item.durabilityKnown = item.maxDurabilityKnown = true;
            item.durability = id;
            item.maxDurability = 100;
        }
    }
};

void BM_HudDraw1080(benchmark::State& state) {
    Screens s;
    qorsdl::QuickBar hud(s.things, s.art);
    qor::player::SpellSets bar;
    for (auto& set : bar.sets)
        for (auto& slot : set)
            slot.id = 27;
    qorsdl::BookView view;
    view.spellBar = &bar;
    view.trapAvailable = 1;
    int frame = 1;
    hud.draw(s.renderer, s.font.get(), *s.cache, s.world, 7, view, 1920, 1080, frame++);
    const std::size_t before = qor::bench::liveHeapBytes();
    for (auto _ : state)
        hud.draw(s.renderer, s.font.get(), *s.cache, s.world, 7, view, 1920, 1080, frame++);
    state.counters["lasting_bytes"] =
        static_cast<double>(static_cast<std::int64_t>(qor::bench::liveHeapBytes()) - static_cast<std::int64_t>(before));
}
BENCHMARK(BM_HudDraw1080);

void BM_InventoryDrawFull1080(benchmark::State& state) {
    Screens s;
    s.fill();
    qorsdl::Inventory inv(s.things, s.art, s.modifiers, nullptr, *s.cache, s.font.get());
    inv.update(s.world, 1);
    inv.toggle();
    inv.update(s.world, 2);
    inv.update(s.world, 10);
    for (auto _ : state)
        inv.draw(s.renderer, s.world, 7, 900, 200, 1920, 1080);
}
BENCHMARK(BM_InventoryDrawFull1080);

void BM_InventoryPlace80(benchmark::State& state) {
    Screens s;
    s.fill();
    for (auto _ : state) {
        qorsdl::Inventory inv(s.things, s.art, s.modifiers, nullptr, *s.cache, nullptr);
        inv.update(s.world, 1);
        benchmark::DoNotOptimize(inv.grid.slots[0].ids.size());
    }
}
BENCHMARK(BM_InventoryPlace80);

} // namespace
