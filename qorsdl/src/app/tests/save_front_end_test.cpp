// The front end's half of a solo save: after the host's sections of the
// character file, the character in play goes in stamped as saved now on the
// map being left, so that the save lists with its name and place; a loaded
// save's header becomes the character in play.
#include "qorsdl/src/app/save_front_end.h"

#include "qorsdl/src/app/app.h"

#include "qor/player/save_list.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(SaveFrontEnd, AppendsTheCharacterAsSavedAndReadsItBack) {
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder{"qor-front-end"};
    App app;
    qor::player::FileInfo ann;
    ann.name = u"Ann";
    ann.characterClass = 2;
    app.game.characterInfo = ann;
    const qor::server::ClientSaveInfo leaving{3, 4, 0, "Con02a"};

    // No file from the host: nothing to add to, and the save fails.
    const auto missing = app.frontEnd.saveFrontEnd(folder.path() / "none.plr", leaving);
    EXPECT_TRUE(missing.handled);
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(app.game.characterInfo->mapName, "");

    const std::filesystem::path file = folder.path() / "Player.plr";
    qor::testdata::writeCharacter(file, qor::testdata::hostSections(u"Ann", 2, "Con02a"));
    const auto saved = app.frontEnd.saveFrontEnd(file, leaving);
    EXPECT_TRUE(saved.handled);
    ASSERT_TRUE(saved.success);
    qor::player::SaveEntry entry;
    qor::player::readSaveHeader(entry, file);
    ASSERT_TRUE(entry.valid && entry.hasFileInfo);
    EXPECT_EQ(entry.info.name, u"Ann");
    EXPECT_EQ(entry.info.characterClass, 2);
    EXPECT_EQ(entry.info.mapName, "Con02a");
    EXPECT_EQ(entry.info.level, 4);
    EXPECT_EQ(entry.info.chapter, 3);
    EXPECT_EQ(entry.info.characterKind & 0xFu, qor::player::soloCharacter);
    EXPECT_EQ(*app.game.characterInfo, entry.info);

    // A file that holds the front end's sections already takes no second set.
    EXPECT_FALSE(app.frontEnd.saveFrontEnd(file, {0, 9, 0, "Con03a"}).success);
    EXPECT_EQ(app.game.characterInfo->mapName, "Con02a");

    // Loading the save makes its character the one in play.
    App other;
    std::optional<std::uint8_t> command;
    EXPECT_TRUE(other.frontEnd.loadFrontEnd(file, command));
    ASSERT_TRUE(other.game.characterInfo);
    EXPECT_EQ(other.game.characterInfo->name, u"Ann");
    EXPECT_EQ(other.game.characterInfo->mapName, "Con02a");
}

} // namespace
} // namespace qorsdl
