#include "qorcontent/checks/mode_manifest_check.h"
#include "qorcontent/checks/check_text.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace videotools::content;
namespace fs = std::filesystem;
using qor::testdata::TempFolder;

using Facts = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

namespace {

const std::string kFull = R"({"api": 1, "id": "tide", "name": "The Tide", "description": "Hold the line.",
    "players": [2, 8], "stockClients": false, "server": "server/main.luau", "ui": "ui/main.luau"})";
const std::string kPlain = R"({"api": 1, "id": "duel"})";

TEST(ModeManifestCheck, FactsOfAGoodManifest) {
    TempFolder mod("qor-manifest");
    mod.write("server/main.luau", "return {}");
    mod.write("ui/main.luau", "return {}");
    const TextCheck full = checkModeManifest(kFull, mod.path());
    EXPECT_EQ(full.facts, (Facts{{"Mode", "The Tide (\"tide\")"},
                                 {"Description", "Hold the line."},
                                 {"Players", "2 to 8"},
                                 {"Stock players", "can't: QoR Core players only"},
                                 {"Server script", "server/main.luau"},
                                 {"UI script", "ui/main.luau"}}));
    EXPECT_TRUE(full.problems.empty());

    // The reader's defaults: no description, stock players, no UI script.
    const TextCheck plain = checkModeManifest(kPlain, mod.path());
    EXPECT_EQ(plain.facts, (Facts{{"Mode", "duel (\"duel\")"},
                                  {"Players", "1 to 16"},
                                  {"Stock players", "can join (GAME.EXE)"},
                                  {"Server script", "server/main.luau"},
                                  {"UI script", "none (text only)"}}));
    EXPECT_TRUE(plain.problems.empty());
}

TEST(ModeManifestCheck, ScriptsMissingFromTheFolder) {
    TempFolder mod("qor-manifest");
    // A folder of the script's name counts as there.
    fs::create_directories(mod / "ui" / "main.luau");
    EXPECT_EQ(checkModeManifest(kFull, mod.path()).problems, Lines{"server/main.luau isn't in the mod's folder"});
    EXPECT_EQ(checkModeManifest(kPlain, mod.path()).problems, Lines{"server/main.luau isn't in the mod's folder"});
    // No folder known: nothing is looked for.
    EXPECT_TRUE(checkModeManifest(kFull, "").problems.empty());
    EXPECT_TRUE(checkText(TextKind::modeManifest, kFull, GameFiles{}, "").problems.empty());
    // The dispatch looks in the manifest's own folder.
    EXPECT_EQ(checkText(TextKind::modeManifest, kFull, GameFiles{}, mod / "mode.json").problems,
              Lines{"server/main.luau isn't in the mod's folder"});
}

TEST(ModeManifestCheck, AScriptReachedThroughALinkOutOfTheFolder) {
    TempFolder outside("qor-manifest-outside");
    outside.write("main.luau", "return {}");
    TempFolder mod("qor-manifest");
    mod.write("ui/main.luau", "return {}");
    fs::create_directory_symlink(outside.path(), mod / "server");
    EXPECT_EQ(checkModeManifest(kFull, mod.path()).problems,
              Lines{"server/main.luau leads out of the mod's folder (QoR Core won't load it)"});
}

TEST(ModeManifestCheck, ARefusedManifestIsTheOnlyProblem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\"api\": 1, \"id\": ", "mode.json: "},
        {"", "mode.json: "},
        {R"({"api": 1, "id": "x", "server": "../../etc/passwd"})",
         "mode.json: \"server\" must be a path inside the mode's folder, '/' separated"},
        {R"({"api": 1, "id": "x", "ui": "/tmp/ui.luau"})",
         "mode.json: \"ui\" must be a path inside the mode's folder, '/' separated"},
        {R"({"api": 2, "id": "x"})", "mode.json: written for script API 2; this build runs API 1"},
    };
    TempFolder mod("qor-manifest");
    for (const auto& [text, error] : cases) {
        const TextCheck check = checkModeManifest(text, mod.path());
        ASSERT_EQ(check.problems.size(), 1u) << text;
        EXPECT_EQ(check.problems[0].rfind("QoR Core won't list this mode: " + error, 0), 0u) << check.problems[0];
        EXPECT_TRUE(check.facts.empty());
    }
}

TEST(ModeManifestCheck, ALineBreakTheReaderQuotesStaysOnTheProblemsLine) {
    // A bad escape of a line break, and a script path holding one: each
    // problem is still one line of the list, the break shown as its escape.
    for (const std::string& text : {std::string("{\"ap\\\n=\\a[QUEST]\nEstai1tme.ap\ne, \"EE\\\\S"),
                                    std::string(R"({"api": 1, "id": "x", "server": "a\nb.luau"})")}) {
        const TextCheck check = checkText(TextKind::modeManifest, text, GameFiles{}, "mods/x/mode.json");
        ASSERT_FALSE(check.problems.empty()) << text;
        for (const std::string& problem : check.problems)
            EXPECT_EQ(problem.find_first_of("\r\n"), std::string::npos) << problem;
    }
}

} // namespace
