// Files of the open mod by name: the 1 MiB limit, names that leave the mod,
// "mode.json" kept, moves that "mode.json" follows, and a move undone when
// "mode.json" can't follow it.
#include "mapedit/mod_model/mod_file_ops.h"
#include "qor/json/json_reader.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace qor::mapedit;

class ModFiles : public ::testing::Test {
protected:
    qor::testdata::TempFolder temp{"qor-mod-files"};
    Mod mod;
    void SetUp() override { load(R"({"api": 1, "id": "m", "ui": "ui/main.luau"})"); }
    void load(const std::string& json) {
        temp.write("m/mode.json", json);
        temp.write("m/server/main.luau", "return {}");
        temp.write("m/ui/main.luau", "return {}");
        std::string error;
        mod = *readMod(temp / "m", error);
    }
    std::string onDisk(const char* key) {
        std::string error;
        const auto again = readMod(mod.folder, error);
        const qor::json::Value* v = again->document.find(key);
        return v ? v->text : "(none)";
    }
};

TEST_F(ModFiles, WritesUpToWhatTheGameReads) {
    std::string error;
    ASSERT_TRUE(writeFileInMod(mod, "big.bin", std::string(1048576, 'x'), error)) << error;
    EXPECT_EQ(readFileInMod(mod, "big.bin")->size(), 1048576u);
    EXPECT_FALSE(writeFileInMod(mod, "big.bin", std::string(1048577, 'y'), error));
    EXPECT_EQ(error, "over the 1 MB a file the game reads");
    EXPECT_EQ(readFileInMod(mod, "big.bin")->front(), 'x');
    EXPECT_FALSE(readFileInMod(mod, "server"));
    EXPECT_FALSE(readFileInMod(mod, "missing"));
}

TEST_F(ModFiles, NamesOutsideTheModAreRefusedEverywhere) {
    const std::string outside = "\"../x\" isn't a path inside the mod";
    std::string error;
    EXPECT_FALSE(writeFileInMod(mod, "../x", "a", error));
    EXPECT_EQ(error, outside);
    EXPECT_FALSE(createFileInMod(mod, "../x", "a", error));
    EXPECT_EQ(error, outside);
    EXPECT_FALSE(createFolderInMod(mod, "../x", error));
    EXPECT_EQ(error, outside);
    EXPECT_FALSE(deleteInMod(mod, "../x", error));
    EXPECT_EQ(error, outside);
    EXPECT_FALSE(moveInMod(mod, "../x", "y", error));
    EXPECT_EQ(error, outside);
    EXPECT_FALSE(moveInMod(mod, "server", "../x", error));
    EXPECT_EQ(error, outside);
    EXPECT_FALSE(readFileInMod(mod, "../m/mode.json"));
}

TEST_F(ModFiles, CreatesDeletesAndKeepsModeJson) {
    std::string error;
    EXPECT_FALSE(createFileInMod(mod, "server", "x", error));
    EXPECT_EQ(error, "server is there already");
    EXPECT_TRUE(createFolderInMod(mod, "assets/icons", error));
    EXPECT_FALSE(createFolderInMod(mod, "assets/icons", error));
    EXPECT_EQ(error, "assets/icons is there already");
    EXPECT_FALSE(deleteInMod(mod, "mode.json", error));
    EXPECT_EQ(error, "mode.json is the mod itself: it stays");
    EXPECT_TRUE(deleteInMod(mod, "server", error));
    EXPECT_FALSE(fs::exists(mod.folder / "server"));
    EXPECT_TRUE(deleteInMod(mod, "never/there", error));
}

TEST_F(ModFiles, MovesAndModeJsonFollows) {
    struct Case {
        const char* name;
        const char* json;
        const char* from;
        const char* to;
        std::string error;
        const char* server; // on disk afterwards
        const char* ui;
    };
    const std::vector<Case> cases = {
        {"mode.json stays", R"({"api": 1, "id": "m"})", "mode.json", "free.json",
         "mode.json keeps its name (the game looks for it)", "(none)", "(none)"},
        {"missing", R"({"api": 1, "id": "m"})", "nope", "x", "nope isn't there", "(none)", "(none)"},
        {"target taken", R"({"api": 1, "id": "m"})", "server", "ui", "ui is there already", "(none)", "(none)"},
        {"into itself", R"({"api": 1, "id": "m"})", "server", "server/inner", "a folder can't go inside itself",
         "(none)", "(none)"},
        {"letters only", R"({"api": 1, "id": "m", "server": "server/main.luau"})", "server", "server2", "",
         "server2/main.luau", "(none)"},
        {"no server key", R"({"api": 1, "id": "m"})", "server/main.luau", "server/game.luau", "", "server/game.luau",
         "(none)"},
        {"ui folder", R"({"api": 1, "id": "m", "ui": "ui/main.luau"})", "ui", "screen", "", "(none)",
         "screen/main.luau"},
        {"unrelated", R"({"api": 1, "id": "m", "ui": "ui/main.luau"})", "ui/main.luau", "ui/other.luau", "", "(none)",
         "ui/other.luau"},
    };
    for (const Case& c : cases) {
        fs::remove_all(temp / "m");
        load(c.json);
        std::string error;
        const bool moved = moveInMod(mod, c.from, c.to, error);
        EXPECT_EQ(moved, c.error.empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(onDisk("server"), c.server) << c.name;
        EXPECT_EQ(onDisk("ui"), c.ui) << c.name;
        if (moved) {
            EXPECT_TRUE(fs::exists(mod.folder / c.to)) << c.name;
        }
    }
}

TEST_F(ModFiles, AMoveModeJsonCantFollowIsUndone) {
    // "mode.json" can't be replaced (a folder now stands in its place).
    fs::remove(mod.folder / "mode.json");
    fs::create_directories(mod.folder / "mode.json" / "x");
    std::string error;
    EXPECT_FALSE(moveInMod(mod, "ui", "screen", error));
    EXPECT_TRUE(error.starts_with("can't write mode.json: ")) << error;
    EXPECT_TRUE(fs::exists(mod.folder / "ui" / "main.luau"));
    EXPECT_FALSE(fs::exists(mod.folder / "screen"));
    EXPECT_EQ(mod.document.find("ui")->text, "ui/main.luau");
}

} // namespace
