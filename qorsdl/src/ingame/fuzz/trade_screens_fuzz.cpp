// The trade and dialog state changed at random between updates, as any host
// could change it, with mouse events, tooltips, the quit key and draws
// between: no crash, and no shop cell over 32 ids.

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

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Bytes {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t u8() {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | (static_cast<std::uint32_t>(u16()) << 16); }
    std::uint16_t small() {
        const std::uint8_t b = u8();
        return b < 200 ? static_cast<std::uint16_t>(b % 24) : u16();
    }
};

struct Fixture {
    qor::things::ThingDb things = qorsdl::test::fixtureThings();
    qor::things::ModifierDb modifiers{qorsdl::test::fixtureModifiers()};
    qorsdl::ThingArt art{things};
    qor::strings::StringTable strings =
        qorsdl::test::stringTable({{"GUIShop.c:NotEnoughGold", u"%s %n %d %u"}, {"GUIShop.c:BuyLabel", u"%s%n"}});
    qor::testdata::TempFolder folder{"qor-trade-fuzz"};
    std::unique_ptr<qor::video::ImageBag> bag;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qorsdl::SpriteCache> cache;

    Fixture() {
        const auto files = qor::testdata::imageBagOf(qorsdl::test::fixtureImages());
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                     folder.write("video.idx", files.index));
        surface = SDL_CreateSurface(800, 600, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        cache = std::make_unique<qorsdl::SpriteCache>(renderer, *bag);
        qor::testdata::writeTradeWindows(folder.path());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void change(qor::client::World& world, Bytes& in) {
    auto& t = world.trade;
    switch (in.u8() % 12) {
        case 0:
            t.mode = in.u8() % 3;
            t.shopId = in.small();
            t.partnerName = "p";
            break;
        case 1:
            if (t.shopItems.size() < qor::client::World::kMaxShopEntries) {
                qor::client::ShopEntry e;
                e.key = in.small();
                e.second = in.small();
                for (auto& b : e.data)
                    b = in.u8();
                e.last = in.u32();
                t.shopItems.push_back(e);
            }
            break;
        case 2:
            if (!t.shopItems.empty())
                t.shopItems.erase(t.shopItems.begin() + in.u8() % t.shopItems.size());
            break;
        case 3: {
            auto& side = in.u8() & 1 ? t.offersA : t.offersB;
            if (side.size() < qor::client::World::kMaxOffersPerSide)
                side.push_back({in.small(), in.small(), in.u32(), 0, in.u32()});
            break;
        }
        case 4:
            t.offersA.clear();
            t.offersB.clear();
            break;
        case 5:
            ++t.notEnoughGoldCount;
            t.notEnoughGold = in.u16();
            break;
        case 6:
            ++t.sellPriceCount;
            t.sellPriceKnown = in.u8() & 1;
            t.sellItem = in.small();
            t.sellPrice = in.u32();
            break;
        case 7:
            ++t.repairCostCount;
            t.repairCostKnown = in.u8() & 1;
            t.repairItem = in.small();
            t.repairCost = in.u32();
            break;
        case 8:
            world.dialog.open = in.u8() & 1;
            world.dialog.kind = in.u8();
            world.dialog.openCount += in.u8() % 2;
            world.dialog.textKey = std::string(in.u8(), 'w') + " word";
            world.dialog.textC = "pic";
            break;
        case 9:
            world.gold = in.u32();
            t.goldValues = {in.u32(), in.u32(), in.u32()};
            t.acceptState = in.u8();
            break;
        case 10: {
            auto& item = world.inventory[in.small()];
            item.type = in.small();
            break;
        }
        default:
            world.inventory.clear();
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    Bytes in{data, size};
    qor::client::World world;
    world.things = &f.things;
    qorsdl::Inventory inventory(f.things, f.art, f.modifiers, &f.strings, *f.cache, nullptr);
    qorsdl::ItemNames names(f.things, f.art, f.modifiers, &f.strings);
    qorsdl::gui::Resources r;
    r.things = &f.things;
    r.sprites = f.cache.get();
    r.strings = &f.strings;
    qorsdl::TradeScreens::Actions actions;
    actions.hasRoom = [](std::uint16_t, int n) { return n < 10; };
    qorsdl::TradeScreens screens(r, f.folder.path(), inventory, names, f.art, actions);
    std::uint64_t now = 1;
    std::uint32_t frame = 0;
    while (in.n > 0) {
        const std::uint8_t op = in.u8();
        const int w = op & 0x80 ? 1600 : 800, h = op & 0x80 ? 1200 : 600;
        switch (op % 8) {
            case 0:
            case 1:
                change(world, in);
                break;
            case 2: {
                SDL_Event e{};
                const std::uint8_t k = in.u8() % 4;
                e.type = k == 0   ? SDL_EVENT_MOUSE_BUTTON_DOWN
                         : k == 1 ? SDL_EVENT_MOUSE_BUTTON_UP
                         : k == 2 ? SDL_EVENT_MOUSE_WHEEL
                                  : SDL_EVENT_MOUSE_MOTION;
                if (k == 2) {
                    e.wheel.y = static_cast<float>(static_cast<std::int8_t>(in.u8()));
                } else if (k == 3) {
                    e.motion.x = in.u16() % 900;
                    e.motion.y = in.u16() % 700;
                } else {
                    e.button.button = static_cast<std::uint8_t>(1 + in.u8() % 3);
                    e.button.x = in.u16() % 900;
                    e.button.y = in.u16() % 700;
                }
                screens.handleEvent(e, world, w, h);
                break;
            }
            case 3:
                screens.tooltip(in.u16() % 900, in.u16() % 700, w, h, world);
                screens.hitTest(w, h, in.u16() % 900, in.u16() % 700);
                screens.cursorKind();
                break;
            case 4:
                screens.cancel();
                break;
            case 5:
                screens.draw(f.renderer, world, w, h);
                break;
            default:
                now += in.u8();
                screens.update(world, now, ++frame, in.u8() & 1, w, h);
                break;
        }
        for (const auto& slot : screens.shopSlots)
            if (slot.ids.size() > qorsdl::TradeScreens::kStackLimit)
                std::abort();
    }
    // The renderer outlives the runs: presenting runs and drops the queued
    // draw commands, which would otherwise grow with every run.
    SDL_RenderPresent(f.renderer);
    return 0;
}
