#include "qor/content/pack_folders.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qor::content {
namespace {

TEST(PackFolders, EmptyUntilSetAndAudioFoldersOnlyWhereThereIsOne) {
    EXPECT_TRUE(packFolders().empty());
    EXPECT_TRUE(audioFolders().empty());
    testdata::TempFolder temp;
    temp.write("one/AUDIO/x.wav", "x");
    temp.write("two/readme.txt", "x");
    setPackFolders({temp / "one", temp / "two"});
    EXPECT_EQ(packFolders(), (std::vector<std::filesystem::path>{temp / "one", temp / "two"}));
    EXPECT_EQ(audioFolders(), (std::vector<std::filesystem::path>{temp / "one" / "AUDIO"}));
    setPackFolders({});
}

} // namespace
} // namespace qor::content
