#include "qorcontent/checks/map_cycle_check.h"
#include "qorcontent/checks/rule_set_check.h"

#include "qor/core/format_error.h"
#include "qor/map/map_writer.h"
#include "server/host/map_cycle.h"
#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace videotools::content;
namespace fs = std::filesystem;
using qor::testdata::TempFolder;

using Facts = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

namespace {

// MapInfo game types: arena (deathmatch), capture the flag, solo, quest.
constexpr std::uint32_t kArena = 0x4, kFlag = 0x8, kSolo = 0x1, kQuest = 0x2;

std::vector<std::uint8_t> mapBytes(std::optional<std::uint32_t> gameTypes) {
    qor::testdata::MapBuilder builder;
    if (gameTypes) {
        qor::map::MapInfo info;
        info.gameTypes = *gameTypes;
        builder.info = info;
    }
    builder.addFloor(1, 1, 0);
    return qor::map::packMapImages(builder.build().bytes(), qor::StockKeys(qor::testdata::testKeyTable())).map;
}

// A maps folder of maps made for their modes: Estate (arena and capture the
// flag), War01a (solo), Flags (capture the flag only), Dm01 to Dm27 (arena),
// a folder holding only a packed map, a map without MapInfo, one that isn't
// a map, and a map file too large to be read.
class MapCycleCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qor::testdata::installTestKeyTable();
        game_ = new TempFolder("qor-mapcycle-check");
        files_ = new GameFiles;
        auto add = [](const std::string& name, const std::vector<std::uint8_t>& bytes, const char* extension = ".map") {
            files_->maps.push_back(game_->write("maps/" + name + "/" + name + extension, bytes));
        };
        for (int i = 1; i <= 27; ++i)
            add(fmt::format("Dm{:02}", i), mapBytes(kArena));
        add("Estate", mapBytes(kArena | kFlag));
        add("Flags", mapBytes(kFlag));
        add("Garbage", std::vector<std::uint8_t>(64, 0x5A));
        const fs::path huge = game_->write("maps/Huge/Huge.map", mapBytes(kArena));
        fs::resize_file(huge, (std::uint64_t{64} << 20) + 8);
        files_->maps.push_back(huge);
        add("NoInfo", mapBytes(std::nullopt));
        // A name with a colon (a drive on Windows) is one the host never looks up.
        add("Odd:Name", mapBytes(kArena));
        add("Packed",
            qor::map::packMapImages(qor::testdata::MapBuilder{}.build().bytes(),
                                    qor::StockKeys(qor::testdata::testKeyTable()))
                .qxz,
            ".qxz");
        add("Quest1", mapBytes(kQuest));
        add("War01a", mapBytes(kSolo));
    }
    static void TearDownTestSuite() {
        delete files_;
        delete game_;
    }

    static Facts sections(const std::string& elimination, const std::string& deathmatch, const std::string& flag,
                          const std::string& quest = "none") {
        return {{"[ELIMINATION]", elimination},  {"[DEATHMATCH]", deathmatch}, {"[CAPTURE THE FLAG]", flag},
                {"[KING OF THE REALM]", "none"}, {"[FLAGBALL]", "none"},       {"[QUEST]", quest}};
    }

    static TempFolder* game_;
    static GameFiles* files_;
};
TempFolder* MapCycleCheck::game_ = nullptr;
GameFiles* MapCycleCheck::files_ = nullptr;

TEST_F(MapCycleCheck, EmptyTextGivesSixEmptySections) {
    const TextCheck check = checkMapCycle("", *files_);
    EXPECT_EQ(check.facts, sections("none", "none", "none"));
    EXPECT_TRUE(check.problems.empty());
}

TEST_F(MapCycleCheck, SectionsListTheirMapsInCycleOrderDuplicatesKept) {
    const TextCheck check =
        checkMapCycle("[DEATHMATCH]\nEstate\nestate\n[capture the flag]\nFlags\nEstate.map\n\n.hidden\n", *files_);
    EXPECT_EQ(check.facts, sections("none", "Estate, estate", "Flags, Estate"));
    EXPECT_TRUE(check.problems.empty()) << check.problems.front();
}

TEST_F(MapCycleCheck, WithoutHeadersTheFirstLineIsLeftOutAndTheRestAreDeathmatch) {
    const TextCheck check = checkMapCycle("Dm01\nDm02\nWar01a\nNowhere\n", *files_);
    EXPECT_EQ(check.facts, sections("none", "Dm02", "none"));
    EXPECT_EQ(check.problems, (Lines{"line 3: War01a isn't a [DEATHMATCH] map: dropped",
                                     "line 4: there's no map Nowhere (maps\\Nowhere\\Nowhere.map): dropped",
                                     "no section headers: every map is read as a deathmatch one (and the first "
                                     "line is left out)"}));
}

TEST_F(MapCycleCheck, AHeaderWithATrailingBlankIsAMapName) {
    const TextCheck check = checkMapCycle("[DEATHMATCH] \n[QUEST] \nEstate\n", *files_);
    EXPECT_EQ(check.facts, sections("none", "Estate", "none"));
    EXPECT_EQ(check.problems, Lines{"line 2: there's no map [QUEST]  (maps\\[QUEST] \\[QUEST] .map): dropped"});
}

TEST_F(MapCycleCheck, ASectionHoldsTwentyFiveMaps) {
    std::string text = "[DEATHMATCH]\nMissing\n";
    std::vector<std::string> first25;
    for (int i = 1; i <= 27; ++i) {
        text += fmt::format("Dm{:02}\n", i);
        if (i <= 25)
            first25.push_back(fmt::format("Dm{:02}", i));
    }
    text += "[ELIMINATION]\nDm01\n";
    const TextCheck check = checkMapCycle(text, *files_);
    EXPECT_EQ(check.facts, sections("none", joinSome(first25, 25), "none"));
    // Dm01 is an arena map only, not an elimination one.
    EXPECT_EQ(check.problems, (Lines{"line 2: there's no map Missing (maps\\Missing\\Missing.map): dropped",
                                     "line 28: Dm26 is past the 25 maps a section holds: dropped",
                                     "line 29: Dm27 is past the 25 maps a section holds: dropped",
                                     "line 31: Dm01 isn't a [ELIMINATION] map: dropped"}));
}

TEST_F(MapCycleCheck, AMapOfAnotherModeIsDropped) {
    const TextCheck check = checkMapCycle("[QUEST]\nFlags\nQuest1\n", *files_);
    EXPECT_EQ(check.facts, sections("none", "none", "none", "Quest1"));
    EXPECT_EQ(check.problems, Lines{"line 2: Flags isn't a [QUEST] map: dropped"});
}

TEST_F(MapCycleCheck, CarriageReturnsEndTheLine) {
    const TextCheck check = checkMapCycle("[DEATHMATCH]\r\nEstate\r\nDm01\rjunk\n", *files_);
    EXPECT_EQ(check.facts, sections("none", "Estate, Dm01", "none"));
    EXPECT_TRUE(check.problems.empty());
}

TEST_F(MapCycleCheck, MapsThatCantBeReadAreNotThere) {
    const TextCheck check =
        checkMapCycle("[DEATHMATCH]\nPacked\nNoInfo\nGarbage\nHuge\nOdd:Name\n../Estate\n", *files_);
    EXPECT_EQ(check.facts, sections("none", "none", "none"));
    EXPECT_EQ(check.problems, (Lines{"line 2: there's no map Packed (maps\\Packed\\Packed.map): dropped",
                                     "line 3: there's no map NoInfo (maps\\NoInfo\\NoInfo.map): dropped",
                                     "line 4: there's no map Garbage (maps\\Garbage\\Garbage.map): dropped",
                                     "line 5: there's no map Huge (maps\\Huge\\Huge.map): dropped",
                                     "line 6: there's no map Odd:Name (maps\\Odd:Name\\Odd:Name.map): dropped"}));
}

TEST_F(MapCycleCheck, TheCacheReadsEachMapOnce) {
    MapFlagsCache cache;
    EXPECT_EQ(mapModeFlags(*files_, "ESTATE", cache), 0x100 | 0x20);
    EXPECT_EQ(mapModeFlags(*files_, "War01a", cache), 0x200);
    EXPECT_EQ(mapModeFlags(*files_, "Packed", cache), 0);
    EXPECT_EQ(mapModeFlags(*files_, "Nowhere", cache), 0);
    EXPECT_EQ(cache, (MapFlagsCache{{"estate", 0x120}, {"nowhere", 0}, {"packed", 0}, {"war01a", 0x200}}));
    // A name asked again is answered from the cache, whatever the file says now.
    cache["estate"] = 0x1000;
    const TextCheck check = checkMapCycle("[QUEST]\nEstate\n", *files_, cache);
    EXPECT_EQ(check.facts, sections("none", "none", "none", "Estate"));
    EXPECT_TRUE(check.problems.empty());
}

TEST_F(MapCycleCheck, MapInfoOfAMapWithoutOne) {
    qor::map::MapFile map;
    try {
        mapInfoOf(map);
        FAIL() << "no error";
    } catch (const qor::FormatError& e) {
        EXPECT_STREQ(e.what(), "map has no MapInfo section");
    }
}

// The facts are the host's own reading: the same as the host's reader of
// the cycle file gives for that text saved as a file.
TEST_F(MapCycleCheck, FactsEqualTheHostsReadingOfTheFile) {
    const std::vector<std::string> texts = {
        "",
        "Estate\n[CAPTURE THE FLAG]\nEstate\nFlags\nWar01a\n[Quest]\nQuest1\r\n",
        "[KING OF THE REALM]\n[FLAGBALL]\nEstate\n[ELIMINATION]\n\n.\nDm01\n[deathmatch]\nDm02.map\nDm03",
        std::string("\0[QUEST]\nQuest1\nOdd:Name\n\xff\n", 27),
    };
    TempFolder folder("qor-mapcycle-file");
    for (const std::string& text : texts) {
        const fs::path file = folder.write("mapcycle.txt", text);
        MapFlagsCache cache;
        qor::server::MapCycle cycle;
        ASSERT_TRUE(qor::server::loadMapCycle(cycle, file, [&](const std::string& name) {
            return static_cast<std::uint32_t>(mapModeFlags(*files_, name, cache));
        }));
        const TextCheck check = checkMapCycle(text, *files_);
        ASSERT_EQ(check.facts.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(check.facts[i].second, joinSome(cycle.sections[i], 25)) << i << ": " << text;
    }
}

// The checks read the text where it is: nothing is written to the temporary
// folder, which another user could share.
TEST_F(MapCycleCheck, NothingIsWrittenToTheTemporaryFolder) {
    TempFolder privateTemp("qor-mapcycle-tmp");
    const char* before = std::getenv("TMPDIR");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("TMPDIR", privateTemp.path().c_str(), 1);
    ASSERT_EQ(fs::temp_directory_path(), privateTemp.path());
    GameFiles withThings;
    withThings.maps = files_->maps;
    withThings.things.emplace();
    checkMapCycle("[DEATHMATCH]\nEstate\nDm01\n", *files_);
    checkRuleSet("[DEATHMATCH]\nset weapon Bow off\n", withThings);
    if (saved)
        ::setenv("TMPDIR", saved->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(privateTemp.path()));
}

} // namespace
