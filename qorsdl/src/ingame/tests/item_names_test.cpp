// Item display names, placeholders and item tooltips.
#include "qorsdl/src/ingame/item_names.h"
#include "qorsdl/src/ingame/tests/ingame_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using namespace test;

std::array<std::uint8_t, 4> mods(std::uint8_t a, std::uint8_t b = kNone, std::uint8_t c = kNone,
                                 std::uint8_t d = kNone) {
    return {a, b, c, d};
}

TEST(FillPlaceholders, Cases) {
    const std::string one[] = {"A"};
    const std::string two[] = {"%d", "B"};
    EXPECT_EQ(fillPlaceholders("x %d y %d", one, 1), "x A y %d");
    EXPECT_EQ(fillPlaceholders("ends %", one, 1), "ends %");
    EXPECT_EQ(fillPlaceholders("%s and %s", two, 2), "%d and B"); // inserted text is never filled
    EXPECT_EQ(fillPlaceholders("%5.2f|%ls|%%d", two, 2), "%d|B|%%d");
    EXPECT_EQ(fillPlaceholders("%%d", one, 1), "A");
    EXPECT_EQ(formatHundredths(20), "20.00");
}

TEST(PrettyName, KeysAndWeights) {
    const auto table = stringTable(
        {{"thing.db:MeatPrettyName", u"Meat"}, {"thing.db:PlantName", u"Plant"}, {"thing.db:RockPrettyName", u"Rock"}});
    qor::testdata::ThingDbBuilder b;
    b.addType("Meat", {"WEIGHT = 2"});
    b.addType("Rock", {"WEIGHT = 0"});
    b.addType("Empty", {"PRETTYNAME =", "WEIGHT = 3"});
    b.addType("Heavy", {"WEIGHT = 12kg"});
    b.addType("Lettered", {"WEIGHT = kg12"});
    const auto db = b.parsed();
    EXPECT_EQ(prettyName(db.types[0], &table), "Meat");
    EXPECT_EQ(prettyName(db.types[1], &table), "");
    EXPECT_EQ(prettyName(db.types[2], &table), "");
    EXPECT_EQ(prettyName(db.types[3], &table), ""); // thing.db:HeavyPrettyName is not in the table
    EXPECT_EQ(prettyName(db.types[0], nullptr), "");
    const auto heavy = stringTable({{"thing.db:HeavyPrettyName", u"Heavy"}});
    EXPECT_EQ(prettyName(db.types[3], &heavy), "Heavy");
    EXPECT_EQ(prettyName(db.types[4], &heavy), "");
}

TEST(ItemTooltip, WeaponsArmourAndModifierWords) {
    Game game;
    const auto table = stringTable({{"weapon:Sword", u"Sword"},
                                    {"weapon:Orb", u"Orb"},
                                    {"mod:Steel", u"Steel"},
                                    {"mod:Fire", u"Fiery"},
                                    {"mod:FireAfter", u"of Fire"},
                                    {"ToolTip.c:NoArmsInfo", u"%s no %S info"},
                                    {"thing.db:PlantName", u"Plant"}});
    ItemNames names(game.things, game.art, game.modifiers, &table);
    const ItemNames::Request none;
    struct Case {
        std::uint16_t type;
        std::array<std::uint8_t, 4> modifiers;
        std::string text;
    } cases[] = {
        {kSword, mods(kNone), "Sword"},
        {kSword, mods(kSteel), "Steel Sword"},
        {kSword, mods(kSteel, kFire), "Steel Fiery Sword"},
        {kSword, mods(kNone, kNone, kFire), "Sword Fiery"},
        {kSword, mods(kNone, kNone, kNone, kFire), "Sword of Fire"},
        {kSword, mods(kSilent), "Sword"}, // a word missing from the table adds nothing
        {kOblivionOrb, mods(kSteel, kNone, kFire), "Orb"},
        {kMystery, mods(kNone), "%s no Mystery info"},
        {kPlant, mods(kNone), "Plant"},
        {0, mods(kNone), ""},
        {999, mods(kNone), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names.tooltip(1, c.type, c.modifiers, game.world, none), c.text) << c.type;
}

TEST(ItemTooltip, ABookIsAskedForOnceASession) {
    Game game;
    const auto table = stringTable({{"ToolTip.c:BookOf", u"Book of"},
                                    {"SPELL:SPELL_FIREBALL", u"Fireball"},
                                    {"ToolTip.c:LoreScroll", u"Lore"},
                                    {"creature:Bat", u"Bat"}});
    ItemNames names(game.things, game.art, game.modifiers, &table);
    std::vector<std::pair<std::uint16_t, std::uint8_t>> asked;
    const ItemNames::Request ask = [&](std::uint16_t id, std::uint8_t kind) { asked.emplace_back(id, kind); };
    const auto none = mods(kNone);

    // The identify page looks silently first: that must not keep the title away.
    EXPECT_EQ(names.tooltip(40, kSpellBook, none, game.world, {}), "");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(names.tooltip(40, kSpellBook, none, game.world, ask), "");
    EXPECT_EQ(names.tooltip(40, kSpellBook, none, game.world, ask), "");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::pair<std::uint16_t, std::uint8_t>{40, 1}));
    game.world.infoBook[40] = 27;
    EXPECT_EQ(names.tooltip(40, kSpellBook, none, game.world, ask), "Book of Fireball");
    game.world.infoBook[40] = 26; // a spell without a record: no "Book of" alone
    EXPECT_EQ(names.tooltip(40, kSpellBook, none, game.world, ask), "");

    game.world.infoBook[41] = 1;
    EXPECT_EQ(names.tooltip(41, kFieldGuide, none, game.world, ask), "Bat Lore");
    game.world.infoBook[41] = 2; // BlackBear has no creature text
    EXPECT_EQ(names.tooltip(41, kFieldGuide, none, game.world, ask), " Lore");
    game.world.infoBook[41] = 41;
    EXPECT_EQ(names.tooltip(41, kFieldGuide, none, game.world, ask), "");

    // A new session asks again for a book it does not know.
    names.tooltip(42, kSpellBook, none, game.world, ask);
    names.clearRequested();
    names.tooltip(42, kSpellBook, none, game.world, ask);
    EXPECT_EQ(asked.size(), 3u);
}

TEST(ItemNamesText, SectionOnlyWhenTheKeyIsMissing) {
    Game game;
    const auto table = stringTable({{"Key", u"plain"}, {"sec:Key", u"sectioned"}, {"sec:Other", u"other"}});
    ItemNames names(game.things, game.art, game.modifiers, &table);
    EXPECT_EQ(names.text("Key", "sec"), "plain");
    EXPECT_EQ(names.text("Other", "sec"), "other");
    EXPECT_EQ(names.text("Other"), "");
    ItemNames bare(game.things, game.art, game.modifiers, nullptr);
    EXPECT_EQ(bare.text("Key", "sec"), "");
}

} // namespace
} // namespace qorsdl
