#include "qorcontent/gamefiles/game_files.h"

#include "qorcontent/gamefiles/map_usage.h"
#include "qorcontent/gamefiles/record_index.h"

#include "qor/core/ascii_case.h"

#include "qor/crypto/cipher.h"
#include "qor/crypto/key_table.h"
#include "testdata/fixture_game.h"
#include "testdata/sound_bag_writer.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace videotools::content;
namespace fs = std::filesystem;
using qor::testdata::TempFolder;

namespace {

std::vector<std::uint8_t> text(std::string_view t) {
    return {t.begin(), t.end()};
}

std::vector<std::uint8_t> table(int key, std::string_view t) {
    return qor::testdata::encipherFile(key, text(t), true);
}

// A game folder's executable (carrying the test key table) and the two
// tables that confirm the key table, with thing.bin named as given.
void writeKeyedTables(const TempFolder& folder, const std::string& thingName = "thing.bin") {
    folder.write("GAME.EXE", qor::testdata::executableWithKeyTable(16 * 1024, 4096, qor::testdata::testKeyTable()));
    qor::testdata::ThingDbBuilder db;
    db.addType("Barrel", {"CLASS = OBSTACLE"});
    folder.write(thingName, db.fileBytes());
    folder.write("gamedata.bin", table(qor::kGameDataKey, "BaseHealth = 100\n"));
}

std::vector<std::string> names(const std::vector<fs::path>& paths, const fs::path& base) {
    std::vector<std::string> out;
    for (const fs::path& p : paths)
        out.push_back(p.lexically_relative(base).generic_string());
    return out;
}

TEST(GameFiles, MixedCaseFolderGivesItsListsInOrder) {
    TempFolder game;
    writeKeyedTables(game, "THING.BIN");
    game.write("Maps/Arena1/ARENA1.MAP", "map");
    game.write("Maps/Arena1/arena.rul", "rules");
    game.write("Maps/Both/Both.map", "map");
    game.write("Maps/Both/Both.qxz", "qxz");
    game.write("Maps/OnlyQxz/OnlyQxz.qxz", "qxz");
    game.write("Maps/Stray/Other.map", "map");
    game.write("Maps/Stray/stray.rul", "rules");
    game.write("Zed.rul", "rules");
    game.write("default.pal", "pal");
    game.write("Other.PAL", "pal");
    game.write("Dialog/B.wav.bak", "x");
    game.write("Dialog/A.Wav", "x");
    game.write("Dialog/.wav", "x");
    game.write("WINDOW/Menu.WND", "x");
    game.write("Save/Hero.plr", "x");
    game.write("MOTD.TXT", "hello");
    game.write("big.FNT", "f");
    fs::create_directories(game / "Save" / "folder.plr");

    const GameFiles files = GameFiles::load({game.path(), {}, game / "nomods"});
    ASSERT_EQ(files.status.size(), 7u);
    EXPECT_EQ(files.status[0].path, game / "THING.BIN");
    EXPECT_TRUE(files.status[0].loaded) << files.status[0].error;
    ASSERT_TRUE(files.things);
    EXPECT_EQ(files.things->types.at(0).name, "Barrel");
    EXPECT_TRUE(files.gameData);

    const fs::path& base = game.path();
    EXPECT_EQ(names(files.maps, base),
              (std::vector<std::string>{"Maps/Arena1/ARENA1.MAP", "Maps/Both/Both.map", "Maps/OnlyQxz/OnlyQxz.qxz"}));
    EXPECT_EQ(names(files.ruleFiles, base),
              (std::vector<std::string>{"Zed.rul", "Maps/Arena1/arena.rul", "Maps/Stray/stray.rul"}));
    EXPECT_EQ(names(files.paletteFiles, base), (std::vector<std::string>{"default.pal", "Other.PAL"}));
    EXPECT_EQ(names(files.dialogFiles, base), (std::vector<std::string>{"Dialog/A.Wav"}));
    EXPECT_EQ(names(files.windowFiles, base), (std::vector<std::string>{"WINDOW/Menu.WND"}));
    EXPECT_EQ(names(files.characterFiles, base), (std::vector<std::string>{"Save/Hero.plr"}));
    EXPECT_EQ(names(files.textFiles, base), (std::vector<std::string>{"MOTD.TXT"}));
    EXPECT_EQ(names(files.fontFiles, base), (std::vector<std::string>{"big.FNT"}));
    EXPECT_TRUE(files.mods.empty());
}

TEST(GameFiles, EmptyFolderGivesSevenNotFoundEntries) {
    TempFolder game;
    const GameFiles files = GameFiles::load({game.path(), {}, {}});
    const std::vector<TableType> order = {TableType::Things,   TableType::Modifiers, TableType::GameData,
                                          TableType::Monsters, TableType::SoundSets, TableType::Strings,
                                          TableType::Audio};
    ASSERT_EQ(files.status.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(files.status[i].kind, order[i]);
        EXPECT_FALSE(files.status[i].loaded);
        EXPECT_FALSE(files.status[i].ignored);
        EXPECT_EQ(files.status[i].error, "not found");
        EXPECT_EQ(files.status[i].path.parent_path(), game.path());
    }
    EXPECT_EQ(files.status[6].path.filename(), "Audio.bag");
    EXPECT_EQ(files.audio, nullptr);
    EXPECT_FALSE(files.things || files.modifiers || files.gameData || files.soloMonsters || files.arenaMonsters ||
                 files.soundSets || files.strings);
    for (const auto* list :
         {&files.dialogFiles, &files.windowFiles, &files.maps, &files.ruleFiles, &files.characterFiles, &files.mods,
          &files.textFiles, &files.fontFiles, &files.paletteFiles})
        EXPECT_TRUE(list->empty());
    EXPECT_EQ(files.findStatus(TableType::Images), nullptr);
    EXPECT_EQ(files.findStatus(TableType::Fonts), nullptr);
    ASSERT_NE(files.findStatus(TableType::Audio), nullptr);
    EXPECT_EQ(files.findStatus(TableType::Audio), &files.status[6]);
}

TEST(GameFiles, BrokenFilesLeaveTheirMembersEmptyWithTheReadersText) {
    TempFolder game;
    writeKeyedTables(game);
    game.write("monster.bin", "13 bytes long");
    game.write("Audio.bag", "bag without its index");
    fs::create_directories(game / "qor.csf"); // something is there, but no file

    const GameFiles files = GameFiles::load({game.path(), {}, {}});
    const FileStatus* monsters = files.findStatus(TableType::Monsters);
    ASSERT_NE(monsters, nullptr);
    EXPECT_FALSE(monsters->loaded);
    EXPECT_EQ(monsters->error, "Blowfish: data size is not a multiple of the block size");
    EXPECT_FALSE(files.soloMonsters);
    EXPECT_FALSE(files.arenaMonsters);

    const FileStatus* audio = files.findStatus(TableType::Audio);
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->loaded);
    EXPECT_NE(audio->error.find("Audio.idx"), std::string::npos) << audio->error;
    EXPECT_EQ(files.audio, nullptr);

    const FileStatus* strings = files.findStatus(TableType::Strings);
    EXPECT_FALSE(strings->loaded);
    EXPECT_NE(strings->error, "not found");
    // The good tables load all the same.
    EXPECT_TRUE(files.findStatus(TableType::Things)->loaded);
    EXPECT_TRUE(files.things);
}

TEST(GameFiles, WithoutTheFoldersKeysATableFromElsewhereIsNotUsed) {
    qor::testdata::installTestKeyTable();
    TempFolder game;
    qor::testdata::ThingDbBuilder db;
    db.addType("Barrel");
    game.write("thing.bin", db.fileBytes());

    const GameFiles files = GameFiles::load({game.path(), {}, {}});
    const FileStatus* things = files.findStatus(TableType::Things);
    EXPECT_FALSE(things->loaded);
    EXPECT_EQ(things->error.rfind("stock key table not found", 0), 0u) << things->error;
    EXPECT_FALSE(files.things);
    EXPECT_EQ(files.findStatus(TableType::Modifiers)->error, "not found");
    qor::testdata::installTestKeyTable();
}

TEST(GameFiles, CharactersComeFromTheSetFolderAlone) {
    TempFolder game, elsewhere;
    game.write("Save/Home.plr", "x");
    elsewhere.write("Away.PLR", "x");
    elsewhere.write("b.plr", "x");
    EXPECT_EQ(names(GameFiles::load({game.path(), {}, {}}).characterFiles, game.path()),
              (std::vector<std::string>{"Save/Home.plr"}));
    EXPECT_EQ(names(GameFiles::load({game.path(), elsewhere.path(), {}}).characterFiles, elsewhere.path()),
              (std::vector<std::string>{"Away.PLR", "b.plr"}));
}

TEST(GameFiles, ModsAreTheSubfoldersOfTheModsFolder) {
    TempFolder game, mods;
    mods.write("beta/mode.json", "{}");
    mods.write("Alpha/mode.json", "{}");
    mods.write("loose.txt", "x");
    EXPECT_EQ(names(GameFiles::load({game.path(), {}, mods.path()}).mods, mods.path()),
              (std::vector<std::string>{"Alpha", "beta"}));
}

TEST(GameFiles, ListsSortByNameIgnoringCasePrefixFirst) {
    TempFolder folder;
    for (const char* name : {"b.wav", "A.wav", "ab.WAV", "a.wav.bak", "_.wav", "B1.wav"})
        folder.write(name, "x");
    EXPECT_EQ(names(listFiles(folder.path(), ".wav"), folder.path()),
              (std::vector<std::string>{"_.wav", "A.wav", "ab.WAV", "b.wav", "B1.wav"}));
    EXPECT_TRUE(listFiles(folder / "missing", ".wav").empty());
    EXPECT_TRUE(listFolders(folder / "missing").empty());
}

TEST(GameFiles, KindNamesAndPatterns) {
    EXPECT_EQ(tableTypeName(TableType::Modifiers), "Weapons & armour");
    EXPECT_EQ(tableFilePattern(TableType::Texts), "mapcycle.txt, motd.txt");
    EXPECT_EQ(tableTypeName(TableType::Palettes), "Palette");
    EXPECT_EQ(tableFilePattern(TableType::Palettes), "default.pal");
    for (std::uint32_t k = 0; k < kTableTypeCount; ++k) {
        EXPECT_NE(tableTypeName(static_cast<TableType>(k)), "?") << k;
        EXPECT_NE(tableFilePattern(static_cast<TableType>(k)), "?") << k;
    }
    EXPECT_EQ(tableTypeName(static_cast<TableType>(17)), "?");
    EXPECT_EQ(tableFilePattern(static_cast<TableType>(17)), "?");
}

TEST(GameFiles, DefaultIsEmpty) {
    const GameFiles files;
    EXPECT_TRUE(files.status.empty());
    EXPECT_EQ(files.findStatus(TableType::Things), nullptr);
    EXPECT_FALSE(files.things);
    EXPECT_EQ(files.audio, nullptr);
}

// The fixture game folder opens whole; its maps are scanned, plain and
// compressed alike; its types are found by search and by name.
class FixtureGameFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder("qor-gamefiles");
        qor::testdata::writeFixtureGame(folder_->path());
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static TempFolder* folder_;
};
TempFolder* FixtureGameFiles::folder_ = nullptr;

TEST_F(FixtureGameFiles, LoadsEveryTableAndItsMaps) {
    const GameFiles files = GameFiles::load({folder_->path(), {}, *folder_ / "mods"});
    ASSERT_EQ(files.status.size(), 7u);
    for (const FileStatus& s : files.status)
        EXPECT_TRUE(s.loaded) << tableTypeName(s.kind) << ": " << s.error;
    ASSERT_TRUE(files.things && files.modifiers && files.gameData && files.soloMonsters && files.arenaMonsters &&
                files.soundSets && files.strings && files.audio);
    EXPECT_EQ(files.soloMonsters->find("Ogre")->health, 30);
    EXPECT_EQ(files.arenaMonsters->find("Ogre")->health, 50);
    std::vector<std::string> maps;
    for (const fs::path& p : files.maps)
        maps.push_back(p.filename().string());
    for (const std::string& name : qor::testdata::kFixtureMaps)
        EXPECT_NE(std::find(maps.begin(), maps.end(), name + ".map"), maps.end()) << name;
    EXPECT_TRUE(std::is_sorted(maps.begin(), maps.end(),
                               [](const std::string& a, const std::string& b) { return qor::lessIgnoringCase(a, b); }));
    EXPECT_FALSE(files.mods.empty());
    EXPECT_EQ(files.characterFiles.size(), 0u); // its characters stand beside the tables
}

TEST_F(FixtureGameFiles, MapsScanTheSamePlainAndCompressed) {
    // Opening the folder installs its keys, which the scan deciphers with.
    GameFiles::load({folder_->path(), {}, {}});
    const fs::path maps = *folder_ / "maps";
    const MapUsage plain = scanMapUsage({maps / "Estate" / "Estate.map", maps / "War01a" / "War01a.map"});
    const MapUsage packed = scanMapUsage({maps / "Estate" / "Estate.qxz", maps / "War01a" / "War01a.qxz"});
    EXPECT_EQ(plain.maps, (std::vector<std::string>{"Estate", "War01a"}));
    EXPECT_EQ(plain.failed, 0u);
    EXPECT_EQ(packed.failed, 0u);
    EXPECT_EQ(packed.maps, plain.maps);
    EXPECT_EQ(packed.byType, plain.byType);
    ASSERT_NE(plain.find("BARREL"), nullptr);
    EXPECT_EQ(*plain.find("BARREL"), (std::vector<std::size_t>{0, 1}));
    ASSERT_NE(plain.find("obelisk"), nullptr);
    // Estate's obelisk, and the two War01a holds for a solo game's minimap.
    EXPECT_EQ(*plain.find("obelisk"), (std::vector<std::size_t>{0, 1}));
}

TEST_F(FixtureGameFiles, TypesAreFoundBySearchAndByName) {
    const GameFiles files = GameFiles::load({folder_->path(), {}, {}});
    ASSERT_TRUE(files.things);
    RecordIndex index;
    RecordIndexBuilder builder{files, index};
    RecordTable& types = builder.addTable(TableType::Things, "Types");
    for (std::size_t i = 0; i < files.things->types.size(); ++i)
        types.records.emplace_back(TableType::Things, RecordKind::Type, static_cast<std::uint32_t>(i),
                                   files.things->types[i].name);
    builder.addFileTable(TableType::Maps, files.maps);
    index.reindex();
    EXPECT_TRUE(index.tables[0].loaded);

    bool barrel = false;
    for (const RecordRef& ref : index.search("arr", 5000))
        barrel = barrel || index.record(ref)->name == "Barrel";
    EXPECT_TRUE(barrel);
    const auto bear = index.find(RecordKind::Type, "BEAR");
    ASSERT_TRUE(bear);
    EXPECT_EQ(index.record(*bear)->name, "Bear");
    const auto estate = index.find(RecordKind::File, "estate.MAP");
    ASSERT_TRUE(estate);
    EXPECT_EQ(estate->table, TableType::Maps);
}

TEST(GameFilesPathOf, OnlyFileKindsInsideTheirListGiveAPath) {
    GameFiles files;
    files.dialogFiles = {"a.wav", "b.wav"};
    for (int i = 0; i < 7; ++i)
        files.paletteFiles.push_back("p" + std::to_string(i) + ".pal");
    struct Case {
        TableType kind;
        std::int64_t id;
        std::optional<fs::path> path;
    };
    const std::vector<Case> cases = {
        {TableType::Dialog, 0, fs::path("a.wav")},    {TableType::Dialog, 1, fs::path("b.wav")},
        {TableType::Dialog, 2, std::nullopt},         {TableType::Dialog, -1, std::nullopt},
        {TableType::Palettes, 6, fs::path("p6.pal")}, {TableType::Palettes, 7, std::nullopt},
        {TableType::Audio, 0, std::nullopt},          {TableType::Things, 0, std::nullopt},
        {TableType::Maps, 0, std::nullopt},           {static_cast<TableType>(40), 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files.pathOf(c.kind, c.id), c.path) << static_cast<int>(c.kind) << " " << c.id;
    EXPECT_EQ(files.pathOf(RecordRef{TableType::Dialog, RecordKind::File, 1}), fs::path("b.wav"));
    EXPECT_EQ(files.pathOf(RecordRef{TableType::Dialog, RecordKind::File, 0xffffffffu}), std::nullopt);
}

} // namespace
