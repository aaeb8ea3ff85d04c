// The mods folder: its listing, new mods from the template, and map
// prefixes checked against other mod folders and registered modes.
#include "mapedit/mod_model/mods_folder.h"

#include "modes/registry/registry.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace qor::mapedit;

class ModsFolder : public ::testing::Test {
protected:
    qor::testdata::TempFolder temp{"qor-mods-folder"};
    fs::path mods = temp / "mods";
    void SetUp() override { fs::create_directories(mods); }
    void mod(const std::string& folder, const std::string& json) {
        temp.write(fs::path("mods") / folder / "mode.json", json);
    }
};

TEST_F(ModsFolder, NewModsCheckTheirIdAndName) {
    temp.write("mods/taken_file", "x");
    struct Case {
        std::string id;
        std::string name;
        std::string error;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {std::string(25, 'a'), "", "an id is 1-24 of a-z, 0-9 and _", ""},
        {"Capital", "", "an id is 1-24 of a-z, 0-9 and _", ""},
        {"", "", "an id is 1-24 of a-z, 0-9 and _", ""},
        {"taken_file", "", "mods/taken_file is there already", ""},
        {std::string(24, 'b'), "", "", std::string(24, 'b')},
        {"named", std::string(40, 'n'), "", std::string(32, 'n')},
        // 31 bytes and a two-byte letter: the letter doesn't fit whole.
        {"accented", std::string(31, 'e') + "\xC3\xA9", "", std::string(31, 'e')},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto made = createMod(mods, c.id, c.name, error);
        EXPECT_EQ(error, c.error) << c.id;
        EXPECT_EQ(made.has_value(), c.error.empty()) << c.id;
        if (made) {
            EXPECT_EQ(made->document.find("name")->text, c.shown) << c.id;
        }
    }
    std::string error;
    EXPECT_FALSE(createMod(mods, "named", "", error));
    EXPECT_EQ(error, "mods/named is there already");
}

TEST_F(ModsFolder, ANewModIsTheTemplateReadBack) {
    std::string error;
    const auto made = createMod(mods, "duel", "Duel", error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(*readSmallFile(mods / "duel" / "mode.json"), R"({
  "api": 1,
  "id": "duel",
  "name": "Duel",
  "description": "A new game mode.",
  "players": [1, 16],
  "stockClients": true,
  "levels": "mapFiles",
  "server": "server/main.luau",
  "ui": "ui/main.luau"
}
)");
    EXPECT_EQ(fs::file_size(mods / "duel" / "server" / "main.luau"), 721u);
    EXPECT_EQ(fs::file_size(mods / "duel" / "ui" / "main.luau"), 677u);
    EXPECT_EQ(fs::file_size(mods / "duel" / "ui" / "preview.luau"), 473u);
    EXPECT_TRUE(fs::is_directory(mods / "duel" / "assets"));
    EXPECT_TRUE(fs::is_empty(mods / "duel" / "assets"));
    EXPECT_EQ(gameReaderProblem(*made), "");
    EXPECT_EQ(made->folder, mods / "duel");
}

TEST_F(ModsFolder, ListsEveryFolderWithWhatItSays) {
    mod("zeta", R"({"api": 1, "id": "zeta", "name": "Zeta", "mapPrefix": "ZZ", "reference": true})");
    mod("alpha", R"({"api": 1, "id": "other_id"})");
    mod("broken", R"({"api": 1, "id": "Bad Id"})");
    fs::create_directories(mods / "empty");
    temp.write("mods/a_file", "x");
    fs::create_symlink(mods / "zeta", mods / "linked");
    const auto list = listMods(mods);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].folder, mods / "alpha");
    EXPECT_EQ(list[0].id, "other_id");
    EXPECT_EQ(list[0].name, "other_id");
    EXPECT_EQ(list[0].problem, "");
    EXPECT_NE(list[1].problem, "");
    EXPECT_EQ(list[2].id, "empty");
    EXPECT_EQ(list[2].name, "empty");
    EXPECT_EQ(list[2].problem, "no mode.json in empty");
    EXPECT_EQ(list[3].folder, mods / "linked");
    EXPECT_EQ(list[4].name, "Zeta");
    EXPECT_TRUE(list[4].reference);
    EXPECT_EQ(list[4].mapPrefix, "ZZ");
    EXPECT_TRUE(listMods(temp / "nowhere").empty());
}

TEST_F(ModsFolder, MapPrefixesAreCheckedAgainstOthers) {
    mod("one", R"({"api": 1, "id": "one", "mapPrefix": "DSC"})");
    mod("two", R"({"api": 1, "id": "two", "mapPrefix": "DSC"})");
    qor::modes::Registry registry;
    qor::modes::ModeEntry tide;
    tide.id = "tide";
    tide.name = "The Tide";
    tide.ownsMapName = [](std::string_view n) { return n.starts_with("TD_"); };
    registry.add(std::move(tide));
    qor::modes::ModeEntry plain;
    plain.id = "plain";
    plain.name = "Plain";
    registry.add(std::move(plain));
    struct Case {
        std::string prefix;
        fs::path own;
        std::string ownId;
        std::string problem;
    };
    const std::string form = "a map prefix is 2-3 capital letters (A-Z)";
    const std::vector<Case> cases = {
        {"", mods / "one", "one", ""},
        {"AB", mods / "one", "one", ""},
        {"ABC", mods / "one", "one", ""},
        {"A", mods / "one", "one", form},
        {"ABCD", mods / "one", "one", form},
        {"AbC", mods / "one", "one", form},
        {"A1", mods / "one", "one", form},
        {"DSC", mods / "one", "one", "mods/two names its maps DSC_ too"},
        {"DSC", mods / "two", "two", "mods/one names its maps DSC_ too"},
        {"DSC", mods / "one" / ".." / "two", "two", "mods/one names its maps DSC_ too"},
        {"TD", mods / "new", "new", "the mode The Tide names its maps TD_..."},
        {"TD", mods / "new", "tide", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkMapPrefix(c.prefix, mods, c.own, registry, c.ownId), c.problem) << c.prefix << " " << c.own;
}

TEST_F(ModsFolder, ThePrefixCacheAsksOncePerPrefix) {
    MapPrefixCache cache;
    int asked = 0;
    const auto compute = [&] {
        ++asked;
        return std::string("p") + std::to_string(asked);
    };
    EXPECT_EQ(cache.problem("AB", compute), "p1");
    EXPECT_EQ(cache.problem("AB", compute), "p1");
    EXPECT_EQ(cache.problem("CD", compute), "p2");
    cache.clear();
    EXPECT_EQ(cache.problem("CD", compute), "p3");
}

} // namespace
