#include "qor/player/working_save.h"

#include "qor/core/files.h"
#include "qor/player/player_file.h"
#include "qor/player/save_list.h"
#include "qor/player/spell_sets.h"
#include "section_round_trip.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace {

using namespace qor::player;
using qor::player::test::Bytes;
namespace fs = std::filesystem;

TEST(SaveFolderNames, SlotsMapsAndKinds) {
    EXPECT_EQ(saveFolderName(0), "AUTOSAVE");
    EXPECT_EQ(saveFolderName(7), "SAVE0007");
    EXPECT_EQ(saveFolderName(12345), "SAVE12345");
    EXPECT_EQ(firstMap(1), "Wiz01a");
    EXPECT_EQ(firstMap(3), "");
    EXPECT_EQ(firstMap(-1), "");
    EXPECT_EQ(markCharacterKind(0x9, true), 0xCu);
    EXPECT_EQ(markCharacterKind(0x1, false), 0x2u);
}

TEST(SaveFolderNames, StampKeepsIdentityAndSetsTheSave) {
    FileInfo info = qor::testdata::sampleFileInfo(u"Ann", 2, 0xF, {});
    info.version = 10;
    info.sex = 1;
    info.extraText = "kept";
    const SaveTime date{2024, 3, 2, 5, 9, 7, 1, 2};
    const FileInfo solo = stampFileInfo(info, "C:\\x\\Player.plr", date, 4, "Con02a", 3, 0);
    EXPECT_EQ(solo.version, 12);
    EXPECT_EQ(solo.characterKind, 1u);
    EXPECT_EQ(solo.sex, 0);
    EXPECT_EQ(solo.level, 4);
    EXPECT_EQ(solo.saveTime, date);
    EXPECT_EQ(solo.mapName, "Con02a");
    EXPECT_EQ(solo.chapter, 3);
    EXPECT_EQ(solo.name, info.name);
    EXPECT_EQ(solo.extraText, "kept");
    EXPECT_EQ(solo.colours, info.colours);
    EXPECT_EQ(stampFileInfo(info, "", date, 1, "", 0, 0x2000).characterKind, 0xEu);
    EXPECT_EQ(stampFileInfo(info, "", date, 1, "", 0, 0x3000).characterKind, 0xEu);
    info.characterKind = 1;
    EXPECT_EQ(stampFileInfo(info, "", date, 1, "", 0, 0x3000).characterKind, 0x4u);
}

TEST(SaveFolderNames, BasicFileLayout) {
    const Gui gui = makeGui(defaultSpellSets(0, 0, nullptr), 0);
    const FileInfo info;
    const Music music{11, std::nullopt};
    const Bytes bytes = encodeBasicCharacterFile(gui, info, music);
    ASSERT_EQ(bytes.size() % 8, 0u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{7, 0, 0, 0, 0, 0, 0, 0}));
    const std::size_t guiSize = writeGuiSection(gui).size();
    EXPECT_EQ(bytes[8], guiSize & 0xFF);
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 16 + static_cast<std::ptrdiff_t>(guiSize)),
              writeGuiSection(gui));
    const PlayerFile file = parsePlayerFile(bytes.data(), bytes.size());
    ASSERT_EQ(file.sections.size(), 3u);
    EXPECT_EQ(file.sections[2].data, writeMusicSection(music));
    // After Music's data: the u32 end marker, then zeros to the block.
    std::size_t musicEnd = 0;
    for (const auto& section : file.sections)
        musicEnd = (musicEnd + 4 + 7) / 8 * 8 + 8 + section.data.size();
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(musicEnd), bytes.end()),
              Bytes((musicEnd + 4 + 7) / 8 * 8 - musicEnd, 0));
    EXPECT_EQ(bytes.size(), (musicEnd + 4 + 7) / 8 * 8);
}

class WorkingSave : public ::testing::Test {
protected:
    qor::testdata::TempFolder root{"qor-working-save"};
    qor::StockKeys keys = qor::testdata::testPlayerKeys();
    FileInfo info = qor::testdata::sampleFileInfo(u"Jack", 0, 2, {});
    Gui gui = makeGui(defaultSpellSets(0, 0, nullptr), 0);
    Music music{11, Music::Body{}};
    SaveTime date{2025, 1, 3, 2, 10, 11, 12, 13};
};

TEST_F(WorkingSave, NewGameHoldsTheThreeSectionsAndEndMarker) {
    // An old game in the working save goes first.
    qor::testdata::writeSaveFolder(root.path(), "WORKING", info, {"War02a"});
    info.chapter = 5;
    const fs::path file = prepareWorkingSave(root.path(), info, gui, music, date, firstMap(0), keys);
    EXPECT_EQ(file, root / "Save/WORKING/Player.plr");
    EXPECT_FALSE(fs::exists(root / "Save/WORKING/War02a"));

    const Bytes plain = qor::testdata::decipherFile(27, qor::readFile(file));
    const PlayerFile parsed = parsePlayerFile(plain.data(), plain.size());
    ASSERT_EQ(parsed.sections.size(), 3u);
    EXPECT_EQ(parsed.sections[0].id, guiSection);
    EXPECT_EQ(parsed.sections[1].id, fileInfoSection);
    EXPECT_EQ(parsed.sections[2].id, musicSection);

    SaveEntry entry;
    readSaveHeader(entry, file, keys);
    ASSERT_TRUE(entry.valid && entry.hasFileInfo);
    EXPECT_EQ(entry.info.version, 12);
    EXPECT_EQ(entry.info.characterKind & 0xF, 1u);
    EXPECT_EQ(entry.info.level, 1);
    EXPECT_EQ(entry.info.sex, 0);
    EXPECT_EQ(entry.info.mapName, "War01a");
    EXPECT_EQ(entry.info.chapter, 5);
    EXPECT_EQ(entry.info.saveTime, date);
    EXPECT_EQ(entry.info.savePath, storedSavePath(file));
    EXPECT_EQ(entry.info.savePath.find('/'), std::string::npos);
}

// A new solo character of any class starts with every set and trap of his
// bars empty, his class kept in the record, whatever the rest of the file.
TEST_F(WorkingSave, ANewSoloCharactersBarsAreEmpty) {
    for (const std::uint8_t cls : {0, 1, 2}) {
        info.characterClass = cls;
        const fs::path file = prepareNewSoloCharacter(root.path(), info, music, date, firstMap(cls), keys);
        ASSERT_EQ(file, root / "Save/WORKING/Player.plr");
        const PlayerFile plr = loadPlayerFile(file, keys);
        const auto* section = plr.find(guiSection);
        ASSERT_NE(section, nullptr) << int(cls);
        const Gui record = readGui(section->data.data(), section->data.size());
        EXPECT_EQ(record.characterClass, cls);
        EXPECT_EQ(spellSetsFromGui(record), SpellSets{}) << int(cls);
        SaveEntry entry;
        readSaveHeader(entry, file, keys);
        ASSERT_TRUE(entry.valid && entry.hasFileInfo);
        EXPECT_EQ(entry.info.mapName, firstMap(cls));
        EXPECT_EQ(entry.info.characterClass, cls);
    }
}

TEST_F(WorkingSave, CreatesTheSaveFolders) {
    ASSERT_FALSE(fs::exists(root / "Save"));
    EXPECT_FALSE(prepareWorkingSave(root.path(), info, gui, music, date, "War01a", keys).empty());
    EXPECT_TRUE(fs::is_directory(root / "Save/WORKING"));
}

TEST_F(WorkingSave, ARefusedRecordClearsNothing) {
    qor::testdata::writeSaveFolder(root.path(), "WORKING", info, {"War02a"});
    const Bytes before = qor::readFile(root / "Save/WORKING/Player.plr");
    FileInfo bad = info;
    bad.name = std::u16string(256, u'x');
    EXPECT_TRUE(prepareWorkingSave(root.path(), bad, gui, music, date, "War01a", keys).empty());
    EXPECT_EQ(qor::readFile(root / "Save/WORKING/Player.plr"), before);
    EXPECT_TRUE(fs::exists(root / "Save/WORKING/War02a/War02a.map"));
}

TEST_F(WorkingSave, AnUnwritableFolderGivesAnEmptyPath) {
    fs::create_directories(root / "Save/WORKING");
    ::chmod((root / "Save/WORKING").c_str(), 0500);
    if (::access((root / "Save/WORKING").c_str(), W_OK) != 0) {
        EXPECT_TRUE(prepareWorkingSave(root.path(), info, gui, music, date, "War01a", keys).empty());
    }
    ::chmod((root / "Save/WORKING").c_str(), 0700);
}

TEST_F(WorkingSave, AutosaveCampaignAndMapPaths) {
    EXPECT_FALSE(hasAutosave(root.path()));
    EXPECT_TRUE(fs::is_directory(root / "Save"));
    qor::testdata::writeSaveFolder(root.path(), "AUTOSAVE", info);
    EXPECT_TRUE(hasAutosave(root.path()));

    const qor::testdata::TempFolder game{"qor-game"};
    EXPECT_FALSE(soloCampaignInstalled(game.path()));
    game.write("Maps/CON01A/Con01a.map", "m");
    EXPECT_TRUE(soloCampaignInstalled(game.path()));

    EXPECT_EQ(soloMapPath(root.path(), game.path(), "War01a"), game / "maps/War01a/War01a.map");
    root.write("Save/WORKING/war01a/WAR01A.MAP", "saved");
    EXPECT_EQ(soloMapPath(root.path(), game.path(), "War01a"), root / "Save/WORKING/war01a/WAR01A.MAP");
    // A name from a save is a name, never a path.
    for (const char* name : {"../War01a", "a/b", "..", ""})
        EXPECT_EQ(soloMapPath(root.path(), game.path(), name), fs::path()) << name;
}

} // namespace
