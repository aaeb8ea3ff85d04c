#include "mapedit/base/map_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qor::mapedit {
namespace {

namespace fs = std::filesystem;

class MapListTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qor-map-list-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void file(const fs::path& relative) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
    }
    static std::vector<std::string> names(const std::vector<MapListEntry>& list) {
        std::vector<std::string> out;
        for (const auto& e : list)
            out.push_back(e.name);
        return out;
    }
    fs::path root;
};

TEST_F(MapListTest, FoldersHoldingTheirMapFileInOwnThenStockOrder) {
    file("Bridge/bridge.MAP");
    file("Beta/Beta.map");
    file("alpha/ALPHA.map");
    file("Bunker/Bunker.map"); // one of the game's own
    file("Other/notes.txt");
    file("Other/other.qxz");
    file("Loose.map");
    file("odd ## %d/odd ## %d.map");
    fs::create_directories(root / "Empty");
    const auto list = scanMaps(root);
    EXPECT_EQ(names(list), (std::vector<std::string>{"alpha", "Beta", "Bridge", "odd ## %d", "Bunker"}));
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[2].path, root / "Bridge" / "bridge.MAP");
    EXPECT_FALSE(list[0].stock);
    EXPECT_TRUE(list[4].stock);
}

TEST_F(MapListTest, LinksCountOnlyWhenTheyLeadToAFolderAndAMissingFolderListsNothing) {
    file("real/real.map");
    file("elsewhere/linked.map");
    file("plain.txt");
    std::error_code ec;
    fs::create_directory_symlink(root / "elsewhere", root / "linked", ec);
    if (ec)
        GTEST_SKIP() << "no links here: " << ec.message();
    fs::create_symlink(root / "plain.txt", root / "file", ec);
    fs::create_directory_symlink(root / "gone", root / "dangling", ec);
    EXPECT_EQ(names(scanMaps(root)), (std::vector<std::string>{"linked", "real"}));
    EXPECT_TRUE(scanMaps(root / "missing").empty());
    EXPECT_TRUE(scanMaps(root / "plain.txt").empty());
}

TEST(MapListOrder, OwnFirstThenByLoweredName) {
    const MapListEntry a{"alpha", {}, false}, b{"Beta", {}, false}, s{"Arena", {}, true};
    EXPECT_TRUE(mapListOrder(a, b));
    EXPECT_FALSE(mapListOrder(b, a));
    EXPECT_TRUE(mapListOrder(b, s));
    EXPECT_FALSE(mapListOrder(s, a));
    EXPECT_FALSE(mapListOrder(a, a));
}

} // namespace
} // namespace qor::mapedit
