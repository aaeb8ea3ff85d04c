#include "qorcontent/packs/pack_editor.h"

#include "qorcontent/packs/tests/pack_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace videotools::content;
using pack_test::OpenedGame;
namespace fs = std::filesystem;

TEST(PackTypes, KeyIsStoredTrimmedInTheGamesSpelling) {
    OpenedGame g;
    PackEditor& e = g.editor;
    std::string key = "  health\t";
    EXPECT_EQ(e.checkThingEdit("Barrel", key, std::string("5")), "");
    EXPECT_EQ(key, "HEALTH");
    ASSERT_EQ(e.setThingValue("Barrel", " weight ", " 40 "), "");
    ASSERT_EQ(e.thingEdits.size(), 1u);
    EXPECT_EQ(e.thingEdits[0], (ThingEdit{"Barrel", "WEIGHT", "40"}));
    // A key the game doesn't read stays as typed (the applier warns of it).
    ASSERT_EQ(e.setThingValue("Barrel", "MyKey", "1"), "");
    EXPECT_EQ(e.thingEdits[1].key, "MyKey");
}

TEST(PackTypes, RefusalsInSentences) {
    OpenedGame g;
    PackEditor& e = g.editor;
    ASSERT_EQ(e.addNewType("BigOgre", "Ogre"), "");
    e.dirty = false;
    const std::string keySentence = "A key is one word of plain letters, without blanks or '='.";
    const std::string fixed =
        " of a type thing.bin has never changes: every player's game and the maps read its "
        "objects by it. Only a new type (New type...) chooses its own.";
    struct Case {
        std::string type, key;
        std::optional<std::string> value;
        std::string message;
    };
    const Case cases[] = {
        {"Barrel", "", "1", keySentence},
        {"Barrel", "   ", "1", keySentence},
        {"Barrel", "HEAL TH", "1", keySentence},
        {"Barrel", "A=B", "1", keySentence},
        {"Barrel", "DRAW", "x", "DRAW (the animation data) isn't changed by a pack."},
        {"BigOgre", "draw", std::nullopt, "DRAW (the animation data) isn't changed by a pack."},
        {"Barrel", "class", "MONSTER", "CLASS" + fixed},
        {"Barrel", "Xfer", std::nullopt, "XFER" + fixed},
        {"Barrel", "SPEED", std::nullopt, "Barrel has no SPEED to remove."},
        {"Ogre", "MENUICON", std::nullopt, "Only types with a MENUICON are kept in saves: it can't be taken away."},
        {"Barrel", "MENUICON", "8", "Only types with a MENUICON are kept in saves: one can't be added."},
        {"Barrel", "HEALTH", "ten", "HEALTH: A whole number from 0 to 65535 (the game reads only the digits)."},
        {"Barrel", "HEALTH", "5 #x", "HEALTH: A value can't hold \" #\" (a patch comment starts there)."},
        {"Barrel", "EXTENT", "a=b", "EXTENT: A value can't hold '=' (the game ends it there)."},
    };
    for (const Case& c : cases) {
        const std::string answer = c.value ? e.setThingValue(c.type, c.key, *c.value) : e.removeThingKey(c.type, c.key);
        EXPECT_EQ(answer, c.message) << c.type << "." << c.key;
    }
    EXPECT_TRUE(e.thingEdits.empty());
    EXPECT_FALSE(e.dirty);
}

TEST(PackTypes, NewTypesChooseTheirFixedKeysAndMenuIcons) {
    OpenedGame g;
    PackEditor& e = g.editor;
    ASSERT_EQ(e.addNewType("BigOgre", "Ogre"), "");
    ASSERT_EQ(e.addNewType("Crate", "Barrel"), "");
    EXPECT_EQ(e.setThingValue("BigOgre", "CLASS", "MONSTER+IMMOBILE"), "");
    EXPECT_EQ(e.removeThingKey("BigOgre", "MENUICON"), "");
    EXPECT_EQ(e.setThingValue("Crate", "MENUICON", "12"), "");
    // Removing what a type doesn't have: allowed where the type isn't known
    // (the applier then reports the type).
    EXPECT_EQ(e.removeThingKey("Nobody", "SPEED"), "");
    e.removeThingEdit(e.thingEdits.size() - 1);
    const qor::things::ThingDb* db = e.workingContent();
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(e.thingPatchMessages.empty()) << e.thingPatchMessages.front();
    EXPECT_EQ(db->find("BigOgre")->field("CLASS"), "MONSTER+IMMOBILE");
    EXPECT_FALSE(db->find("BigOgre")->menuIcon);
    ASSERT_TRUE(db->find("Crate")->menuIcon);
    EXPECT_EQ(db->find("Crate")->menuIcon->index, 12);
}

TEST(PackTypes, StockValueOrASecondSettingLeavesOneEdit) {
    OpenedGame g;
    PackEditor& e = g.editor;
    ASSERT_EQ(e.setThingValue("Barrel", "HEALTH", "25"), "");
    ASSERT_EQ(e.setThingValue("Barrel", "health", "26"), "");
    ASSERT_EQ(e.thingEdits.size(), 1u);
    EXPECT_EQ(e.thingEdits[0].value, "26");
    ASSERT_EQ(e.removeThingKey("Barrel", "Health"), "");
    ASSERT_EQ(e.thingEdits.size(), 1u);
    EXPECT_FALSE(e.thingEdits[0].value);
    e.dirty = false;
    ASSERT_EQ(e.setThingValue("Barrel", "HEALTH", "20"), "");
    EXPECT_TRUE(e.thingEdits.empty());
    EXPECT_TRUE(e.dirty);
    // The menu icon compares by its number as patch text.
    ASSERT_EQ(e.setThingValue("Ogre", "MENUICON", "7"), "");
    EXPECT_TRUE(e.thingEdits.empty());
    // A new type always records its values, even those of its model.
    ASSERT_EQ(e.addNewType("BigOgre", "Ogre"), "");
    ASSERT_EQ(e.setThingValue("BigOgre", "HEALTH", "50"), "");
    EXPECT_EQ(e.thingEdits.size(), 1u);
}

TEST(PackTypes, NewTypeNamesAndModels) {
    OpenedGame g;
    PackEditor& e = g.editor;
    struct Case {
        std::string name, like, message;
    };
    const Case cases[] = {
        {"", "Ogre", "A new type's name is 1 to 63 characters."},
        {std::string(64, 'A'), "Ogre", "A new type's name is 1 to 63 characters."},
        {"9Lives", "Ogre", "A new type's name is letters, digits and '_', starting with a letter."},
        {"Big-Ogre", "Ogre", "A new type's name is letters, digits and '_', starting with a letter."},
        {"like", "Ogre", "NEW, LIKE and END are the patch's own words."},
        {"BARREL", "Ogre", "There's a type called BARREL already (names are compared without case)."},
        {"BigOgre", "ogre", "There's no type ogre to make it like."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e.addNewType(c.name, c.like), c.message) << c.name;
    EXPECT_TRUE(e.newTypes.empty());
    EXPECT_FALSE(e.dirty);
    ASSERT_EQ(e.addNewType("  BigOgre ", " Ogre "), "");
    EXPECT_EQ(e.newTypes[0], (NewType{"BigOgre", "Ogre"}));
    EXPECT_EQ(e.addNewType("bigogre", "Ogre"),
              "There's a type called bigogre already (names are compared without case).");
    ASSERT_EQ(e.addNewType("HugeOgre", "BigOgre"), "");
    EXPECT_NE(e.workingContent()->find("HugeOgre"), nullptr);
    // A new type the applier refused is still the pack's: its name is taken.
    e.thingEdits.push_back({"HugeOgre", "HEALTH", "not a number"});
    e.thingsStale = true;
    EXPECT_EQ(e.workingContent()->find("HugeOgre"), nullptr);
    EXPECT_EQ(e.addNewType("HUGEOGRE", "Ogre"),
              "There's a type called HUGEOGRE already (names are compared without case).");
}

TEST(PackTypes, AtMost32766Types) {
    qor::testdata::TempFolder game;
    pack_test::writePackGame(game);
    qor::testdata::ThingDbBuilder b = pack_test::packThings();
    // Lines long enough that the reader's memory budget takes them all.
    while (b.db.types.size() < 32765)
        b.addType("T" + std::to_string(b.db.types.size()), {"DESCRIPTION = " + std::string(100, 'd')});
    game.write("thing.bin", b.fileBytes());
    PackEditor e;
    e.openGame(game.path());
    ASSERT_TRUE(e.stockThings) << e.gameMessages.front();
    ASSERT_EQ(e.stockThings->types.size(), 32765u);
    EXPECT_EQ(e.addNewType("OneMore", "Ogre"), "");
    EXPECT_EQ(e.workingContent()->types.size(), 32766u);
    EXPECT_EQ(e.addNewType("TwoMore", "Ogre"), "thing.bin can't have more than 32766 types.");
    EXPECT_EQ(e.newTypes.size(), 1u);
}

TEST(PackTypes, WithoutThingBinKeysAndValuesAreStillChecked) {
    qor::testdata::TempFolder game;
    pack_test::writePackGame(game);
    fs::remove(game / "thing.bin");
    PackEditor e;
    e.openGame(game.path());
    EXPECT_EQ(e.addNewType("BigOgre", "Ogre"), "thing.bin didn't load.");
    EXPECT_EQ(e.setThingValue("Barrel", "HEAL TH", "5"), "A key is one word of plain letters, without blanks or '='.");
    EXPECT_EQ(e.setThingValue("Barrel", "HEALTH", "ten"),
              "HEALTH: A whole number from 0 to 65535 (the game reads only the digits).");
    EXPECT_EQ(e.setThingValue("Barrel", "MENUICON", "3"), "");
    EXPECT_EQ(e.removeThingKey("Barrel", "SPEED"), "");
    EXPECT_EQ(e.thingEdits.size(), 2u);
}
