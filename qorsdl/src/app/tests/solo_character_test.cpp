#include "qorsdl/src/app/solo_character.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/tests/app_test_support.h"

#include "qor/player/player_file.h"
#include "qor/player/save_list.h"
#include "qor/player/spell_sets.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qorsdl {
namespace {

Menus::SoloStart annStart() {
    Menus::SoloStart start;
    start.fileInfo.name = u"Ann\u00e9";
    start.fileInfo.characterClass = 2;
    start.fileInfo.colours[0] = {1, 2, 3};
    start.fileInfo.colours[4] = {13, 14, 15};
    start.fileInfo.clothes = {0x11, 0x22, 0x33, 0x44, 0x55};
    start.fileInfo.savePath = "Save\\WORKING\\Player.plr";
    return start;
}

TEST(SoloCharacter, MapStems) {
    EXPECT_EQ(mapStem("maps/War01a/War01a.map"), "War01a");
    EXPECT_EQ(mapStem("War01a"), "War01a");
    EXPECT_EQ(mapStem("a.b.map"), "a.b");
}

TEST(SoloCharacter, TheFileHeaderAndMusic) {
    const qor::player::FileInfo info = soloFileInfo(annStart());
    EXPECT_EQ(info.version, 12);
    EXPECT_EQ(info.characterKind, 0u);
    EXPECT_EQ(info.name, u"Ann\u00e9");
    EXPECT_EQ(info.characterClass, 2);
    EXPECT_EQ(info.colours[4], (std::array<std::uint8_t, 3>{13, 14, 15}));
    EXPECT_EQ(info.clothes, (qor::player::Clothes{0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_TRUE(info.savePath.empty());
    App app; // no audio: the record's body is all zero
    const qor::player::Music music = soloMusicRecord(app.process);
    EXPECT_EQ(music.version, 11);
    ASSERT_TRUE(music.body);
    EXPECT_EQ(music.body->current, (std::array<std::int32_t, 4>{}));
    EXPECT_TRUE(music.body->entries.empty());
}

TEST(SoloCharacter, StartsInTheWorkingSaveOrKeepsThePreviousCharacter) {
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-solo"};
    test::LogLines log;
    App app;
    app.process.saveRoot = folder.path();
    ASSERT_TRUE(startSoloCharacter(app.game, annStart(), "maps/War01a/War01a.map"));
    const std::filesystem::path file = folder.path() / "Save" / "WORKING" / "Player.plr";
    EXPECT_EQ(app.process.options.playerFile, file);
    EXPECT_TRUE(log.has("solo: a new character, " + file.string()));
    ASSERT_TRUE(app.game.characterInfo);
    EXPECT_EQ(app.game.characterInfo->name, u"Ann\u00e9");
    EXPECT_EQ(app.game.characterInfo->characterClass, 2);
    EXPECT_EQ(app.game.characterInfo->mapName, "War01a");
    qor::player::SaveEntry entry;
    qor::player::readSaveHeader(entry, file);
    EXPECT_TRUE(entry.valid);
    EXPECT_EQ(*app.game.characterInfo, entry.info);
    // The new character's bars are empty, as the menus' new solo characters'
    // are: what he learns goes onto them as he learns it.
    const qor::player::PlayerFile plr = qor::player::loadPlayerFile(file);
    const auto* guiSection = plr.find(qor::player::guiSection);
    ASSERT_NE(guiSection, nullptr);
    const qor::player::Gui gui = qor::player::readGui(guiSection->data.data(), guiSection->data.size());
    EXPECT_EQ(gui.characterClass, 2);
    EXPECT_EQ(qor::player::spellSetsFromGui(gui), qor::player::SpellSets{});

    // A saves folder that cannot be written: the character in play stays.
    const std::filesystem::path blocked = folder.path() / "blocked";
    std::ofstream(blocked) << "a file where the saves folder should be";
    app.process.saveRoot = blocked;
    const auto before = *app.game.characterInfo;
    Menus::SoloStart bob;
    bob.fileInfo.name = u"Bob";
    EXPECT_FALSE(startSoloCharacter(app.game, bob, "War02a"));
    EXPECT_TRUE(log.has("solo: the new character couldn't be written under " + blocked.string()));
    EXPECT_EQ(app.process.options.playerFile, file);
    EXPECT_EQ(*app.game.characterInfo, before);
}

} // namespace
} // namespace qorsdl
