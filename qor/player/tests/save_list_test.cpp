#include "qor/player/save_list.h"

#include "qor/player/player_file.h"
#include "qor/player/working_save.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qor::player;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

class SaveList : public ::testing::Test {
protected:
    qor::testdata::TempFolder root{"qor-save-list"};
    qor::StockKeys keys = qor::testdata::testPlayerKeys();

    FileInfo character(std::uint32_t kind, SaveTime date) {
        return qor::testdata::sampleFileInfo(u"Jack", 0, kind, date);
    }
    // A slot's Player.plr holding exactly these plain bytes, enciphered.
    void writePlain(const std::string& folder, Bytes plain) {
        plain.resize((plain.size() + 7) / 8 * 8, 0);
        root.write("Save/" + folder + "/Player.plr", qor::testdata::encipherFile(27, plain));
    }
};

TEST_F(SaveList, NoSaveFolderGivesFourteenEmptySlots) {
    const std::vector<SaveEntry> saves = listSaves(root.path(), keys);
    ASSERT_EQ(saves.size(), 14u);
    for (int slot = 0; slot < 14; ++slot) {
        EXPECT_EQ(saves[static_cast<std::size_t>(slot)].folder, saveFolderName(slot));
        EXPECT_FALSE(saves[static_cast<std::size_t>(slot)].valid);
        EXPECT_EQ(saves[static_cast<std::size_t>(slot)].kind(), 3);
    }
    EXPECT_EQ(newestSave(saves), -1);
}

TEST_F(SaveList, KindsAndTheNewestOfFixtureSaves) {
    qor::testdata::writeSaveFolder(root.path(), "AUTOSAVE", character(1, {2024, 5, 1, 3, 10, 0, 0, 0}));
    qor::testdata::writeSaveFolder(root.path(), "SAVE0001", character(1, {2024, 5, 1, 4, 10, 0, 0, 0}));
    qor::testdata::writeSaveFolder(root.path(), "SAVE0002", character(9, {2023, 1, 1, 1, 0, 0, 0, 0}));
    // The same date as slot 1 but another day of the week: equal, the lower slot wins.
    qor::testdata::writeSaveFolder(root.path(), "SAVE0003", character(1, {2024, 5, 6, 4, 10, 0, 0, 0}));
    FileInfo future = character(1, {2030, 1, 1, 1, 0, 0, 0, 0});
    future.version = 13; // a later header: copied, but not valid
    qor::testdata::writeSaveFolder(root.path(), "SAVE0004", future);

    const std::vector<SaveEntry> saves = listSaves(root.path(), keys);
    EXPECT_EQ(saves[0].kind(), 13);
    EXPECT_EQ(saves[1].kind(), 14);
    EXPECT_EQ(saves[2].kind(), 10);
    EXPECT_EQ(saves[4].kind(), 3);
    EXPECT_EQ(saves[4].info.version, 13);
    EXPECT_EQ(saves[5].kind(), 3);
    EXPECT_EQ(saves[1].info.name, u"Jack");
    EXPECT_EQ(newestSave(saves), 1);

    // A marked automatic save is kind 10 too.
    qor::testdata::writeSaveFolder(root.path(), "AUTOSAVE", character(8, {}));
    EXPECT_EQ(listSaves(root.path(), keys)[0].kind(), 10);
}

TEST_F(SaveList, HeaderWalkEndsCleanlyOrStops) {
    // Only an end marker: valid without a header.
    writePlain("AUTOSAVE", Bytes(8, 0));
    writePlain("SAVE0001", Bytes(8, 0));
    // A FileInfo that does not parse: not valid.
    PlayerFile badClass;
    FileInfo info = character(1, {});
    info.characterClass = 3;
    badClass.sections.push_back({fileInfoSection, writeFileInfoSection(info)});
    writePlain("SAVE0002", badClass.encode());
    // A file cut inside a section still walks to an end.
    Bytes cut = qor::testdata::fullCharacterFile(character(1, {})).encode();
    cut.resize(40);
    writePlain("SAVE0003", cut);
    // One byte past whole blocks is read as if it were absent.
    Bytes extra = qor::testdata::encipherFile(27, qor::testdata::fullCharacterFile(character(1, {2020})).encode());
    extra.push_back(0x77);
    root.write("Save/SAVE0004/Player.plr", extra);

    const std::vector<SaveEntry> saves = listSaves(root.path(), keys);
    EXPECT_TRUE(saves[0].valid && !saves[0].hasFileInfo);
    EXPECT_EQ(saves[0].kind(), 13);
    EXPECT_EQ(saves[1].kind(), 14);
    EXPECT_EQ(saves[1].info.saveTime, SaveTime{});
    EXPECT_FALSE(saves[2].valid);
    EXPECT_TRUE(saves[3].valid && !saves[3].hasFileInfo);
    EXPECT_TRUE(saves[4].valid && saves[4].hasFileInfo);
    EXPECT_EQ(saves[4].info.saveTime.year, 2020);
}

TEST(SaveListTexts, PlaceKeysClassNamesAndDates) {
    EXPECT_EQ(placeKey(1, 0), "ZubChat.c:Qor_Lobby_3");
    EXPECT_EQ(placeKey(3, 1), "ZubChat.c:Qor_Lobby_9");
    EXPECT_EQ(placeKey(2, 5), "NPC:Aldwyn");
    EXPECT_EQ(placeKey(11, 2), "Rovudude.wnd:GrokkTorr");
    for (auto [chapter, cls] : {std::pair{0u, 1}, std::pair{12u, 0}, std::pair{0xFFFFFFFFu, 2}})
        EXPECT_EQ(placeKey(chapter, cls), "GuiInv.c:IdentifyUnknown");
    EXPECT_EQ(className(2), "Conjurer");
    EXPECT_EQ(className(3), "");
    EXPECT_EQ(formatSaveDate({2024, 3, 2, 5, 9, 7, 59, 999}), "3/5/2024, 9:07 ");
    const SaveTime now = saveTimeNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.milliseconds < 1000);
}

TEST(SaveListTexts, FolderOfAStoredPath) {
    struct Case {
        const char* path;
        const char* folder;
    };
    for (Case c : {Case{"C:\\Games\\Save\\SAVE0003\\Player.plr", "SAVE0003"},
                   Case{"C:\\Games\\Save\\WORKING\\Player.plr", "\\WORKING"}, Case{"ab\\x.plr", "ab"},
                   Case{"Player.plr", "kept"}}) {
        std::string folder = "kept";
        saveFolderOfPath(c.path, folder);
        EXPECT_EQ(folder, c.folder) << c.path;
    }
    std::string withNul = "kept";
    saveFolderOfPath(std::string_view("SA\0E0003\\x", 10), withNul);
    EXPECT_EQ(withNul, "SA");

    SaveEntry entry;
    std::string folder = "old";
    EXPECT_EQ(entryFolder(entry, folder), 1);
    EXPECT_EQ(folder, "");
    entry.valid = true;
    entry.file = "/games/Save/AUTOSAVE/Player.plr";
    EXPECT_EQ(entryFolder(entry, folder), 0);
    entry.file = "/games/Save/SAVE0013/Player.plr";
    EXPECT_EQ(entryFolder(entry, folder), 2);
    EXPECT_EQ(folder, "SAVE0013");
}

} // namespace
