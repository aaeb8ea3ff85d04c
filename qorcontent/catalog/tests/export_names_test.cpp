#include "qorcontent/catalog/export_names.h"
#include "qorcontent/catalog/catalog.h"
#include "qorcontent/catalog/export_manifests.h"
#include "qorcontent/catalog/json_writer.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <nlohmann/json.hpp>

using namespace videotools;

TEST(ExportNames, SafeFileName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "_"},
        {"a:b", "a_b"},
        {"con", "_con"},
        {"COM1.png", "_COM1.png"},
        {"name.", "name_"},
        {"com10", "com10"},
        {"lpt0", "lpt0"},
        {"con.", "con_"},
        {"LPT9.x.y", "_LPT9.x.y"},
        {"a/../b", "a_.._b"},
        {"..", "._"},
        {"<>:\"/\\|?*", "_________"},
        {"tab\there", "tab_here"},
        {"trail ", "trail_"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"nul.txt", "_nul.txt"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(safeFileName(in), out) << in;
}

TEST(ExportNames, FoldersAndFrameFiles) {
    Category category{"Effects & misc", {}};
    CatalogEntry entry;
    entry.name = "Fire:Boom";
    Sequence s;
    s.name = "NAKED";
    EXPECT_EQ(trackFolder("/r", category, entry, s), std::filesystem::path("/r/Effects & misc/Fire_Boom/NAKED"));
    s.group = "IDLE";
    EXPECT_EQ(trackFolder("/r", category, entry, s), std::filesystem::path("/r/Effects & misc/Fire_Boom/IDLE/NAKED"));
    EXPECT_EQ(sequenceFolderName(s), "IDLE/NAKED");

    s.tracks = {Track{"SW", std::vector<std::int32_t>(12, 0), {}}, Track{"", {1}, {}}};
    EXPECT_EQ(frameFileName(s, s.tracks[0], 0), "SW_00.png");
    EXPECT_EQ(frameFileName(s, s.tracks[0], 11), "SW_11.png");
    EXPECT_EQ(frameFileName(s, s.tracks[1], 0), "00.png");
    s.tracks[0].frames.resize(100);
    EXPECT_EQ(frameFileName(s, s.tracks[1], 7), "07.png");
    s.tracks[0].frames.resize(101);
    EXPECT_EQ(frameFileName(s, s.tracks[1], 0), "000.png");
    EXPECT_EQ(frameFileName(s, s.tracks[0], 100), "SW_100.png");
    s.tracks[0].frames.resize(1001);
    EXPECT_EQ(frameFileName(s, s.tracks[1], 3), "0003.png");
    s.tracks[0].name = "a/b";
    EXPECT_EQ(frameFileName(s, s.tracks[0], 3), "a_b_0003.png");

    const auto files = sourceFilesIn("/g");
    EXPECT_EQ(files.videoBag, std::filesystem::path("/g/video.bag"));
    EXPECT_EQ(files.thingBin, std::filesystem::path("/g/thing.bin"));
}

TEST(JsonWriter, Layout) {
    JsonWriter json;
    json.open('{');
    json.key("list");
    json.open('[');
    json.close(']');
    json.close('}');
    EXPECT_EQ(json.out, "{\n  \"list\": []\n}");

    JsonWriter nested;
    nested.open('{');
    nested.field("a", 1);
    nested.key("b");
    nested.open('[');
    nested.literal("2");
    nested.literal("-3");
    nested.open('{');
    nested.close('}');
    nested.close(']');
    nested.field("c", "x");
    nested.close('}');
    EXPECT_EQ(nested.out, "{\n  \"a\": 1,\n  \"b\": [\n    2,\n    -3,\n    {}\n  ],\n  \"c\": \"x\"\n}");
}

TEST(JsonWriter, Escapes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("\t\"\x01", 3), "\"\\t\\\"\\u0001\""},
        {"\xE9", "\"\\u00e9\""},                                      // a lone byte from 0x80: escaped
        {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""}, // valid UTF-8 as it stands
        {"\xC3", "\"\\u00c3\""},                                      // cut short
        {"\xC0\xAF", "\"\\u00c0\\u00af\""},                           // overlong
        {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},                // a surrogate
        {"a\\b\r\n", "\"a\\\\b\\r\\n\""},
        {"\x7F", "\"\x7F\""},
    };
    for (const auto& [in, out] : cases) {
        JsonWriter json;
        json.string(in);
        EXPECT_EQ(json.out, out);
    }
    // A UTF-8 path reads back as itself.
    JsonWriter json;
    json.open('{');
    json.field("p", "/home/j\xC3\xBCrgen/\xE6\x97\xA5");
    json.close('}');
    EXPECT_EQ(nlohmann::json::parse(json.out)["p"], "/home/j\xC3\xBCrgen/\xE6\x97\xA5");
}

TEST(ExportManifests, MembersByPresence) {
    Sequence s;
    s.name = "tiles";
    s.info = {{"cols", "12"}, {"d", "-3"},   {"z", "0"},     {"mz", "-0"},   {"lead", "007"},
              {"minus", "-"}, {"empty", ""}, {"word", "1a"}, {"neg0", "-01"}};
    s.tracks = {Track{"", {1, -1}, {}}};
    JsonWriter json;
    json.open('{');
    writeSequenceJson(json, s);
    json.close('}');
    const auto j = nlohmann::json::parse(json.out);
    EXPECT_FALSE(j.contains("frameDelay"));
    EXPECT_FALSE(j.contains("gameFramesPerFrame"));
    EXPECT_FALSE(j.contains("state"));
    EXPECT_FALSE(j.contains("group"));
    EXPECT_EQ(j["path"], "tiles");
    EXPECT_EQ(j["trackKind"], "none");
    EXPECT_EQ(j["tracks"][0]["name"], "");
    EXPECT_EQ(j["tracks"][0]["frames"], 2);
    const auto& info = j["info"];
    EXPECT_EQ(info["cols"], 12);
    EXPECT_EQ(info["d"], -3);
    EXPECT_EQ(info["z"], 0);
    EXPECT_TRUE(info["mz"].is_number());
    for (const char* text : {"lead", "minus", "empty", "word", "neg0"})
        EXPECT_TRUE(info[text].is_string()) << text;
    EXPECT_EQ(info["lead"], "007");

    s.frameDelay = 0;
    s.state = 3;
    s.info.clear();
    s.tracks.clear();
    JsonWriter second;
    second.open('{');
    writeSequenceJson(second, s);
    second.close('}');
    const auto k = nlohmann::json::parse(second.out);
    EXPECT_EQ(k["frameDelay"], 0);
    EXPECT_EQ(k["gameFramesPerFrame"], 1);
    EXPECT_EQ(k["state"], 3);
    EXPECT_FALSE(k.contains("info"));
    EXPECT_TRUE(k["tracks"].empty());

    CatalogEntry entry;
    entry.name = "Floor";
    entry.source = "FLOR";
    JsonWriter third;
    third.open('{');
    writeEntryJson(third, entry);
    third.close('}');
    EXPECT_EQ(nlohmann::json::parse(third.out)["entry"], (nlohmann::json{{"name", "Floor"}, {"source", "FLOR"}}));
    EXPECT_EQ(third.out, "{\n  \"entry\": {\n    \"name\": \"Floor\",\n    \"source\": \"FLOR\"\n  }\n}");
}

TEST(ExportNames, FindGameFolderOrEmpty) {
    // Nothing of the machine's own: no install roots, the current folder empty.
    const char* names[] = {"QOR_DATA", "SNAP_USER_COMMON", "XDG_DATA_HOME", "SNAP_REAL_HOME", "HOME"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : names)
        if (const char* value = std::getenv(name))
            saved.emplace_back(name, value);
    qor::testdata::TempFolder home;
    for (const char* name : names)
        ::unsetenv(name);
    ::setenv("HOME", home.path().c_str(), 1);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(home.path());

    EXPECT_EQ(findGameFolderOrEmpty(home / "nowhere"), std::filesystem::path());
    qor::testdata::TempFolder game;
    qor::testdata::writeFixtureGame(game.path());
    EXPECT_EQ(findGameFolderOrEmpty(game.path()), std::filesystem::absolute(game.path()));

    std::filesystem::current_path(previous);
    ::unsetenv("HOME");
    for (const auto& [name, value] : saved)
        ::setenv(name.c_str(), value.c_str(), 1);
}
