#include "qor/player/character_list.h"

#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qor::player;
namespace fs = std::filesystem;

class CharacterList : public ::testing::Test {
protected:
    qor::testdata::TempFolder folder{"qor-characters"};
    qor::StockKeys keys = qor::testdata::testPlayerKeys();

    void character(const std::string& file, std::uint32_t kind, SaveTime date = {}) {
        qor::testdata::writeCharacter(
            folder / file, qor::testdata::fullCharacterFile(qor::testdata::sampleFileInfo(u"C", 0, kind, date)));
    }
    std::vector<std::string> names(const std::vector<fs::path>& paths) {
        std::vector<std::string> out;
        for (const fs::path& p : paths)
            out.push_back(p.filename().string());
        return out;
    }
};

TEST_F(CharacterList, ListsPlrFilesByNameLeavingOutFoldersAndOtherFiles) {
    character("Bob.PLR", 2);
    character("ann.plr", 2);
    character("Zed.plr", 2);
    folder.write("notes.txt", "x");
    fs::create_directory(folder / "x.plr");
    // A dangling link is kept; a link to a folder is not.
    fs::create_symlink(folder / "gone", folder / "Dangling.plr");
    fs::create_directory_symlink(folder / "x.plr", folder / "Linked.plr");
    // A name that is not UTF-8 sorts by its bytes, after the letters.
    folder.write("\xff\xfe.plr", "junk");
    EXPECT_EQ(names(listCharacterFiles(folder.path())),
              (std::vector<std::string>{"Bob.PLR", "Dangling.plr", "Zed.plr", "ann.plr", "\xff\xfe.plr"}));
}

TEST_F(CharacterList, MissingFolderIsCreatedAndEmpty) {
    const fs::path missing = folder / "Save";
    EXPECT_TRUE(listCharacterFiles(missing).empty());
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_EQ(countQuestCharacters(folder / "Other", keys), 0);
    EXPECT_TRUE(listCharacters(folder / "Third", true, keys).empty());
}

TEST_F(CharacterList, CountsByKindBits) {
    character("both.plr", 6);
    character("solo.plr", 1);
    character("multi.plr", 2);
    folder.write("broken.plr", "not a character file at all");
    EXPECT_EQ(countCharacterFiles(folder.path(), 2, keys), 2);
    EXPECT_EQ(countQuestCharacters(folder.path(), keys), 1);
    EXPECT_EQ(countMultiplayerCharacters(folder.path(), keys), 2);
    EXPECT_EQ(countCharacterFiles(folder.path(), 0xFFFFFFFF, keys), 3);
}

TEST_F(CharacterList, ListsOneKindNewestFirstKeepingNameOrderForEqualTimes) {
    character("a.plr", 2, {2024, 1, 1, 1, 12, 0, 0, 5});
    character("b.plr", 2, {2024, 1, 3, 1, 12, 0, 0, 5}); // another weekday, same time
    character("c.plr", 2, {2024, 1, 1, 2, 12, 0, 0, 5}); // a day later
    character("q.plr", 6, {2030, 1, 1, 1, 0, 0, 0, 0});
    folder.write("bad.plr", std::string(16, 'z'));
    std::vector<std::string> multi;
    for (const CharacterEntry& e : listCharacters(folder.path(), false, keys))
        multi.push_back(e.file.filename().string());
    EXPECT_EQ(multi, (std::vector<std::string>{"c.plr", "a.plr", "b.plr"}));
    const auto quest = listCharacters(folder.path(), true, keys);
    ASSERT_EQ(quest.size(), 1u);
    EXPECT_EQ(quest[0].file.filename(), "q.plr");
    EXPECT_EQ(quest[0].info.characterKind, 6u);
}

} // namespace
