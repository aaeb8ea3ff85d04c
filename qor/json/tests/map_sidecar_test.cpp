#include "qor/json/map_sidecar.h"
#include "qor/core/format_error.h"
#include "testdata/byte_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qor::mapedit {
namespace {

// The text of the FormatError that reading the text throws.
std::string errorOf(std::string_view text) {
    return testdata::errorOf([&] { readSidecar(text); });
}

TEST(MapSidecar, EmptyObjectGivesDefaults) {
    for (const std::string_view text : {"{}", " \n{ \t}\r\n", "\v{}\f"}) {
        const Sidecar s = readSidecar(text);
        EXPECT_EQ(s.formatVersion, 1);
        EXPECT_EQ(s.origin, "");
        EXPECT_FALSE(s.originStock);
        EXPECT_EQ(s.revision, 0u);
        EXPECT_TRUE(s.extra.empty());
    }
}

TEST(MapSidecar, WritesTheFixedLayout) {
    Sidecar s;
    s.formatVersion = -3;
    s.origin = "Tab\there";
    s.originStock = true;
    s.revision = 4000000000u;
    s.setText("paint", "rules");
    s.extra["scriptDebug"] = "{\n    \"lines\": [1, 2]\n  }";
    EXPECT_EQ(writeSidecar(s),
              "{\n"
              "  \"format\": \"qxe\",\n"
              "  \"formatVersion\": -3,\n"
              "  \"origin\": \"Tab\\there\",\n"
              "  \"originStock\": true,\n"
              "  \"revision\": 4000000000,\n"
              "  \"paint\": \"rules\",\n"
              "  \"scriptDebug\": {\n"
              "    \"lines\": [1, 2]\n"
              "  }\n"
              "}\n");
    EXPECT_EQ(writeSidecar(Sidecar{}),
              "{\n  \"format\": \"qxe\",\n  \"formatVersion\": 1,\n  \"origin\": \"\",\n"
              "  \"originStock\": false,\n  \"revision\": 0\n}\n");
}

TEST(MapSidecar, UnknownFieldsSurviveReadAndWriteByteForByte) {
    const std::string text =
        "{\n"
        "  \"format\": \"qxe\",\n"
        "  \"formatVersion\": 1,\n"
        "  \"origin\": \"MAP01\",\n"
        "  \"originStock\": true,\n"
        "  \"revision\": 7,\n"
        "  \"future\": [ 1,2 ,  {\"deep\":  null} ],\n"
        "  \"needsQorCore\": \"uses timers\",\n"
        "  \"scriptDebug\": {\n"
        "      \"x\" :\t-1.5e3,\n"
        "        \"w\": word\n"
        "  }\n"
        "}\n";
    const Sidecar s = readSidecar(text);
    EXPECT_EQ(s.origin, "MAP01");
    EXPECT_TRUE(s.originStock);
    EXPECT_EQ(s.revision, 7u);
    EXPECT_EQ(s.extra.at("future"), "[ 1,2 ,  {\"deep\":  null} ]");
    EXPECT_EQ(s.text("needsQorCore"), "uses timers");
    EXPECT_EQ(writeSidecar(s), text);
    EXPECT_EQ(writeSidecar(readSidecar(writeSidecar(s))), text);
}

TEST(MapSidecar, ExtraFieldsAreWrittenInByteOrderOfTheirKeys) {
    Sidecar s;
    for (const char* key : {"scriptSource", "paint", "needsQorCore", "scriptDebug", "pa", "Z"})
        s.setText(key, "");
    const std::string text = writeSidecar(s);
    std::size_t last = 0;
    for (const char* key :
         {"\"Z\"", "\"needsQorCore\"", "\"pa\"", "\"paint\"", "\"scriptDebug\"", "\"scriptSource\""}) {
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

TEST(MapSidecar, ReadsFieldValuesLikeTheEditorAlwaysDid) {
    struct Case {
        std::string_view text;
        std::int32_t formatVersion;
        std::uint32_t revision;
        bool originStock;
    };
    const Case cases[] = {
        {R"({"revision": 4294967296})", 1, 0, false},
        {R"({"revision": -1})", 1, 4294967295u, false},
        {R"({"revision": 18446744073709551615})", 1, 4294967295u, false},
        {R"({"revision": 12.9})", 1, 12, false},
        {R"({"formatVersion": 2.9})", 2, 0, false},
        {R"({"formatVersion": -2147483648})", -2147483648, 0, false},
        {R"({"formatVersion": +7})", 7, 0, false},
        {R"({"originStock": true})", 1, 0, true},
        {R"({"originStock": "true"})", 1, 0, false},
        {R"({"originStock": 1})", 1, 0, false},
        // A later member with the same key wins.
        {R"({"revision": 3, "originStock": true, "revision": 5, "originStock": false})", 1, 5, false},
    };
    for (const auto& c : cases) {
        const Sidecar s = readSidecar(c.text);
        EXPECT_EQ(s.formatVersion, c.formatVersion) << c.text;
        EXPECT_EQ(s.revision, c.revision) << c.text;
        EXPECT_EQ(s.originStock, c.originStock) << c.text;
    }
    const Sidecar twice = readSidecar(R"({"k": 1, "origin": "a", "k": [2], "origin": "b"})");
    EXPECT_EQ(twice.extra.at("k"), "[2]");
    EXPECT_EQ(twice.origin, "b");
}

TEST(MapSidecar, OriginDecodesEscapesToUtf8) {
    EXPECT_EQ(readSidecar(R"({"origin": "caf\u00e9 \u20ac"})").origin, "caf\xc3\xa9 \xe2\x82\xac");
    const Sidecar tab = readSidecar("{\"origin\": \"a\tb\"}");
    EXPECT_EQ(tab.origin, "a\tb");
    EXPECT_NE(writeSidecar(tab).find(R"("origin": "a\tb")"), std::string::npos);
}

TEST(MapSidecar, RejectsBadTextWithItsOffset) {
    struct Case {
        std::string_view text;
        std::string error;
    };
    const Case cases[] = {
        {"", "sidecar: expected an object at 0"},
        {"   ", "sidecar: expected an object at 3"},
        {"\xef\xbb\xbf{}", "sidecar: expected an object at 0"},
        {"[]", "sidecar: expected an object at 0"},
        {R"({"format": "other"})", "sidecar: not an editor sidecar at 18"},
        {R"({"format": 1})", "sidecar: expected a string at 0"},
        {R"({"origin": "a\u12"})", "sidecar: bad escape at 17"},
        {"{} x", "sidecar: text after the object at 3"},
        {"{}{}", "sidecar: text after the object at 2"},
        {R"({"a": 1,})", "sidecar: expected a string at 8"},
        {R"({"a": 1 "b": 2})", "sidecar: expected ',' at 8"},
        {R"({"a": 1)", "sidecar: expected ',' at 7"},
        {R"({"a" 1})", "sidecar: expected ':' at 5"},
        {R"({a: 1})", "sidecar: expected a string at 1"},
        {R"({"a": })", "sidecar: unexpected character at 6"},
        {R"({"revision": "7"})", "sidecar: revision is not a 64-bit number at 13"},
        {R"({"revision": 18446744073709551616})", "sidecar: revision is not a 64-bit number at 13"},
        {R"({"formatVersion": 2147483648})", "sidecar: formatVersion is not a 32-bit number at 18"},
        {R"({"formatVersion": true})", "sidecar: formatVersion is not a 32-bit number at 18"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;

    std::string deep = R"({"origin": "kept", "x": )";
    deep += std::string(1000, '[') + std::string(1000, ']') + "}";
    EXPECT_EQ(errorOf(deep), "sidecar: nested too deeply at 88");
}

TEST(MapSidecar, TextReadsOnlyStringFields) {
    Sidecar s = readSidecar(R"({"n": 5, "o": {"a": "b"}, "s": "x\"y", "bad": "\q"})");
    EXPECT_EQ(s.text("n"), std::nullopt);
    EXPECT_EQ(s.text("o"), std::nullopt);
    EXPECT_EQ(s.text("missing"), std::nullopt);
    EXPECT_EQ(s.text("s"), "x\"y");
    EXPECT_EQ(s.text("bad"), "q");
    s.extra["broken"] = "\"unterminated";
    EXPECT_EQ(s.text("broken"), std::nullopt);
    s.extra.erase("broken");

    std::string all;
    for (int b = 255; b >= 0; --b)
        all += static_cast<char>(b);
    s.setText("n", all);
    EXPECT_EQ(s.text("n"), all);
    EXPECT_EQ(readSidecar(writeSidecar(s)).text("n"), all);
}

TEST(MapSidecar, ReadsAFlatObjectForItsNameField) {
    const Sidecar mode = readSidecar(R"({
        "id": "tide", "name": "Tide \u00c9dition", "version": 3,
        "players": [1, 8], "options": {"fog": false}
    })");
    EXPECT_EQ(mode.text("name"),
              "Tide \xc3\x89"
              "dition");
    EXPECT_EQ(mode.text("version"), std::nullopt);
}

} // namespace
} // namespace qor::mapedit
