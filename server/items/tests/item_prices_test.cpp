#include "server/tests/player_rules_fixture.h"

#include "server/items/item_prices.h"

#include "qor/audio/sound_names.h"
#include "qor/tables/modifier_db.h"

#include <limits>

namespace qor::server {
namespace {

using namespace object_class;

constexpr std::uint32_t quiver = 0x2;
constexpr std::uint32_t spellBook = 0x1;
constexpr std::uint32_t fieldGuide = 0x2;
constexpr std::uint32_t flareStaff = 0x10000;

// Modifier ids follow the records' order: 0 Sharp (worth 50), 1 Gilded (worth 25).
constexpr const char* modifierText =
    "ENCHANTMENT\n"
    "Sharp\nWORTH = 50;\nEND\n"
    "Gilded\nWORTH = 25;\nEND\n"
    "END\n";

qor::things::ThingDb makePricedThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Shopkeeper", "MONSTER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Sword", "WEAPON", {"WORTH = 200"});
    b.addTypeOfClass("Quiver", "WEAPON", {"WORTH = 100"});
    b.addTypeOfClass("Staff", "WAND", {"WORTH = 300"});
    b.addTypeOfClass("Book", "INFO_BOOK", {"WORTH = 40"});
    b.addTypeOfClass("Ogre", "MONSTER", {"WORTH = 70"});
    b.addTypeOfClass("Ruby", "TREASURE", {"WORTH = 90"});
    b.addTypeOfClass("GoldKey", "KEY", {"WORTH = 90"});
    b.addTypeOfClass("Glyph", "OBSTACLE", {"WORTH = 90"});
    b.addTypeOfClass("Twice", "TREASURE", {"WORTH = 10", "WORTH = 12abc"});
    b.addTypeOfClass("Huge", "TREASURE", {"WORTH = 99999999999"});
    b.addTypeOfClass("Letters", "TREASURE", {"WORTH = abc"});
    b.addType("Plain");
    b.addSpell(27).price = 1000; // a spell book's worth comes from its spell
    return b.parsed();
}

class ItemPricesTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makePricedThings();
    test::PlayerRecording seams;
    Simulation sim{things, test::testOptions(1, &seams)};
    qor::things::ModifierDb mods{modifierText};
    qor::things::GameData data{
        "DefaultAmmoAmount = 10;\nRepairCoefficient = 0.5;\nQuestSellMultiplier = 0.5;\n"
        "QuestSpellWorthMultiplier = 65.636;\nQuestModifierWorthMultiplier = 2;\n"
        "QuestGuideWorthMultiplier = 3;\nDefaultAmmoAmountQuest = 20;\n"};
    World& w() { return *sim.world; }
    void SetUp() override {
        w().thingDb = &things;
        w().gameData = &data;
    }
    ServerObject& make(std::string_view type) { return *w().createObject(things, type, 0, 0); }
    void quest() { w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Quest; }
};

TEST(TypeWorth, ReadsTheLastWorthLineAsLeadingDigits) {
    const auto things = makePricedThings();
    struct Case {
        std::string_view type;
        std::uint32_t worth;
    };
    for (const Case& c : {Case{"Sword", 200}, Case{"Twice", 12}, Case{"Letters", 0}, Case{"Plain", 0},
                          Case{"Missing", 0}, Case{"Huge", std::numeric_limits<std::uint32_t>::max()}})
        EXPECT_EQ(typeWorth(&things, c.type), c.worth) << c.type;
    EXPECT_EQ(typeWorth(nullptr, "Sword"), 0u);
}

TEST_F(ItemPricesTest, HalfBrokenSwordInAShop) {
    ServerObject& sword = make("Sword");
    sword.health = 50;
    sword.maxHealth = 100;
    const PriceMultipliers shop;
    EXPECT_EQ(w().price(&mods, price_mode::Buy, &shop, sword), 100);
    EXPECT_EQ(w().price(&mods, price_mode::Sell, &shop, sword), 33);
    EXPECT_EQ(w().price(&mods, price_mode::Repair, &shop, sword), 50); // 0.5 x (200 - 100)
    // Without a shop no multipliers at all.
    EXPECT_EQ(w().price(&mods, price_mode::Sell, nullptr, sword), 100);
    // Whole again, a repair still costs 1.
    sword.health = 100;
    EXPECT_EQ(w().price(&mods, price_mode::Repair, &shop, sword), 1);
    // Without a repair coefficient every repair costs 1.
    sword.health = 10;
    qor::things::GameData none{"DefaultAmmoAmount = 10;\n"};
    w().gameData = &none;
    EXPECT_EQ(w().price(&mods, price_mode::Repair, &shop, sword), 1);
}

TEST_F(ItemPricesTest, WorthlessAndUnknownItemsCostOne) {
    ServerObject& plain = make("Plain");
    const PriceMultipliers shop;
    for (std::int32_t mode : {price_mode::Sell, price_mode::Buy, price_mode::Repair}) {
        EXPECT_EQ(w().price(&mods, mode, &shop, plain), 1) << mode;
        EXPECT_EQ(w().price(nullptr, mode, nullptr, plain), 1) << mode;
    }
    // An unknown modifier adds nothing.
    ServerObject& sword = make("Sword");
    sword.modifiers = {200, 255, 255, 255};
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, sword), 200);
}

TEST_F(ItemPricesTest, ModifiersShopMultipleAndHugeWorth) {
    ServerObject& sword = make("Sword");
    sword.modifiers = {0, 1, 255, 0};
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, sword), 325);
    EXPECT_EQ(w().price(nullptr, price_mode::Buy, nullptr, sword), 200);
    const PriceMultipliers dear{2.0f, 0.5f};
    EXPECT_EQ(w().price(&mods, price_mode::Buy, &dear, sword), 650);
    EXPECT_EQ(w().price(&mods, price_mode::Sell, &dear, sword), 162);
    // Modifiers count only on weapons, armour, staffs and flags.
    ServerObject& ruby = make("Ruby");
    ruby.modifiers = {0, 0, 0, 0};
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, ruby), 90);
    // A worth beyond the result's range is held at its top.
    ServerObject& huge = make("Huge");
    const PriceMultipliers lavish{1e9f, 0.5f};
    EXPECT_EQ(w().price(&mods, price_mode::Buy, &lavish, huge), std::numeric_limits<std::int32_t>::max());
}

TEST_F(ItemPricesTest, AmmunitionScalesWithItsCount) {
    ServerObject& q = make("Quiver");
    q.subclasses = quiver;
    q.maxCharges = 40;
    struct Case {
        std::uint8_t charges;
        std::int32_t buy;
        std::int32_t repair;
    };
    // Default amount 10, worth 100; a repair restores the full worth.
    for (const Case& c : {Case{20, 200, 1}, Case{5, 50, 25}, Case{10, 100, 1}, Case{0, 1, 49}}) {
        q.charges = c.charges;
        EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, q), c.buy) << int(c.charges);
        EXPECT_EQ(w().price(&mods, price_mode::Repair, nullptr, q), c.repair) << int(c.charges);
    }
    // Endless ammunition, or none ever held, is not scaled.
    q.charges = 5;
    q.endlessCharges = 1;
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, q), 100);
    q.endlessCharges = 0;
    q.maxCharges = 0;
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, q), 100);
    // In a quest game the quest's default amount counts.
    q.maxCharges = 40;
    q.charges = 40;
    quest();
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, q), 200);
}

TEST_F(ItemPricesTest, AmmunitionWithoutADefaultAmountKeepsItsWorth) {
    ServerObject& q = make("Quiver");
    q.subclasses = quiver;
    q.maxCharges = 40;
    q.charges = 7;
    for (const char* text :
         {"", "DefaultAmmoAmount = 0;\n", "DefaultAmmoAmount = -5;\n", "DefaultAmmoAmount = 0.5;\n"}) {
        qor::things::GameData table{text};
        w().gameData = &table;
        EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, q), 100) << text;
        EXPECT_EQ(w().price(&mods, price_mode::Repair, nullptr, q), 1) << text;
    }
}

TEST_F(ItemPricesTest, ChargedStaffScalesWithItsCharges) {
    ServerObject& staff = make("Staff");
    staff.subclasses = flareStaff;
    staff.maxCharges = 30;
    staff.charges = 10;
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, staff), 100);
    EXPECT_EQ(w().price(&mods, price_mode::Repair, nullptr, staff), 100); // 0.5 x (300 - 100)
    staff.subclasses = 0;                                                 // not a charged staff
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, staff), 300);
}

TEST_F(ItemPricesTest, GemsSellForTheirWorth) {
    ServerObject& ruby = make("Ruby");
    ServerObject& key = make("GoldKey");
    const PriceMultipliers shop;
    EXPECT_EQ(w().price(&mods, price_mode::Sell, &shop, ruby), 90);
    EXPECT_EQ(w().price(&mods, price_mode::Sell, &shop, key), 29);
    quest();
    EXPECT_EQ(w().price(&mods, price_mode::Sell, &shop, ruby), 90);
    EXPECT_EQ(w().price(&mods, price_mode::Sell, &shop, key), 45); // QuestSellMultiplier, not the fraction
    EXPECT_TRUE(isGem(ruby));
    EXPECT_FALSE(isGem(key));
}

TEST_F(ItemPricesTest, QuestRespawnOutfitSellsForOne) {
    ServerObject& sword = make("Sword");
    sword.itemFlags = 1;
    EXPECT_EQ(w().price(&mods, price_mode::Sell, nullptr, sword), 200);
    quest();
    EXPECT_EQ(w().price(&mods, price_mode::Sell, nullptr, sword), 1);
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, sword), 200);
    // Modifier worth is multiplied in quest games.
    sword.modifiers = {0, 255, 255, 255};
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, sword), 300);
}

TEST_F(ItemPricesTest, SpellBookWorth) {
    ServerObject& book = make("Book");
    book.subclasses = spellBook;
    struct Case {
        std::uint8_t spell;
        std::int32_t worth;
    };
    for (const Case& c : {Case{27, 1000}, Case{0, 1}, Case{137, 1}, Case{28, 1}}) {
        book.rewardId = c.spell;
        EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, book), c.worth) << int(c.spell);
    }
    // In a quest game 1000 x 65.636 is past 16 bits: held at the top, not wrapped.
    book.rewardId = 27;
    quest();
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, book), 65535);
    qor::things::GameData small{"QuestSpellWorthMultiplier = 2;\n"};
    w().gameData = &small;
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, book), 2000);
}

TEST_F(ItemPricesTest, FieldGuideWorthIsItsCreatures) {
    ServerObject& guide = make("Book");
    guide.subclasses = fieldGuide;
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, guide), 40);
    HandlerAtom ogre{.name = "Ogre"};
    HandlerAtom nobody{.name = "Nobody"};
    guide.guideCreature = &ogre;
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, guide), 70);
    guide.guideCreature = &nobody;
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, guide), 40);
    guide.guideCreature = &ogre;
    quest();
    EXPECT_EQ(w().price(&mods, price_mode::Buy, nullptr, guide), 210);
}

TEST_F(ItemPricesTest, ShopMultipliersComeFromTheShopkeeper) {
    ServerObject& keeper = make("Shopkeeper");
    ServerObject& hero = make("Hero");
    resetPlayerRecord(w(), hero, 1, w().flags, 1);
    keeper.shopData = Owned<ShopData>(std::make_unique<ShopData>());
    keeper.shopData->sellMultiple = 3.0f;
    keeper.shopData->buyFraction = 0.25f;
    struct Case {
        const ServerObject* a;
        const ServerObject* b;
        float sellMultiple;
    };
    for (const Case& c : {Case{&keeper, &hero, 3.0f}, Case{&hero, &keeper, 3.0f}, Case{&hero, nullptr, 1.0f},
                          Case{nullptr, &keeper, 1.0f}, Case{&hero, &hero, 1.0f}}) {
        const PriceMultipliers m = shopMultipliers(c.a, c.b);
        EXPECT_EQ(m.sellMultiple, c.sellMultiple);
        EXPECT_EQ(m.buyFraction, c.sellMultiple == 3.0f ? 0.25f : 0.33333f);
    }
}

TEST_F(ItemPricesTest, SellingRule) {
    ServerObject& hero = make("Hero");
    resetPlayerRecord(w(), hero, 1, w().flags, 1);
    struct Case {
        std::string_view type;
        bool refused;
    };
    for (const Case& c : {Case{"GoldKey", true}, Case{"Glyph", true}, Case{"Sword", false}, Case{"Ruby", false}}) {
        w().clientMessages.clear();
        w().soundEvents.clear();
        ServerObject& item = make(c.type);
        EXPECT_EQ(w().refuseSale(hero, item), c.refused) << c.type;
        EXPECT_EQ(w().clientMessages.size(), c.refused ? 1u : 0u) << c.type;
        ASSERT_EQ(w().soundEvents.size(), c.refused ? 1u : 0u) << c.type;
        if (c.refused) {
            EXPECT_EQ(w().clientMessages[0].target, hero.id);
            EXPECT_EQ(w().soundEvents[0].sound, *qor::audio::soundId("NoCanDo"));
            EXPECT_EQ(w().soundEvents[0].mode, 2);
            EXPECT_EQ(w().soundEvents[0].value, hero.id);
        }
    }
    ServerObject& key = make("GoldKey");
    EXPECT_TRUE(isQuestItem(key));
    key.typeAtom = nullptr;
    EXPECT_FALSE(isQuestItem(key));
}

} // namespace
} // namespace qor::server
