#include "modes/mods/manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::modes::script {
namespace {

std::string errorOf(const std::string& body) {
    const ModeManifestResult r = readModeManifest("{\"api\": 1, \"id\": \"m\"" + body + "}");
    return r.manifest ? "" : r.error;
}

TEST(ModeManifest, TheSmallestFileTakesEveryDefault) {
    const ModeManifestResult r = readModeManifest("\xEF\xBB\xBF{\"api\": 1.0, \"id\": \"mini\"}");
    ASSERT_TRUE(r.manifest) << r.error;
    const ModeManifest& m = *r.manifest;
    EXPECT_EQ(m.name, "mini");
    EXPECT_EQ(m.order, 1000);
    EXPECT_EQ(m.minPlayers, 1);
    EXPECT_EQ(m.maxPlayers, 16);
    EXPECT_TRUE(m.stockClients);
    EXPECT_FALSE(m.needsOwnClients || m.generatedLevels || m.noMapRespawns || m.unlisted || m.listFlag);
    EXPECT_EQ(m.server, "server/main.luau");
    EXPECT_EQ(m.ui, "");
    EXPECT_EQ(m.uiApi, 1);
    EXPECT_TRUE(m.options.empty());
    EXPECT_EQ(m.gameFlags, 0u);
}

TEST(ModeManifest, RulesAndTheirMessages) {
    struct Case {
        const char* body;
        const char* error; // empty: accepted
    };
    const Case cases[] = {
        {R"(, "id": "abcdefghijklmnopqrstuvwxy")", "\"id\" is longer than 24"},
        {R"(, "id": "Upper")", "\"id\" must be 1-24 of a-z, 0-9 and _"},
        {R"(, "id": "a-b")", "\"id\" must be 1-24 of a-z, 0-9 and _"},
        {R"(, "id": "abcdefghijklmnopqrstuvwx")", ""},
        {R"(, "api": 1.5)", "\"api\" must be a whole number from 0 to 1000"},
        {R"(, "players": [2])", "\"players\" must be [fewest, most]"},
        {R"(, "players": "2")", "\"players\" must be [fewest, most]"},
        {R"(, "players": [0, 4])", "\"players\" must be 1-32 (whole numbers), the fewest first"},
        {R"(, "players": [5, 4])", "\"players\" must be 1-32 (whole numbers), the fewest first"},
        {R"(, "players": [1, 33])", "\"players\" must be 1-32 (whole numbers), the fewest first"},
        {R"(, "players": [1, 2.5])", "\"players\" must be 1-32 (whole numbers), the fewest first"},
        {R"(, "players": [4, 4])", ""},
        {R"(, "minClientLevel": 8)", "asks for client level 8; this build's clients are level 7"},
        {R"(, "stockClients": null)", "\"stockClients\" must be true or false"},
        {R"(, "levels": "random")", "\"levels\" is \"mapFiles\" or \"generated\""},
        {R"(, "server": "../x.luau")", "\"server\" must be a path inside the mode's folder, '/' separated"},
        {R"(, "server": "/x.luau")", "\"server\" must be a path inside the mode's folder, '/' separated"},
        {R"(, "server": "c:x.luau")", "\"server\" must be a path inside the mode's folder, '/' separated"},
        {R"(, "server": "a\\b.luau")", "\"server\" must be a path inside the mode's folder, '/' separated"},
        {R"(, "server": "a..b.luau")", "\"server\" must be a path inside the mode's folder, '/' separated"},
        {R"(, "server": "")", "\"server\" must be a path inside the mode's folder, '/' separated"},
        {R"(, "server": "./my server.luau")", ""},
        {R"(, "ui": "")", ""},
        {R"(, "ui": "../ui.luau")", "\"ui\" must be a path inside the mode's folder, '/' separated"},
        {R"(, "uiApi": 6)", "written for UI API 6; this build gives UI API 1 to 5"},
        {R"(, "mapPrefix": "T")", "\"mapPrefix\" is 2-3 of A-Z (its generated maps' names start with it)"},
        {R"(, "mapPrefix": "td")", "\"mapPrefix\" is 2-3 of A-Z (its generated maps' names start with it)"},
        {R"(, "mapPrefix": "TDXX")", "\"mapPrefix\" is longer than 3"},
        {R"(, "mapPrefix": "")", ""},
        {R"(, "looksLike": "tag")", "\"looksLike\" is \"arena\" or \"ctf\""},
        {R"(, "looksLike": "ctf", "gameplay": {"teamPlay": false})",
         "\"gameplay\": a \"ctf\" look plays with teams (\"teamPlay\" can't be false)"},
        {R"(, "looksLike": "ctf", "gameplay": {"teamPlay": true})", ""},
        {R"(, "gameplay": {"teamplay": true})",
         "\"gameplay\": \"teamplay\" isn't one (\"teamDamage\", \"autoAssign\" or \"teamPlay\")"},
        {R"(, "gameplay": {"teamDamage": 1})", "\"gameplay\": \"teamDamage\" must be true or false"},
        {R"(, "gameplay": [])",
         "\"gameplay\" must be an object of \"teamDamage\", \"autoAssign\" and \"teamPlay\" (true or false)"},
        {R"(, "pickup": {"any": true})", "\"pickup\": \"any\" isn't one (\"anyClass\" or \"duplicates\")"},
        // The members are checked in the order of their keys, and a repeated
        // key's later value is the one checked.
        {R"(, "pickup": {"zz": true, "duplicates": 1})", "\"pickup\": \"duplicates\" must be true or false"},
        {R"(, "pickup": {"duplicates": 1, "duplicates": true})", ""},
        {R"(, "pickup": {"duplicates": "yes"})", "\"pickup\": \"duplicates\" must be true or false"},
        {R"(, "options": {})", "\"options\" must be a list of at most 32"},
        {R"(, "options": [1])", "options[0] must be an object"},
        {R"(, "options": [{"key": "Bad"}])", "options[0].key must be 1-32 of a-z, 0-9 and _"},
        {R"(, "options": [{"key": "a"}, {"key": "a"}])", "option \"a\" is there twice"},
        {R"(, "options": [{"key": "a", "kind": "slider"}])",
         "option \"a\": \"kind\" is choice, toggle, number or text"},
        {R"(, "options": [{"key": "a", "kind": "choice"}])", "option \"a\": a choice needs 1-16 \"choices\""},
        {R"(, "options": [{"key": "a", "kind": "choice", "choices": [""]}])",
         "option \"a\": each choice is text, 1-32 letters"},
        {R"(, "options": [{"key": "a", "kind": "choice", "choices": ["x", "y", "z"], "default": 3}])",
         "\"default\" must be a whole number from 0 to 2"},
        {R"(, "options": [{"key": "a", "default": true}])", "\"default\" must be a whole number from 0 to 1"},
        {R"(, "options": [{"key": "a", "kind": "number", "min": 10, "max": 5}])",
         "\"max\" must be a whole number from 10 to 1000000"},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf(c.body);
        EXPECT_EQ(error, c.error[0] ? std::string("mode.json: ") + c.error : std::string()) << c.body;
    }
}

TEST(ModeManifest, FirstFaultAndWholeFileFaults) {
    EXPECT_EQ(readModeManifest(R"({"id": "m"})").error, "mode.json: written for script API 0; this build runs API 1");
    EXPECT_EQ(readModeManifest("[1]").error, "mode.json: mode.json must hold one object");
    EXPECT_EQ(readModeManifest("{\n\"api\": 1,\n\"id\": }").error, "mode.json: unexpected '}' (line 3)");
    // Several faults: the first rule in order reports.
    EXPECT_EQ(errorOf(R"(, "uiApi": 9, "order": 1.5)"),
              "mode.json: \"order\" must be a whole number from -100000 to 100000");
    std::string many = R"(, "options": [)";
    for (int i = 0; i < 33; ++i)
        many += (i ? ",{\"key\":\"k" : "{\"key\":\"k") + std::to_string(i) + "\"}";
    EXPECT_EQ(errorOf(many + "]"), "mode.json: \"options\" must be a list of at most 32");
}

TEST(ModeManifest, FieldsAsTheFileGivesThem) {
    const ModeManifestResult r = readModeManifest(R"({"api": 1, "id": "td", "name": "Tides", "order": -5,
        "players": [2, 8], "stockClients": false, "minClientLevel": 3, "clientKeys": true, "mapRespawns": false,
        "levels": "generated", "ui": "ui/main.luau", "uiApi": 2, "mapPrefix": "TD", "looksLike": "arena",
        "gameplay": {"teamDamage": false, "teamPlay": true}, "pickup": {"anyClass": true},
        "options": [{"key": "n", "kind": "number", "min": 500}, {"key": "c", "kind": "choice",
        "choices": ["a", "b"], "default": 1}, {"key": "t", "kind": "text", "default": "ignored"}]})");
    ASSERT_TRUE(r.manifest) << r.error;
    const ModeManifest& m = *r.manifest;
    EXPECT_EQ(m.order, -5);
    EXPECT_EQ(m.minPlayers, 2);
    EXPECT_TRUE(m.needsOwnClients);
    EXPECT_EQ(m.minClientLevel, 3);
    EXPECT_TRUE(m.clientKeys && m.noMapRespawns && m.generatedLevels && m.pickupAnyClass);
    EXPECT_FALSE(m.pickupDuplicates);
    EXPECT_EQ(m.gameFlags, kArenaLook);
    EXPECT_EQ(m.gameplaySet, gameplay::kTeamDamage | gameplay::kTeamPlay);
    EXPECT_EQ(m.gameplayOn, gameplay::kTeamPlay);
    ASSERT_EQ(m.options.size(), 3u);
    EXPECT_EQ(m.options[0].min, 500);
    EXPECT_EQ(m.options[0].max, 100); // an absent max is not held against min
    EXPECT_EQ(m.options[0].defaultValue, 500);
    EXPECT_EQ(m.options[1].defaultValue, 1);
    EXPECT_EQ(m.options[2].kind, ModeOption::Text);
    EXPECT_TRUE(m.options[2].inHostMenu);
    EXPECT_TRUE(m.options[2].switchName.empty());
}

TEST(ModeManifest, KeysAndInsidePaths) {
    EXPECT_TRUE(isKey("a_1"));
    EXPECT_FALSE(isKey(""));
    EXPECT_FALSE(isKey(std::string(33, 'a')));
    EXPECT_TRUE(isInsidePath("./a b/c.luau"));
    for (const char* bad : {"", "..", "a/../b", "/a", "a:b", "a\\b", "x..y"})
        EXPECT_FALSE(isInsidePath(bad)) << bad;
}

} // namespace
} // namespace qor::modes::script
