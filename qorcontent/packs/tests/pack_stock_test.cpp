#include "qorcontent/packs/pack_editor.h"

#include "qorcontent/packs/pack_stock.h"
#include "qorcontent/packs/tests/pack_game.h"

#include "qor/crypto/key_table.h"
#include "qor/crypto/key_table_locator.h"
#include "qor/crypto/tests/installed_key_table.h"
#include "qor/tables/monster_db.h"
#include "testdata/byte_builder.h"
#include "testdata/fixture_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace videotools::content;
using pack_test::OpenedGame;
using qor::testdata::TempFolder;
namespace fs = std::filesystem;

namespace {

// The fixture game folder, written once for the whole run.
const fs::path& fixtureFolder() {
    static TempFolder folder("qor-pack-fixture");
    static const bool written = [] {
        qor::testdata::writeFixtureGame(folder.path());
        return true;
    }();
    (void)written;
    return folder.path();
}

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

TEST(PackStock, FixtureGameOpensWithTheKeysItsExecutableCarries) {
    // The shell installs the key table from the folder before it opens it.
    qor::loadStockKeyTable(fixtureFolder(), {}, [](const std::string&) {});
    PackEditor e;
    e.openGame(fixtureFolder());
    EXPECT_TRUE(e.gameMessages.empty()) << e.gameMessages.front();
    for (std::uint8_t kind = 0; kind < 4; ++kind) {
        EXPECT_TRUE(e.stockTables[kind]) << int(kind);
        EXPECT_NE(e.tableFor(kind), nullptr);
    }
    ASSERT_TRUE(e.stockStrings);
    EXPECT_FALSE(e.stockStrings->labels.empty());
    ASSERT_TRUE(e.stockThings);
    EXPECT_TRUE(e.thingLayout.complete);
    EXPECT_EQ(e.stockThings->types.size(), qor::testdata::fixtureThingDb().types.size());
    EXPECT_EQ(e.gameFolder, fixtureFolder());
}

TEST(PackStock, NetworkHealthOfTheFixtureOgreReadsBackFromTheWorkingTable) {
    qor::testdata::installTestKeyTable();
    PackEditor e;
    e.openGame(fixtureFolder());
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 2, "75"));
    const qor::content::TableText* table = e.tableFor(1);
    ASSERT_NE(table, nullptr);
    const std::vector<std::uint8_t> file = qor::content::encipherTable(*table);
    const TempFolder out;
    const fs::path path = out.write("monster.bin", file);
    const qor::things::MonsterDb solo = qor::things::loadMonsterDb(path, true);
    const qor::things::MonsterDb arena = qor::things::loadMonsterDb(path, false);
    ASSERT_TRUE(solo.find("Ogre") && arena.find("Ogre"));
    EXPECT_EQ(arena.find("Ogre")->health, 75);
    EXPECT_EQ(solo.find("Ogre")->health, 30);
    EXPECT_EQ(arena.find("Wolf")->health, 40);
}

TEST(PackStock, MissingTableIsOneMessageAndTheRestLoads) {
    qor::testdata::installTestKeyTable();
    TempFolder game;
    qor::testdata::writeFixtureGame(game.path());
    fs::remove(game / "monster.bin");
    fs::rename(game / "thing.bin", game / "THING.BIN");
    PackEditor e;
    e.openGame(game.path());
    ASSERT_EQ(e.gameMessages.size(), 1u);
    EXPECT_TRUE(startsWith(e.gameMessages[0], "monster.bin: ")) << e.gameMessages[0];
    EXPECT_FALSE(e.stockTables[1]);
    EXPECT_EQ(e.tableFor(1), nullptr);
    EXPECT_TRUE(e.stockTables[0] && e.stockTables[2] && e.stockTables[3]);
    EXPECT_TRUE(e.stockStrings);
    EXPECT_TRUE(e.stockThings);
}

TEST(PackStock, SecondFolderLeavesNothingOfTheFirst) {
    qor::testdata::installTestKeyTable();
    PackEditor e;
    e.openGame(fixtureFolder());
    ASSERT_TRUE(e.stockTables[1] && e.stockStrings && e.stockThings);
    ASSERT_NE(e.tableFor(1), nullptr);
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 2, "75"));
    e.dirty = false;
    const TempFolder empty;
    e.openGame(empty.path());
    EXPECT_EQ(e.gameMessages.size(), 6u);
    for (std::uint8_t kind = 0; kind < 4; ++kind) {
        EXPECT_FALSE(e.stockTables[kind]);
        EXPECT_EQ(e.tableFor(kind), nullptr);
    }
    EXPECT_FALSE(e.stockStrings);
    EXPECT_FALSE(e.stockThings);
    EXPECT_FALSE(e.thingLayout.complete);
    EXPECT_EQ(e.workingContent(), nullptr);
    EXPECT_EQ(e.workingStringTable(), nullptr);
    EXPECT_EQ(e.gameFolder, empty.path());
    // The pack's own state is the shell's to reset.
    EXPECT_EQ(e.tableEdits.size(), 1u);
    EXPECT_FALSE(e.dirty);
}

TEST(PackStock, BrokenFilesAreMessagesNamingTheFile) {
    TempFolder game;
    pack_test::writePackGame(game);
    game.write("qor.csf", "not a string table at all");
    game.write("soundset.bin", std::vector<std::uint8_t>{});
    // Enciphered garbage: the thing.bin reader refuses it.
    game.write("thing.bin", pack_test::enciphered(qor::kThingKey, "nonsense thing data"));
    PackEditor e;
    e.openGame(game.path());
    ASSERT_EQ(e.gameMessages.size(), 2u) << e.gameMessages[0];
    EXPECT_TRUE(startsWith(e.gameMessages[0], "qor.csf: ")) << e.gameMessages[0];
    EXPECT_TRUE(startsWith(e.gameMessages[1], "thing.bin: ")) << e.gameMessages[1];
    EXPECT_FALSE(e.stockStrings);
    EXPECT_FALSE(e.stockThings);
    EXPECT_EQ(e.workingContent(), nullptr);
    // An empty table is a table with nothing in it.
    EXPECT_TRUE(e.stockTables[2]);
}

TEST(PackStock, OversizedFilesAreRefusedBeforeTheyAreRead) {
    TempFolder game;
    pack_test::writePackGame(game);
    // Sparse files: their sizes say more than the limits, nothing is read.
    for (const auto& [file, size] :
         {std::pair{"gamedata.bin", kMaxPackTableFileBytes + 8}, std::pair{"qor.csf", kMaxPackTableFileBytes + 1},
          std::pair{"thing.bin", kMaxPackThingFileBytes + 8}})
        fs::resize_file(game / file, size);
    PackEditor e;
    e.openGame(game.path());
    const std::vector<std::string> expected = {
        "gamedata.bin: too large (" + std::to_string(kMaxPackTableFileBytes + 8) + " bytes)",
        "qor.csf: too large (" + std::to_string(kMaxPackTableFileBytes + 1) + " bytes)",
        "thing.bin: too large (" + std::to_string(kMaxPackThingFileBytes + 8) + " bytes)",
    };
    EXPECT_EQ(e.gameMessages, expected);
    EXPECT_TRUE(e.stockTables[1]);
}

TEST(PackStock, ThingBinThatDoesNotWriteBackKeepsItsTypes) {
    TempFolder game;
    pack_test::writePackGame(game);
    // The game reads this type, but the writer pads its DRAW record with
    // zeros where the file holds 0x55: it can't be written back as it was.
    qor::testdata::ByteBuilder data;
    data.put("GNHT").str8("Barrel").str8("HEALTH = 20").str8("DRAW").str8("StaticDraw");
    ASSERT_NE(data.b.size() % 8, 0u);
    data.u8(0x55).zeros((8 - data.b.size() % 8) % 8).u64(4).u32(42).u8(0).u32(0);
    data.zeros((8 - data.b.size() % 8) % 8);
    game.write("thing.bin", qor::testdata::encipherFile(qor::kThingKey, data.b));
    PackEditor e;
    e.openGame(game.path());
    ASSERT_TRUE(e.stockThings) << (e.gameMessages.empty() ? "" : e.gameMessages[0]);
    ASSERT_EQ(e.gameMessages.size(), 1u);
    EXPECT_TRUE(startsWith(e.gameMessages[0], "thing.bin: section THNG at 0 doesn't write back")) << e.gameMessages[0];
    EXPECT_FALSE(e.thingLayout.complete);
    EXPECT_EQ(e.setThingValue("Barrel", "HEALTH", "25"), "");
    ASSERT_NE(e.workingContent(), nullptr);
    EXPECT_EQ(e.workingContent()->find("Barrel")->field("HEALTH"), "25");
    EXPECT_EQ(e.addNewType("BigBarrel", "Barrel"), "");
    EXPECT_EQ(e.workingContent()->types.size(), 2u);
}

TEST(PackStock, WithoutAKeyTableEveryFileSaysSo) {
    TempFolder game;
    pack_test::writePackGame(game);
    const std::optional<qor::KeyTable> installed = qor::test::installedKeyTable();
    qor::clearKeyTable();
    PackEditor e;
    e.openGame(game.path());
    if (installed)
        qor::installKeyTable(*installed);
    ASSERT_EQ(e.gameMessages.size(), 5u);
    for (const std::string& message : e.gameMessages)
        EXPECT_NE(message.find("stock key table not found"), std::string::npos) << message;
    // qor.csf is not enciphered.
    EXPECT_TRUE(e.stockStrings);
}

TEST(PackStock, WorkingTableFollowsTheEditsAndComesBackToStock) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::content::TableText* stock = e.tableFor(3);
    ASSERT_NE(stock, nullptr);
    const std::string stockText = stock->text;
    ASSERT_TRUE(e.setTableValue(3, "WEAPON_DEFINITIONS", "Sword", "DAMAGE", 0, "12"));
    e.removeTableKey(3, "ARMOR_DEFINITIONS", "Helm", "ARMOR", 0);
    ASSERT_TRUE(e.setTableValue(3, "", "NoSuchRecord", "DAMAGE", 0, "1"));
    const qor::content::TableText* working = e.tableFor(3);
    ASSERT_NE(working, nullptr);
    EXPECT_NE(working->text.find("DAMAGE = 12;"), std::string::npos) << working->text;
    EXPECT_EQ(working->text.find("ARMOR = 3;"), std::string::npos) << working->text;
    EXPECT_FALSE(e.tableStale[3]);
    // Queries with no change between them rebuild nothing.
    EXPECT_EQ(e.tableFor(3), working);
    EXPECT_EQ(e.tableFor(3)->text, working->text);
    while (!e.tableEdits.empty())
        e.removeTableEdit(0);
    EXPECT_EQ(e.tableFor(3)->text, stockText);
}

TEST(PackStock, KeptTableTextIsAppendedWithItsCommentsBlanked) {
    OpenedGame g;
    PackEditor& e = g.editor;
    e.tableExtraText[1] = "Imp # a new creature\nHEALTH 5\nEND\n";
    e.tableStale[1] = true;
    const qor::content::TableText* working = e.tableFor(1);
    ASSERT_NE(working, nullptr);
    ASSERT_EQ(working->records.size(), 3u);
    EXPECT_EQ(working->records[2].name, "Imp");
    EXPECT_EQ(qor::content::entryValue(working->records[2], "HEALTH", qor::content::TableMode::Solo), "5");
}

TEST(PackStock, TableKindOverThreeIsNoTable) {
    OpenedGame g;
    EXPECT_EQ(g.editor.tableFor(4), nullptr);
    EXPECT_EQ(g.editor.tableFor(255), nullptr);
}

TEST(PackStock, WorkingTableIsItsOwnTextReadAgain) {
    OpenedGame g;
    PackEditor& e = g.editor;
    // Values of other lengths in place, in every record, in both directions
    // through the text, and keys added: each edit moves what follows it.
    ASSERT_TRUE(e.setTableValue(1, "", "Bat", "HEALTH", 0, "1000"));
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "SPEED", 0, "7"));
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 1, "123456"));
    ASSERT_TRUE(e.setTableValue(1, "", "Bat", "SPEED", 0, "99"));
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 2, "5"));
    ASSERT_TRUE(e.setTableValue(1, "", "Bat", "HEALTH", 0, "2"));
    const qor::content::TableText* working = e.tableFor(1);
    ASSERT_NE(working, nullptr);
    const qor::content::TableText again = qor::content::readTableText(qor::content::TableKind::Monster, working->text);
    EXPECT_EQ(working->records, again.records);
    EXPECT_EQ(working->textEnd, again.textEnd);
    EXPECT_EQ(qor::content::entryValue(again.records[1], "HEALTH", qor::content::TableMode::Solo), "2");
    EXPECT_EQ(qor::content::entryValue(again.records[0], "HEALTH", qor::content::TableMode::Arena), "5");
}
