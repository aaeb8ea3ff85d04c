#include "qor/player/save_folder_operations.h"

#include "qor/core/files.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

namespace {

using namespace qor::player;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class SaveFolders : public ::testing::Test {
protected:
    qor::testdata::TempFolder root{"qor-save-folders"};
    FileInfo info = qor::testdata::sampleFileInfo(u"Jack", 0, 1, {2024, 1, 1, 1, 1, 1, 1, 1});

    fs::path save(const std::string& name) { return root / "Save" / name; }
    // Every file under a folder with its bytes, by path relative to it.
    std::map<std::string, Bytes> contents(const fs::path& folder) {
        std::map<std::string, Bytes> out;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
            if (it->is_regular_file())
                out[fs::relative(it->path(), folder).string()] = qor::readFile(it->path());
        return out;
    }
};

TEST_F(SaveFolders, EnsureFolderFailsOnlyForAMissingParent) {
    EXPECT_FALSE(ensureFolder(root / "a/b"));
    EXPECT_TRUE(ensureFolder(root / "a"));
    EXPECT_TRUE(ensureFolder(root / "a"));
}

TEST_F(SaveFolders, RemoveTakesThePlayerFileAndMapFoldersOnly) {
    qor::testdata::writeSaveFolder(root.path(), "SAVE0001", info, {"War01a", "War02a"});
    root.write("Save/SAVE0001/extra.txt", "mine");
    root.write("Save/SAVE0001/War02a/nested/deep.map", "deep");
    removeSaveFolder(root.path(), "SAVE0001", true);
    EXPECT_FALSE(fs::exists(save("SAVE0001/Player.plr")));
    EXPECT_FALSE(fs::exists(save("SAVE0001/War01a")));
    EXPECT_FALSE(fs::exists(save("SAVE0001/War02a/War02a.map")));
    EXPECT_TRUE(fs::exists(save("SAVE0001/War02a/nested/deep.map")));
    EXPECT_TRUE(fs::exists(save("SAVE0001/extra.txt")));

    qor::testdata::writeSaveFolder(root.path(), "SAVE0002", info, {"War01a"});
    removeSaveFolder(root.path(), "SAVE0002", false);
    EXPECT_TRUE(fs::is_directory(save("SAVE0002")));
    EXPECT_TRUE(fs::is_empty(save("SAVE0002")));
    removeSaveFolder(root.path(), "SAVE0002", true);
    EXPECT_FALSE(fs::exists(save("SAVE0002")));
}

TEST_F(SaveFolders, NamesThatAreNotPlainDoNothing) {
    qor::testdata::writeSaveFolder(root.path(), "SAVE0001", info, {"War01a"});
    root.write("Save/Bob.plr", "character");
    for (const char* name : {"", ".", "..", "SAVE0001/War01a", "../Save", "a:b"}) {
        SCOPED_TRACE(name);
        removeSaveFolder(root.path(), name, true);
        EXPECT_FALSE(copySaveFolder(root.path(), "SAVE0001", name));
        EXPECT_FALSE(copySaveFolder(root.path(), name, "SAVE0002"));
    }
    EXPECT_TRUE(fs::exists(save("SAVE0001/War01a/War01a.map")));
    EXPECT_TRUE(fs::exists(save("Bob.plr")));
    EXPECT_FALSE(fs::exists(save("SAVE0002")));
}

TEST_F(SaveFolders, LinksAreRemovedAsLinksNeverEntered) {
    const qor::testdata::TempFolder outside{"qor-outside"};
    outside.write("keep.map", "precious");
    outside.write("Player.plr", "precious");
    qor::testdata::writeSaveFolder(root.path(), "SAVE0001", info);
    fs::create_directory_symlink(outside.path(), save("SAVE0001/War09a"));
    fs::create_directories(save("SAVE0001/War01a"));
    fs::create_symlink(outside / "keep.map", save("SAVE0001/War01a/War01a.map"));
    fs::create_directory_symlink(outside.path(), save("SAVE0005"));

    removeSaveFolder(root.path(), "SAVE0001", true);
    removeSaveFolder(root.path(), "SAVE0005", false);
    EXPECT_TRUE(fs::exists(outside / "keep.map"));
    EXPECT_TRUE(fs::exists(outside / "Player.plr"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(save("SAVE0001"))));
    EXPECT_TRUE(fs::is_symlink(save("SAVE0005")));
    removeSaveFolder(root.path(), "SAVE0005", true);
    EXPECT_FALSE(fs::exists(fs::symlink_status(save("SAVE0005"))));
    EXPECT_TRUE(fs::exists(outside / "keep.map"));

    // A copy over a linked slot replaces the link, not what it points to.
    qor::testdata::writeSaveFolder(root.path(), "WORKING", info, {"War01a"});
    fs::create_directory_symlink(outside.path(), save("SAVE0006"));
    EXPECT_TRUE(copySaveFolder(root.path(), "WORKING", "SAVE0006"));
    EXPECT_FALSE(fs::is_symlink(save("SAVE0006")));
    EXPECT_EQ(contents(save("SAVE0006")), contents(save("WORKING")));
    EXPECT_EQ(contents(outside.path()).size(), 2u);
}

TEST_F(SaveFolders, CopyReplacesTheTargetWhole) {
    qor::testdata::writeSaveFolder(root.path(), "WORKING", info, {"War01a", "War02a"});
    qor::testdata::writeSaveFolder(root.path(), "SAVE0003", info, {"Wiz05a"});
    root.write("Save/SAVE0003/War01a/stale.map", "old");
    EXPECT_TRUE(copySaveFolder(root.path(), "WORKING", "SAVE0003"));
    EXPECT_EQ(contents(save("SAVE0003")), contents(save("WORKING")));
    // Nothing of the swap is left beside the slots.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root / "Save"))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SAVE0003", "WORKING"}));

    // A save of only its character file copies too, into a new slot.
    qor::testdata::writeSaveFolder(root.path(), "SAVE0004", info);
    EXPECT_TRUE(copySaveFolder(root.path(), "SAVE0004", "AUTOSAVE"));
    EXPECT_EQ(contents(save("AUTOSAVE")), contents(save("SAVE0004")));
}

TEST_F(SaveFolders, AFailedCopyLeavesTheTargetWhole) {
    qor::testdata::writeSaveFolder(root.path(), "WORKING", info, {"War02a"});
    const auto before = contents(save("WORKING"));
    fs::create_directories(save("SAVE0001/War01a"));
    root.write("Save/SAVE0001/War01a/War01a.map", "map without a character");
    EXPECT_FALSE(copySaveFolder(root.path(), "SAVE0001", "WORKING"));
    EXPECT_FALSE(copySaveFolder(root.path(), "SAVE0009", "WORKING"));
    EXPECT_EQ(contents(save("WORKING")), before);

    // A map file that cannot be read fails the copy and leaves the target.
    qor::testdata::writeSaveFolder(root.path(), "SAVE0002", info, {"War03a"});
    ::chmod(save("SAVE0002/War03a/War03a.map").c_str(), 0);
    if (::access(save("SAVE0002/War03a/War03a.map").c_str(), R_OK) != 0) {
        EXPECT_FALSE(copySaveFolder(root.path(), "SAVE0002", "WORKING"));
        EXPECT_EQ(contents(save("WORKING")), before);
    }
    ::chmod(save("SAVE0002/War03a/War03a.map").c_str(), 0600);
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "Save"), {}), 3);
}

TEST_F(SaveFolders, WorkingMapPathIsALookupOfAPlainName) {
    root.write("Save/WORKING/war01a/WAR01A.MAP", "saved");
    root.write("Save/WORKING/abc", "short");
    EXPECT_EQ(workingMapPath(root.path(), "War01A.map"), root / "Save/WORKING/war01a/WAR01A.MAP");
    EXPECT_EQ(workingMapPath(root.path(), "War01A.map:Start"), root / "Save/WORKING/war01a/WAR01A.MAP");
    EXPECT_EQ(workingMapPath(root.path(), std::string_view("War01A.map\0junk", 15)),
              root / "Save/WORKING/war01a/WAR01A.MAP");
    EXPECT_EQ(workingMapPath(root.path(), "abc"), root / "Save/WORKING/abc");
    EXPECT_FALSE(workingMapPath(root.path(), "War02a.map"));
    root.write("Save/Bob.plr", "x");
    for (const char* name : {"../Bob.plr", "../../Save/Bob.plr", "...map", "a/b.map", "..", ":x", ""})
        EXPECT_FALSE(workingMapPath(root.path(), name)) << name;
}

} // namespace
