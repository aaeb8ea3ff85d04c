// The routines every built-in mode's director shares: the map-name test,
// removing generated map folders, a line to one player and a number list.
#include "modes/common/shared_routines.h"

#include "modes/common/tests/watcher_fixture.h"

#include "server/world/text_messages.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qor::modes::test {
namespace {

namespace fs = std::filesystem;
using server::mapIs;
using server::removeFoldersWhere;
using server::removeMapFolders;

TEST(MapIs, TheStemWithoutRegardToCase) {
    const struct {
        const char* map;
        const char* wanted;
        bool is;
    } rows[] = {
        {"zud_lob.MAP", "ZUD_LOB", true},
        {"maps/ZUD_LOB.map", "ZUD_LOB", true},
        {"ZUD_LOB2", "ZUD_LOB", false},
        {"ZUD_1.old.map", "ZUD_1", false},
        {"ZUD_1", "zud_1", true},
        {"", "", true},
        {"maps/", "", true},
        {".map", ".map", true},
        {"ZUD_1.map", "ZUD_", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(mapIs(r.map, r.wanted), r.is) << r.map << " / " << r.wanted;
}

class MapFoldersTest : public ::testing::Test {
protected:
    qor::testdata::TempFolder root{"qor-map-folders"};
    fs::path maps = root / "maps";

    void SetUp() override { fs::create_directories(maps); }
    void folder(const std::string& name) {
        fs::create_directories(maps / name);
        std::ofstream(maps / name / (name + ".map")) << "map";
    }
};

TEST_F(MapFoldersTest, NamedFoldersGoAMissingOneAndNamesThatAreNoNameDoNot) {
    folder("ZUD_LOB");
    folder("ZUD_1");
    EXPECT_EQ(removeMapFolders(maps, {"ZUD_LOB", "ZUD_9", "ZUD_1"}), 2);
    EXPECT_FALSE(fs::exists(maps / "ZUD_LOB"));
    EXPECT_FALSE(fs::exists(maps / "ZUD_1"));
    folder("keep");
    EXPECT_EQ(removeMapFolders(maps, {"", "..", ".", "keep/..", "/"}), 0);
    EXPECT_TRUE(fs::exists(maps / "keep")) << "the maps folder and its parent stay";
    EXPECT_TRUE(fs::exists(maps));
}

TEST_F(MapFoldersTest, FoldersByATestLinksAsLinks) {
    folder("ZUD_1");
    folder("zud_lob");
    folder("Other");
    std::ofstream(maps / "ZUD_file") << "not a folder";
    fs::create_directories(root / "outside" / "ZUD_inner");
    fs::create_directory_symlink(root / "outside", maps / "ZUD_link");
    const auto zud = [](std::string_view name) {
        return name.size() > 4 && (name.substr(0, 4) == "ZUD_" || name.substr(0, 4) == "zud_");
    };
    EXPECT_EQ(removeFoldersWhere(maps, zud), 3);
    EXPECT_TRUE(fs::exists(maps / "Other"));
    EXPECT_TRUE(fs::exists(maps / "ZUD_file"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(maps / "ZUD_link")));
    EXPECT_TRUE(fs::exists(root / "outside" / "ZUD_inner")) << "a link's target is left alone";
    EXPECT_EQ(removeFoldersWhere(root / "none", zud), 0);
}

class TellUnitTest : public WatchersTest {
protected:
    std::vector<std::uint8_t> lastTo(std::uint32_t id) {
        for (auto it = world().clientMessages.rbegin(); it != world().clientMessages.rend(); ++it)
            if (it->target == id) {
                EXPECT_EQ(it->reliable, 1);
                return it->bytes;
            }
        return {};
    }
};

TEST_F(TellUnitTest, ALongLineIsCutAndAUtf8NameToldWhole) {
    ServerObject* unit = addPlayer(1, u"Ana");
    ASSERT_NE(unit, nullptr);
    server::tellUnit(world(), *unit, std::string(300, 'x'));
    EXPECT_EQ(lastTo(unit->id), server::packText16(std::u16string(250, u'x'), 0));
    server::tellUnit(world(), *unit, "Zoë \xF0\x9F\x8C\x8A rises again");
    EXPECT_EQ(lastTo(unit->id), server::packText16(u"Zo\u00EB \U0001F30A rises again", 0));
    std::string cut(249, 'y');
    cut += "\xF0\x9F\x8C\x8A";
    server::tellUnit(world(), *unit, cut);
    EXPECT_EQ(lastTo(unit->id), server::packText16(std::u16string(249, u'y'), 0)) << "a pair is never split";
}

} // namespace
} // namespace qor::modes::test
