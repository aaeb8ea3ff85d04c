// The HUD's scale, hit codes, tooltips and drawing, probed in pixels.
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/tests/ingame_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using namespace test;

TEST(HudSpace, Scale) {
    const struct {
        int w, h;
        float s, W, H;
    } cases[] = {{800, 600, 1, 800, 600},
                 {1600, 1200, 2, 800, 600},
                 {1920, 1080, 1.8f, 1920 / 1.8f, 600},
                 {640, 480, 1, 640, 480}};
    for (const auto& c : cases) {
        const HudLayout l = hudLayout(c.w, c.h);
        EXPECT_FLOAT_EQ(l.scale, c.s) << c.w;
        EXPECT_FLOAT_EQ(l.width, c.W) << c.w;
        EXPECT_FLOAT_EQ(l.height, c.H) << c.w;
    }
}

class Hud : public ::testing::Test {
protected:
    Hud() : bar(game.things, game.art) {
        spells.sets[2][0].id = 27;
        spells.sets[0][0].id = 24;
        spells.currentSet = 2;
        view.spellBar = &spells;
        game.me();
    }
    std::optional<HudHit> hit(float x, float y) const { return bar.hitTest(game.world, 7, view, 800, 600, x, y); }

    Game game;
    QuickBar bar;
    qor::player::SpellSets spells;
    BookView view;
};

TEST_F(Hud, CasterAndWarriorCodes) {
    game.player(1);
    view.trapAvailable = 1;
    view.trayOpen = 1;
    const struct {
        float x, y;
        std::optional<HudHit> hit;
    } caster[] = {
        {326, 575, HudHit{0, 0, 2}},  {325, 552, HudHit{1, 0, 2}},  {275, 560, HudHit{2, 0, 0}},
        {275, 590, HudHit{3, 0, 0}},  {290, 575, HudHit{4, 0, 0}},  {430, 520, HudHit{5, 1, 0}},
        {370, 510, HudHit{6, 0, 0}},  {370, 530, HudHit{7, 0, 0}},  {505, 550, HudHit{8, 0, 0}},
        {360, 500, HudHit{14, 0, 0}}, {250, 575, HudHit{12, 0, 0}}, {750, 500, HudHit{10, 0, 0}},
        {775, 500, HudHit{10, 0, 0}}, {750, 580, HudHit{11, 0, 0}}, {780, 580, HudHit{11, 1, 0}},
        {720, 580, HudHit{11, 2, 0}}, {768, 500, HudHit{14, 0, 0}}, {100, 100, std::nullopt},
    };
    for (const auto& c : caster)
        EXPECT_EQ(hit(c.x, c.y), c.hit) << c.x << "," << c.y;
    game.player(0); // a Warrior never gets codes 1 to 9 nor the mana potion
    for (const auto& c : caster) {
        const auto h = hit(c.x, c.y);
        if (h) {
            EXPECT_FALSE(h->code >= 1 && h->code <= 9) << c.x << "," << c.y;
            EXPECT_FALSE(h->code == 11 && h->sub == 1);
        }
    }
    view.casterWarrior = 1; // a mode's caster bar for Warriors
    EXPECT_EQ(hit(325, 552), (HudHit{1, 0, 2}));
}

TEST_F(Hud, AllSetsRows) {
    game.player(1);
    view.allSets = 1;
    EXPECT_EQ(hit(326, 575), (HudHit{0, 0, 2}));
    EXPECT_EQ(hit(326, 455), std::nullopt); // the current set's own upper row is not there
    EXPECT_EQ(hit(326, 335), (HudHit{0, 0, 0}));
    EXPECT_EQ(hit(300, 340), (HudHit{14, 0, 0}));
    EXPECT_EQ(bar.slotAt(view, 800, 600, 326, 335), (std::pair{0, 0}));
    view.allSets = 0;
    EXPECT_EQ(hit(326, 335), std::nullopt);
    EXPECT_EQ(spellSlotPosition(800, 600, 0, 0, true, 2).top, 318);
}

TEST_F(Hud, TwentyTeamsStopAtSixteenFlags) {
    game.world.ctfState = {1, 20};
    EXPECT_EQ(hit(630, 290), (HudHit{13, 0, 0}));
    EXPECT_EQ(hit(670, 570), (HudHit{13, 15, 0}));
    game.world.ctfState = {1, 2}; // two teams stand in one column
    EXPECT_EQ(hit(670, 522), (HudHit{13, 0, 0}));
    EXPECT_EQ(hit(670, 562), (HudHit{13, 1, 0}));
    game.world.ctfState = {0, 2};
    EXPECT_EQ(hit(670, 522), std::nullopt);
}

TEST_F(Hud, SpellRules) {
    EXPECT_TRUE(spellAllowed(game.world, 500));
    game.world.allowedSpells[3] = 0x08; // spell 27 only
    EXPECT_TRUE(spellAllowed(game.world, 27));
    EXPECT_FALSE(spellAllowed(game.world, 24));
    EXPECT_FALSE(spellAllowed(game.world, 160));
    EXPECT_EQ(spellManaCost(game.things, 75), 15);
    EXPECT_EQ(spellManaCost(game.things, 89), 85);
    EXPECT_EQ(spellManaCost(game.things, 27), 30);
    EXPECT_EQ(spellManaCost(game.things, 5), 0);
    EXPECT_EQ(bar.trapCost(24), 20); // no game data: the spell's own cost
    EXPECT_FALSE(iconImage(game.things, 0x10002, false, false));
    EXPECT_TRUE(iconImage(game.things, 0x10001, false, false));
    EXPECT_TRUE(iconImage(game.things, 1, true, false));
}

TEST_F(Hud, Tooltips) {
    const auto table = stringTable({{"guimeter.c:ToolTipMana", u"Mana"},
                                    {"guimeter.c:ToolTipHealth", u"Health"},
                                    {"guimeter.c:HealthSlotTT", u"sectioned"},
                                    {"HealthSlotTT", u"plain"},
                                    {"SPELL:SPELL_FIREBALL", u"Fireball"},
                                    {"ability:Warcry", u"Warcry"},
                                    {"gui_ctf.c:YourFlagCarriedTT", u"yours"},
                                    {"gui_ctf.c:FlagHomeTT", u"home"}});
    bar.strings = &table;
    game.player(1);
    auto tip = [&](float x, float y) { return bar.tooltip(game.world, 7, view, 800, x, y, 600); };
    EXPECT_EQ(tip(769, 500), "Mana");
    EXPECT_EQ(tip(760, 500), "Health");
    EXPECT_EQ(tip(768, 500), "");
    EXPECT_EQ(tip(750, 580), "sectioned");
    EXPECT_EQ(tip(326, 575), "Fireball");
    spells.sets[2][0].id = 0x10001;
    EXPECT_EQ(tip(326, 575), "Warcry");
    spells.sets[2][0].id = 0x10009; // beyond the ability records
    EXPECT_EQ(tip(326, 575), "");
    game.world.ctfState = {1, 2};
    game.world.players[7].team = 2;
    game.world.flagState[1] = 1;
    EXPECT_EQ(tip(670, 562), "yours");
    EXPECT_EQ(tip(670, 522), "home");
}

TEST_F(Hud, PixelsOfTubesPotionsAndDimmedSlots) {
    game.player(1);
    game.world.health = 50;
    game.world.maxHealth = 100;
    game.world.mana = 15;
    game.world.maxMana = 100;
    QuickPotions potions;
    potions.slotType = {kRedPotion, kBluePotion, kCurePoison};
    potions.slotCount = {3, 0, 0};
    view.potions = &potions;
    game.target.clear();
    bar.draw(game.target.renderer, game.font.get(), *game.sprites, game.world, 7, view, 800, 600, 1);
    // Health tube at 50 of 100: 62 units filled, the surface line at its top.
    const auto line = game.target.pixel(755, 433 + 125 - 62);
    EXPECT_EQ(line[0], 255);
    EXPECT_EQ(line[3], 255);
    const auto filled = game.target.pixel(755, 540);
    EXPECT_NEAR(filled[0], 128, 2);
    EXPECT_EQ(game.target.pixel(755, 450)[0], 0);
    // The fireball costs 30 of 15 mana: the top 15 units of its slot dimmed.
    EXPECT_NEAR(game.target.pixel(315, 560)[0], 127, 2);
    EXPECT_EQ(game.target.pixel(315, 580)[0], 255);
    // The health potion's picture and its count.
    const auto potion = game.target.pixel(757, 580);
    EXPECT_EQ(potion[1], 255);
    bool counted = false;
    for (int y = 566; y < 580; ++y)
        for (int x = 740; x < 750; ++x) {
            const auto p = game.target.pixel(x, y);
            counted = counted || (p[0] > 200 && p[1] > 200 && p[2] > 200);
        }
    EXPECT_TRUE(counted);
    // Drawn again on a later frame the tube's bubbles rise: still no allocation of state.
    bar.draw(game.target.renderer, game.font.get(), *game.sprites, game.world, 7, view, 800, 600, 2);
    EXPECT_EQ(bar.lastMaxHealth, 100);
    EXPECT_EQ(bar.flashCounter, 2);
}

TEST(InventoryDraw, ChargeCrescentOfAQuiver) {
    Game game;
    Inventory inv(game.things, game.art, game.modifiers, nullptr, *game.sprites, nullptr);
    auto& quiver = game.give(1, kQuiver);
    quiver.equipped = true;
    quiver.chargesKnown = quiver.maxChargesKnown = true;
    quiver.charges = 7;
    quiver.maxCharges = 20;
    game.target.clear();
    inv.draw(game.target.renderer, game.world, 7, 0, 0, 800, 600);
    const float base = 600 - 127;
    const int bottom = static_cast<int>(base + 40 + 67);
    const auto lit = game.target.pixel(84, bottom); // row 60: the first charge, bright
    EXPECT_NEAR(lit[0], 128, 2);
    EXPECT_NEAR(lit[2], 128, 2);
    EXPECT_EQ(game.target.pixel(86, bottom - 2)[3], 0); // row 58 is a gap
    const int top = static_cast<int>(base + 40 + 7);
    EXPECT_NEAR(game.target.pixel(84, top)[0], 25, 2); // row 0: a dim charge
}

} // namespace
} // namespace qorsdl
