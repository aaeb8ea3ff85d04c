// The statistics, journal and identify pages, the paper doll's rectangles
// and layers, and the charge meter.
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/inventory_tables.h"
#include "qorsdl/src/ingame/item_names.h"
#include "qorsdl/src/ingame/tests/ingame_fixture.h"

#include <gtest/gtest.h>

#include <bit>

namespace qorsdl {
namespace {

using namespace test;

TEST(InventoryPages, TitledName) {
    Game game;
    game.player(0);
    game.world.level = 3;
    Inventory plain(game.things, game.art, game.modifiers, nullptr, *game.sprites, nullptr);
    EXPECT_EQ(plain.titledName(game.world, 7), "Ada the Warrior");
    EXPECT_EQ(plain.titledName(game.world, 8), "");
    const auto table =
        stringTable({{"experience:Conjurer3", u"Beastmaster"}, {"GuiInv.c:ElaborateNameFormat", u"%s, %ls, %S"}});
    Inventory named(game.things, game.art, game.modifiers, &table, *game.sprites, nullptr);
    game.world.players[7].playerClass = 7; // counts as a Conjurer
    EXPECT_EQ(named.titledName(game.world, 7), "Ada, Beastmaster, Beastmaster");
}

TEST(InventoryPages, StatisticsAndJournalDraw) {
    Game game;
    game.player(0);
    const auto table = stringTable(
        {{"GuiInv.c:MinMaxFormat", u"%d/%d"}, {"Journal:A", u"one"}, {"Journal:B", u"two"}, {"Journal:C", u"three"}});
    Inventory inv(game.things, game.art, game.modifiers, &table, *game.sprites, game.font.get());
    game.world.armourValue = std::bit_cast<std::uint32_t>(0.25f);
    EXPECT_EQ(armourFigure(1000.0f * 0.25f), 251);
    EXPECT_EQ(armourFigure(1000.0f * 0.15f), 151);
    EXPECT_EQ(armourFigure(0.2f), 1);
    inv.drawStatsPage(game.target.renderer, game.world, 7, 0, 0, 1);
    EXPECT_EQ(game.target.pixel(100, 100)[3], 255); // the black page
    // Without game data every limit is 1: a strength of 1 fills the 90-unit bar.
    EXPECT_EQ(inv.classMaxima(game.world, 0).health, 1.0f);
    game.world.journal = {{"A", 1}, {"B", 2}, {"C", 16}};
    inv.drawJournalPage(game.target.renderer, game.world, 254, 13, 1);
    EXPECT_EQ(inv.journalHeight, 60);
    game.world.journal.clear();
    inv.drawJournalPage(game.target.renderer, game.world, 254, 13, 1);
    EXPECT_EQ(inv.journalHeight, 0);
}

TEST(InventoryPages, IdentifyLines) {
    Game game;
    game.player(0);
    const auto table = stringTable({{"guiinv.c:WeaponDamageLabel", u"Damage %s"},
                                    {"guiinv.c:BaseDamageLabel", u"Base %s"},
                                    {"guiinv.c:StrengthDamageLabel", u"Strength %s"},
                                    {"guiinv.c:FireDamageLabel", u"Fire %s"},
                                    {"guiinv.c:ArmorValueLabel", u"Armour %d"},
                                    {"guiinv.c:ArmorValueLabelNA", u"Armour n/a"},
                                    {"guiinv.c:WeaponDamageLabelNA", u"Damage n/a"},
                                    {"GuiInv.c:IdentifyDurabilityNoDamage", u"NoDamage"},
                                    {"GuiInv.c:IdentifyDurabilitySlight", u"Slight"},
                                    {"GuiInv.c:IdentifyDurabilityModerate", u"Moderate"},
                                    {"GuiInv.c:IdentifyDurabilitySevere", u"Severe"},
                                    {"GuiInv.c:IdentifyDurabilityIndestructable", u"Indestructable"},
                                    {"GuiInv.c:IdentifyWeight", u"Weight %d"},
                                    {"GuiInv.c:IdentifySpecialAttributes", u"Special"},
                                    {"mod:FireId", u"Burns"}});
    Inventory inv(game.things, game.art, game.modifiers, &table, *game.sprites, game.font.get());
    auto& sword = game.give(1, kSword);
    inv.identifyId = 1;
    inv.identifyChosen = true;
    game.world.strength = 40;
    EXPECT_EQ(inv.identifyLines(game.world),
              (std::vector<std::string>{"Indestructable", "", "Weight 10", "", "Damage 20.00", "  Base 10.00",
                                        "  Strength 10.00", "", ""})); // the description's key has no text
    game.world.strength = 10;
    sword.modifiers[2] = kFire;
    const auto weak = inv.identifyLines(game.world);
    EXPECT_EQ(weak[4], "Damage 13.00");
    EXPECT_EQ(weak[6], "  Strength 0.00");
    EXPECT_EQ(weak[7], "  Fire 3.00");
    EXPECT_EQ(weak[9], "Special");
    EXPECT_EQ(weak[10], "  Burns");

    const struct {
        std::uint16_t current, max;
        bool known;
        const char* text;
    } durability[] = {{100, 100, true, "NoDamage"},   {50, 100, true, "Slight"},  {49, 100, true, "Moderate"},
                      {25, 100, true, "Moderate"},    {24, 100, true, "Severe"},  {0, 100, true, "Severe"},
                      {5, 0, true, "Indestructable"}, {120, 100, true, "Slight"}, {0, 0, false, "Indestructable"}};
    for (const auto& d : durability) {
        sword.durability = d.current;
        sword.maxDurability = d.max;
        sword.durabilityKnown = sword.maxDurabilityKnown = d.known;
        EXPECT_EQ(inv.identifyLines(game.world)[0], d.text) << d.current << "/" << d.max;
    }

    auto& helm = game.give(2, kHelm);
    inv.identifyId = 2;
    EXPECT_EQ(inv.identifyLines(game.world)[4], "Armour 151"); // 0.15 x 1000 + 0.5
    helm.type = kShield;
    EXPECT_EQ(inv.identifyLines(game.world)[4], "Armour n/a");
    game.give(3, kBow);
    inv.identifyId = 3;
    EXPECT_EQ(inv.identifyLines(game.world)[4], "Damage n/a");
    inv.identifyChosen = false;
    EXPECT_TRUE(inv.identifyLines(game.world).empty());
}

TEST(PaperDoll, RectanglesAnswerTheWornItem) {
    Game game;
    Inventory inv(game.things, game.art, game.modifiers, nullptr, *game.sprites, nullptr);
    game.give(5, kHelm).equipped = true;
    game.give(6, kSword).equipped = true;
    game.give(7, kShield).equipped = true;
    game.give(8, kBow).equipped = true;
    game.give(9, kCrossBow).equipped = true;
    auto at = [&](float dx, float dy) { return inv.dollSlotAt(game.world, 11 + dx, 15 + dy); };
    EXPECT_EQ(at(80, 35), 5);  // the quiver's rectangle without a quiver: the helmet
    EXPECT_EQ(at(70, 35), 6);  // and the weapon hand below it
    EXPECT_EQ(at(140, 60), 7); // off-hand arm: the lower id of shield and bow
    EXPECT_EQ(at(180, 150), 7);
    EXPECT_FALSE(at(100, 70)); // torso: nothing worn
    EXPECT_FALSE(at(250, 10));
    EXPECT_EQ(Inventory::dollSlotOf(0x1000000, 0x8), 7); // a crossbow in the weapon hand
    EXPECT_EQ(Inventory::dollSlotOf(0x1000000, 0x4), 8); // a bow in the off-hand
    EXPECT_EQ(Inventory::dollSlotOf(0x1000000, 0x2), 0);
    EXPECT_EQ(Inventory::dollSlotOf(0x2000000, 0x44), 2);
    EXPECT_EQ(Inventory::dollSlotOf(0x1000, 0), 7);
    EXPECT_EQ(Inventory::dollSlotOf(0x10, 0), -1);
}

TEST(PaperDoll, LayersInOrder) {
    Game game;
    qor::testdata::ThingDbBuilder b;
    // Each layer a different solid colour: the last drawn shows.
    auto image = [](int i) { return qor::testdata::imageNumber(i); };
    b.addNamedImage("MaleBase", image(0));
    b.addNamedImage("MaleMedievalCloak", image(1));
    b.addNamedImage("MaleMedievalCloakTop", image(2));
    b.addNamedImage("MaleRoundShield", image(3));
    b.addNamedImage("FemaleHammer", image(1));
    auto files = qor::testdata::imageBagOf(
        {qor::testdata::drawSolidImage(40, 40, 0x7C00), qor::testdata::drawSolidImage(40, 40, 0x03E0),
         qor::testdata::drawSolidImage(30, 30, 0x001F), qor::testdata::drawSolidImage(20, 20, 0x7FE0)});
    const auto idx = game.folder.write("doll.idx", files.index);
    const auto bag = game.folder.write("doll.bag", files.bag);
    qor::video::ImageBag dollBag(bag, idx);
    SpriteCache cache(game.target.renderer, dollBag);
    const auto db = b.parsed();
    Inventory inv(db, game.art, game.modifiers, nullptr, cache, nullptr);
    auto& p = game.player(0);
    p.look = {1, 2, 3, 9, 9, 9};
    p.armourBits = 0x2 | 0x1000000; // cloak and round shield
    game.target.clear();
    inv.drawDoll(game.target.renderer, game.world, 7, 0, 0, 1);
    EXPECT_EQ(game.target.pixel(35, 35)[0], 0); // green cloak over the red body
    EXPECT_EQ(game.target.pixel(35, 35)[1], 255);
    EXPECT_EQ(game.target.pixel(25, 25)[2], 255); // the cloak top over it
    EXPECT_EQ(game.target.pixel(5, 5)[0], 255);   // the shield drawn last
    EXPECT_EQ(game.target.pixel(5, 5)[1], 255);
    EXPECT_EQ(game.target.pixel(5, 5)[2], 0);
}

TEST(ChargeMeter, SevenOfTwenty) {
    const auto rows = chargeMeterRows(20, 7);
    // Groups of two from the bottom, one row apart, two groups of three where
    // the remainder passes one; the seven lowest groups bright.
    EXPECT_EQ(rows[60], 1);
    EXPECT_EQ(rows[59], 1);
    EXPECT_EQ(rows[58], -1);
    EXPECT_EQ(rows[55], -1);
    int bright = 0, dim = 0, gaps = 0;
    for (const int r : rows)
        (r == 1 ? bright : r == 0 ? dim : gaps) += 1;
    EXPECT_EQ(bright, 14);
    EXPECT_EQ(bright + dim, 42); // 20 groups of 2, two of them 3
    EXPECT_EQ(gaps, 19);
    const auto full = chargeMeterRows(61, 61);
    EXPECT_EQ(std::count(full.begin(), full.end(), 1), 61);
    const auto unknown = chargeMeterRows(0, 4);
    EXPECT_EQ(std::count(unknown.begin(), unknown.end(), 2), 61);
}

} // namespace
} // namespace qorsdl
