// A mod read from its folder, its description written back through a
// temporary file, and the game's own reader asked about it.
#include "mapedit/mod_model/mod_document.h"
#include "qor/json/json_reader.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace qor::mapedit;

// A valid "mode.json" padded to exactly `size` bytes.
std::string paddedManifest(std::size_t size) {
    const std::string head = R"({"api": 1, "id": "big", "pad": ")";
    const std::string tail = "\"}";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST(ModDocument, ReadsOrSaysWhyNot) {
    qor::testdata::TempFolder temp("qor-mod-model");
    struct Case {
        const char* name;
        std::string text; // empty: no file
        std::string error;
    };
    const std::vector<Case> cases = {
        {"missing", "", "no mode.json in missing"},
        {"array", "[1, 2]", "mode.json must hold one object"},
        {"broken", "{\n  \"id\": }", "mode.json: line 2: "},
        {"whole", paddedManifest(1048576), ""},
        {"over", paddedManifest(1048577), "mode.json is over the 1 MB the game reads"},
    };
    for (const Case& c : cases) {
        fs::create_directories(temp / c.name);
        if (!c.text.empty())
            temp.write(fs::path(c.name) / "mode.json", c.text);
        std::string error;
        const auto mod = readMod(temp / c.name, error);
        EXPECT_EQ(mod.has_value(), c.error.empty()) << c.name;
        EXPECT_TRUE(error.starts_with(c.error)) << c.name << ": " << error;
        if (mod) {
            EXPECT_EQ(mod->folder, temp / c.name);
            EXPECT_EQ(mod->document.find("id")->text, "big");
        }
    }
    EXPECT_FALSE(readSmallFile(temp.path()));
    EXPECT_EQ(readSmallFile(temp / "whole" / "mode.json")->size(), 1048576u);
    EXPECT_FALSE(readSmallFile(temp / "over" / "mode.json"));
    EXPECT_EQ(folderName(temp / "whole" / ""), "whole");
}

TEST(ModDocument, SavesThroughATemporaryFile) {
    qor::testdata::TempFolder temp("qor-mod-model");
    Mod mod{temp / "m", qor::json::parse(R"({"id": "m", "extra": [1, 2]})")};
    std::string error;
    ASSERT_TRUE(mod.saveDescription(error)) << error;
    std::string again;
    const auto read = readMod(mod.folder, again);
    ASSERT_TRUE(read);
    EXPECT_EQ(*readSmallFile(mod.folder / "mode.json"), "{\n  \"id\": \"m\",\n  \"extra\": [1, 2]\n}\n");

    // The rename over a folder fails: the old contents stay, no ".saving".
    fs::remove(mod.folder / "mode.json");
    fs::create_directories(mod.folder / "mode.json" / "inside");
    EXPECT_FALSE(mod.saveDescription(error));
    EXPECT_TRUE(error.starts_with("can't write mode.json: ")) << error;
    EXPECT_GT(error.size(), 23u);
    EXPECT_TRUE(fs::is_directory(mod.folder / "mode.json" / "inside"));
    EXPECT_FALSE(fs::exists(mod.folder / "mode.json.saving"));
}

TEST(ModDocument, TheGameReaderJudgesTheWrittenDocument) {
    struct Case {
        const char* text;
        bool accepted;
    };
    for (const Case& c :
         {Case{R"({"api": 1, "id": "fine", "name": "Fine"})", true}, Case{R"({"api": 1, "id": "Not An Id"})", false},
          Case{R"({"api": 1, "id": "fine", "players": [5, 2]})", false}}) {
        const Mod mod{"m", qor::json::parse(c.text)};
        const std::string problem = gameReaderProblem(mod);
        EXPECT_EQ(problem.empty(), c.accepted) << c.text << ": " << problem;
    }
}

} // namespace
