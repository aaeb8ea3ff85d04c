// A client world filled at random, as any host could fill it, through the
// inventory, the HUD, the item names and the creature panel: no crash, and
// the grid stays packed with at most 32 ids a slot and no id twice.

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/ingame/creature_panel.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/item_names.h"
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/ingame/tests/ingame_data.h"

#include "client/world.h"
#include "qor/video/image_bag.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>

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
    // Small numbers most of the time, so that ids and types meet.
    std::uint16_t small() {
        const std::uint8_t b = u8();
        return b < 200 ? static_cast<std::uint16_t>(b % 24) : u16();
    }
};

struct Fixture {
    qor::things::ThingDb things = qorsdl::test::fixtureThings();
    qor::things::ModifierDb modifiers{qorsdl::test::fixtureModifiers()};
    qorsdl::ThingArt art{things};
    qor::strings::StringTable strings = qorsdl::test::stringTable({{"ToolTip.c:NoArmsInfo", u"%S %s %d %n"},
                                                                   {"GuiInv.c:ElaborateNameFormat", u"%s %ls %S %n %d"},
                                                                   {"GuiInv.c:MinMaxFormat", u"%d/%d %s"},
                                                                   {"ToolTip.c:BookOf", u"Book %s"},
                                                                   {"Journal:A", u"%n%n%s"}});
    qor::testdata::TempFolder folder{"qor-ingame-fuzz"};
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
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void fillWorld(qor::client::World& world, Bytes& in) {
    world.localId = in.small();
    const int items = in.u8() % 96;
    for (int i = 0; i < items; ++i) {
        auto& item = world.inventory[in.small()];
        item.type = in.small();
        for (auto& m : item.modifiers)
            m = in.u8();
        item.equipped = in.u8() & 1;
        item.durability = in.u16();
        item.maxDurability = in.u16();
        item.durabilityKnown = item.maxDurabilityKnown = in.u8() & 1;
        item.charges = in.u8();
        item.maxCharges = in.u8();
        item.chargesKnown = item.maxChargesKnown = in.u8() & 1;
        item.order = in.u8();
    }
    const int books = in.u8() % 8;
    for (int i = 0; i < books; ++i)
        world.infoBook[in.small()] = in.u8();
    const int entries = in.u8() % 8;
    for (int i = 0; i < entries; ++i)
        world.journal.push_back({in.u8() & 1 ? "A" : "B", in.u16()});
    auto& p = world.players[in.u8() & 1 ? world.localId : in.small()];
    p.playerClass = in.u8();
    p.status = in.u32();
    p.team = in.u32();
    p.dead = in.u8() & 1;
    p.female = in.u8() & 1;
    p.armourBits = in.u32();
    p.weaponBits = in.u32();
    world.drawables[world.localId].enchantments = in.u32();
    world.drawables[world.localId].animState = in.u8();
    for (auto& c : world.creatures)
        c = {in.small(),
             in.small(),
             in.u8(),
             static_cast<std::int32_t>(in.u32()),
             static_cast<std::int32_t>(in.u32()),
             (in.u8() & 1) != 0};
    for (auto& g : world.creatureGrid)
        g = static_cast<std::int32_t>(in.u32());
    world.creatureCommand = in.u8();
    world.monitored[in.small()] = {in.u16(), in.u16(), in.u8()};
    for (auto& r : world.abilityReady)
        r = in.u8();
    for (auto& u : world.abilityUnavailableSince)
        u = in.u32();
    world.activeAbilities = in.u8();
    for (auto& b : world.allowedSpells)
        b = in.u8();
    world.ctfState = {in.u8(), in.u8()};
    for (auto& f : world.flagState)
        f = in.u8();
    world.health = in.u16();
    world.maxHealth = in.u16();
    world.mana = in.u16();
    world.maxMana = in.u16();
    world.level = in.u8();
    world.strength = in.u16();
    world.armourValue = in.u32();
    world.gameFlags = in.u32();
    world.itemEnchantment = in.u8();
    world.secondaryWeapon = in.small();
    world.sharedKey = in.u8() & 1;
}

void checkGrid(const qorsdl::ItemGrid& grid) {
    std::set<std::uint16_t> seen;
    bool hole = false;
    for (int p = 0; p < 80; ++p) {
        const auto& s = grid.slots[static_cast<std::size_t>(qorsdl::ItemGrid::slotIndex(p % 4, p / 4))];
        if (s.ids.size() > 32 || (hole && !s.ids.empty()))
            std::abort();
        hole = hole || s.ids.empty();
        for (const auto id : s.ids)
            if (!seen.insert(id).second)
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    Bytes in{data, size};
    qor::client::World world(&f.things);
    fillWorld(world, in);

    qorsdl::ItemNames names(f.things, f.art, f.modifiers, &f.strings);
    qorsdl::Inventory inv(f.things, f.art, f.modifiers, &f.strings, *f.cache, nullptr);
    inv.names = &names;
    inv.update(world, 1);
    checkGrid(inv.grid);
    // A second look after the host changed some of it.
    for (auto it = world.inventory.begin(); it != world.inventory.end();) {
        if (in.u8() & 1)
            it = world.inventory.erase(it);
        else
            (it++)->second.order ^= in.u8();
    }
    inv.update(world, 2 + in.u8());
    checkGrid(inv.grid);

    const int w = 640 + in.u8() * 8, h = 480 + in.u8() * 4;
    for (const auto& [id, item] : world.inventory)
        names.tooltip(id, item.type, item.modifiers, world, [](std::uint16_t, std::uint8_t) {});
    inv.titledName(world, world.localId);
    inv.identifyId = in.small();
    inv.identifyChosen = true;
    inv.identifyLines(world);
    inv.mode = 2;
    inv.offset = 0;
    inv.journalPage = in.u8() & 1;
    inv.draw(f.renderer, world, world.localId, in.u8() * 3.0f, in.u8() * 2.0f, w, h);
    for (int i = 0; i < 4; ++i) {
        const float x = in.u8() * 3.0f, y = in.u8() * 2.0f;
        inv.tooltipAt(w, h, world, x, y);
        inv.mouseDown(w, h, world, in.u16(), x, y);
        inv.mouseUp(x + in.u8(), y, w, h, world, in.u16(), [](float, float) { return SDL_Point{1, 2}; }, {});
        checkGrid(inv.grid);
    }

    qor::player::SpellSets bar;
    for (auto& set : bar.sets)
        for (auto& slot : set)
            slot = {static_cast<std::int32_t>(in.u32() & 0x1FFFF), (in.u8() & 1) != 0};
    for (auto& set : bar.trapSets)
        for (auto& slot : set)
            slot = {in.u8(), (in.u8() & 1) != 0};
    bar.currentSet = in.u8();
    bar.currentTrapSet = in.u8();
    qorsdl::BookView view;
    view.spellBar = &bar;
    view.allSets = in.u8() % 3;
    view.trapAvailable = in.u8() & 1;
    view.trayOpen = in.u8() & 1;
    view.casterWarrior = in.u8() & 1;
    view.potions = &inv.potions;
    qorsdl::QuickBar hud(f.things, f.art);
    hud.strings = &f.strings;
    hud.draw(f.renderer, nullptr, *f.cache, world, world.localId, view, w, h, in.u8());
    for (int i = 0; i < 4; ++i) {
        const float x = in.u8() * 4.0f, y = in.u8() * 3.0f;
        hud.hitTest(world, world.localId, view, w, h, x, y);
        hud.tooltip(world, world.localId, view, w, x, y, h);
    }

    qorsdl::CreaturePanel panel(f.things, &f.strings, *f.cache, nullptr);
    for (std::uint32_t t = 1; t < 12; ++t)
        panel.update(world, t, w, h, 0, 0);
    for (int i = 0; i < 4; ++i) {
        const float x = in.u8() * 4.0f, y = in.u8() * 3.0f;
        panel.tooltip(w, h, world, x, y);
        panel.highlighted(w, h, world, x, y);
        panel.mouseUp(
            w, h, world, [](std::uint16_t, std::uint8_t) {}, x, y);
    }
    panel.draw(f.renderer, world, w, h, 0, 0);
    // The renderer outlives the runs: presenting runs and drops the queued
    // draw commands, which would otherwise grow with every run.
    SDL_RenderPresent(f.renderer);
    return 0;
}
