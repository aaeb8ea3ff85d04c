// The trade screens: a full 60-slot shop followed and drawn at 1920 x 1080
// on the software renderer, and the chat log taking 10,000 lines.
#include "qorsdl/src/chatlog/session_chat.h"
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/item_names.h"
#include "qorsdl/src/ingame/tests/ingame_data.h"
#include "qorsdl/src/ingame/trade_screens.h"
#include "testdata/gui/trade_windows.h"

#include "client/world.h"
#include "qor/video/image_bag.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qorsdl::test;

struct ShopRig {
    qor::things::ThingDb things = fixtureThings();
    qor::things::ModifierDb modifiers{fixtureModifiers()};
    qorsdl::ThingArt art{things};
    qor::testdata::TempFolder folder{"qor-trade-bench"};
    std::unique_ptr<qor::video::ImageBag> bag;
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<qorsdl::SpriteCache> cache;
    std::unique_ptr<qorsdl::Font> font;
    std::unique_ptr<qorsdl::Inventory> inventory;
    std::unique_ptr<qorsdl::ItemNames> names;
    std::unique_ptr<qorsdl::TradeScreens> screens;
    qor::client::World world;

    ShopRig() {
        const auto files = qor::testdata::imageBagOf(fixtureImages());
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                     folder.write("video.idx", files.index));
        cache = std::make_unique<qorsdl::SpriteCache>(renderer, *bag);
        font = qorsdl::Font::load(renderer, folder.path());
        qor::testdata::writeTradeWindows(folder.path());
        inventory = std::make_unique<qorsdl::Inventory>(things, art, modifiers, nullptr, *cache, font.get());
        names = std::make_unique<qorsdl::ItemNames>(things, art, modifiers, nullptr);
        qorsdl::gui::Resources r;
        r.things = &things;
        r.sprites = cache.get();
        r.font = font.get();
        screens = std::make_unique<qorsdl::TradeScreens>(r, folder.path(), *inventory, *names, art,
                                                         qorsdl::TradeScreens::Actions{});
        world.things = &things;
        world.gold = 500;
        world.trade.mode = 1;
        for (std::uint16_t i = 0; i < 60; ++i) {
            qor::client::ShopEntry e;
            e.key = static_cast<std::uint16_t>(1000 + i);
            e.second = i % 2 ? kSword : kHelm;
            e.data[0] = static_cast<std::uint8_t>(i * 10);
            e.last = 0xFFFFFFFF;
            world.trade.shopItems.push_back(e);
        }
        screens->update(world, 1, 1, false, 1920, 1080);
        screens->setMode(qorsdl::TradeScreens::kShopBuy);
    }
    ~ShopRig() {
        screens.reset();
        cache.reset();
        font.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

void BM_FullShopUpdateAndDraw(benchmark::State& state) {
    ShopRig rig;
    std::uint32_t frame = 2;
    for (auto _ : state) {
        rig.screens->update(rig.world, frame, frame, false, 1920, 1080);
        rig.screens->draw(rig.renderer, rig.world, 1920, 1080);
        ++frame;
    }
}
BENCHMARK(BM_FullShopUpdateAndDraw)->Unit(benchmark::kMicrosecond);

void BM_ChatLogPush10000(benchmark::State& state) {
    for (auto _ : state) {
        qorsdl::SessionChat chat;
        for (int i = 0; i < 10000; ++i) {
            qorsdl::ChatLine line;
            line.name = "Ada";
            line.text = "a line of chat of ordinary length";
            chat.push(std::move(line));
        }
        benchmark::DoNotOptimize(chat.lines.size());
    }
}
BENCHMARK(BM_ChatLogPush10000)->Unit(benchmark::kMicrosecond);

} // namespace
