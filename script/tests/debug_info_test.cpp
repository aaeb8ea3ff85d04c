#include "script/debug_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace qor::script {
namespace {

using namespace std::string_literals;

DebugInfo sampleInfo() {
    DebugInfo info;
    info.embeddedSource = true;
    info.globals = {{"self", 1, 0, 1, 0, 0}, {"names", 3, 4, 8, 2, 5}};
    info.objectVars = {{"", 1, 1, 1, 0, 0}, {"hp", 2, 2, 1, 3, 8}};
    FunctionDebugInfo f;
    f.name = "MapInitialize";
    f.index = 2;
    f.returns = 0;
    f.line = 10;
    f.column = 1;
    f.symbols = {{"a", 4, 0, 1, 10, 20}, {"b", 2, 1, 3, 11, 5}};
    f.lines = {{0, 11, 5}, {4, 12, 5}};
    info.functions = {f, FunctionDebugInfo{"Go", 3, 1, 20, 1, {}, {}}};
    info.globalInits = {{4, 0, 9, 2, 5}, {5, 9, 12, 3, 1}};
    info.strings = {{0, 2, 14}, {1, 12, 9}};
    return info;
}

TEST(DebugInfo, EmptyInfoWritesItsExactTextAndReadsBackEqual) {
    const std::string text = writeDebugInfo(DebugInfo{});
    EXPECT_EQ(text,
              "{\"version\":1,\"embeddedSource\":false,\n\"globals\":[],\n\"functions\":[],\n"
              "\"globalInits\":[],\n\"strings\":[]}\n");
    EXPECT_EQ(readDebugInfo(text), DebugInfo{});
}

TEST(DebugInfo, WritesEveryRecordInItsLayout) {
    const std::string text = writeDebugInfo(sampleInfo());
    EXPECT_EQ(
        text,
        "{\"version\":1,\"embeddedSource\":true,\n"
        "\"globals\":[\n"
        "{\"name\":\"self\",\"type\":\"int\",\"symbol\":0,\"size\":1,\"line\":0,\"column\":0},\n"
        "{\"name\":\"names\",\"type\":\"string\",\"symbol\":4,\"size\":8,\"line\":2,\"column\":5}],\n"
        "\"objectVars\":[\n"
        "{\"name\":\"\",\"type\":\"int\",\"symbol\":1,\"size\":1,\"line\":0,\"column\":0},\n"
        "{\"name\":\"hp\",\"type\":\"float\",\"symbol\":2,\"size\":1,\"line\":3,\"column\":8}],\n"
        "\"functions\":[\n"
        "{\"name\":\"MapInitialize\",\"index\":2,\"returns\":\"void\",\"line\":10,\"column\":1,\"symbols\":["
        "{\"name\":\"a\",\"type\":\"object\",\"symbol\":0,\"size\":1,\"line\":10,\"column\":20},"
        "{\"name\":\"b\",\"type\":\"float\",\"symbol\":1,\"size\":3,\"line\":11,\"column\":5}],"
        "\"lines\":[[0,11,5],[4,12,5]]},\n"
        "{\"name\":\"Go\",\"index\":3,\"returns\":\"int\",\"line\":20,\"column\":1,\"symbols\":[],\"lines\":[]}],\n"
        "\"globalInits\":[[4,0,9,2,5],[5,9,12,3,1]],\n"
        "\"strings\":[[0,2,14],[1,12,9]]}\n");
    EXPECT_EQ(readDebugInfo(text), sampleInfo());
}

TEST(DebugInfo, NamesRoundTripByteForByte) {
    DebugInfo info;
    const std::string odd = "q\"b\\n\nl\xC3\xA9\x7F"s + '\0' + "\x01~";
    info.globals = {{odd, 1, 0, 1, 0, 0}};
    info.functions = {FunctionDebugInfo{odd, 2, 0, 0, 0, {{odd, 2, 0, 1, 0, 0}}, {}}};
    const std::string text = writeDebugInfo(info);
    EXPECT_NE(text.find(R"("q\"b\\n\u000al\u00c3\u00a9\u007f\u0000\u0001~")"), std::string::npos);
    for (char c : text)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E));
    EXPECT_EQ(readDebugInfo(text), info);
}

TEST(DebugInfo, VersionsAndUnknownTypes) {
    DebugInfo info;
    info.version = -3;
    info.globals = {{"g", 9, 0, 1, 0, 0}};
    const std::string text = writeDebugInfo(info);
    EXPECT_NE(text.find("\"version\":-3,"), std::string::npos);
    EXPECT_NE(text.find("\"type\":\"?\""), std::string::npos);
    std::optional<DebugInfo> back = readDebugInfo(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->version, -3);
    EXPECT_EQ(back->globals[0].type, 1); // "?" reads as int
}

TEST(DebugInfo, TypeFromName) {
    EXPECT_EQ(typeFromName("void"), 0);
    EXPECT_EQ(typeFromName("int"), 1);
    EXPECT_EQ(typeFromName("float"), 2);
    EXPECT_EQ(typeFromName("string"), 3);
    EXPECT_EQ(typeFromName("object"), 4);
    EXPECT_EQ(typeFromName("function"), 5);
    EXPECT_EQ(typeFromName("Float"), 1);
    EXPECT_EQ(typeFromName("?"), 1);
    EXPECT_EQ(typeFromName(""), 1);
}

TEST(DebugInfo, FindFunctionGivesTheFirstOfEqualNames) {
    DebugInfo info;
    for (auto [name, index] : {std::pair{"A", 2u}, std::pair{"B", 3u}, std::pair{"A", 4u}}) {
        FunctionDebugInfo f;
        f.name = name;
        f.index = index;
        info.functions.push_back(f);
    }
    ASSERT_NE(info.findFunction("A"), nullptr);
    EXPECT_EQ(info.findFunction("A")->index, 2u);
    EXPECT_EQ(info.findFunction("B")->index, 3u);
    EXPECT_EQ(info.findFunction("a"), nullptr);
}

// The lenient edges of the reader: each text and what must hold of its result.
TEST(DebugInfo, ReaderMeetsShortcomingsWithDefaults) {
    using Check = std::function<void(const DebugInfo&)>;
    struct Case {
        std::string text;
        Check check;
    };
    const Case cases[] = {
        {R"({})", [](const DebugInfo& d) { EXPECT_EQ(d.version, 0); }},
        {R"({"version":2.9})", [](const DebugInfo& d) { EXPECT_EQ(d.version, 2); }},
        {R"({"version":-2.9})", [](const DebugInfo& d) { EXPECT_EQ(d.version, -2); }},
        {R"({"version":4294967297})", [](const DebugInfo& d) { EXPECT_EQ(d.version, 1); }},
        {R"({"version":1e300})", [](const DebugInfo& d) { EXPECT_EQ(d.version, 0); }},
        {R"({"version":-inf})", [](const DebugInfo& d) { EXPECT_EQ(d.version, 0); }},
        {R"({"version":NaN})", [](const DebugInfo& d) { EXPECT_EQ(d.version, 0); }},
        {R"({"version":"1"})", [](const DebugInfo& d) { EXPECT_EQ(d.version, 0); }},
        {R"({"embeddedSource":1})", [](const DebugInfo& d) { EXPECT_FALSE(d.embeddedSource); }},
        {R"({"embeddedSource":"true"})", [](const DebugInfo& d) { EXPECT_FALSE(d.embeddedSource); }},
        {R"({"embeddedSource":true})", [](const DebugInfo& d) { EXPECT_TRUE(d.embeddedSource); }},
        {R"({"globals":[7,{"name":"n","symbol":-1}]})",
         [](const DebugInfo& d) {
             ASSERT_EQ(d.globals.size(), 2u);
             EXPECT_EQ(d.globals[0], VariableDebugInfo{});                               // a default record, size 1
             EXPECT_EQ(d.globals[1], (VariableDebugInfo{"n", 1, 4294967295u, 0, 0, 0})); // size missing: 0
         }},
        {R"({"globals":{"name":"x"},"objectVars":[{"type":"Int"},{"type":3},{"type":"object"}]})",
         [](const DebugInfo& d) {
             EXPECT_TRUE(d.globals.empty());
             ASSERT_EQ(d.objectVars.size(), 3u);
             EXPECT_EQ(d.objectVars[0].type, 1);
             EXPECT_EQ(d.objectVars[1].type, 1);
             EXPECT_EQ(d.objectVars[2].type, 4);
         }},
        {R"({"functions":[{"name":"F"},{"name":5,"returns":3},{"returns":"float"}]})",
         [](const DebugInfo& d) {
             ASSERT_EQ(d.functions.size(), 3u);
             EXPECT_EQ(d.functions[0].name, "F");
             EXPECT_EQ(d.functions[0].returns, 0);
             EXPECT_EQ(d.functions[1].name, "");
             EXPECT_EQ(d.functions[1].returns, 1);
             EXPECT_EQ(d.functions[2].returns, 2);
         }},
        {R"({"functions":[{"lines":[[1,2,3,4],[1,"x",3],[5,6],7,[8,9,10]]}]})",
         [](const DebugInfo& d) {
             EXPECT_EQ(d.functions[0].lines, (std::vector<LineEntry>{{1, 0, 3}, {8, 9, 10}}));
         }},
        {R"({"globalInits":[[1,2,3,4,5],[1,2,3,4],[1,2,3,4,5,6],null],"strings":[[1,2,3],[4,5]]})",
         [](const DebugInfo& d) {
             EXPECT_EQ(d.globalInits, (std::vector<GlobalInit>{{1, 2, 3, 4, 5}}));
             EXPECT_EQ(d.strings, (std::vector<StringPosition>{{1, 2, 3}}));
         }},
        {R"({"version":1,"version":2,"extra":{"deep":[1,2]}})", [](const DebugInfo& d) { EXPECT_EQ(d.version, 1); }},
        {" \t\r\n{\"version\":5} \n\t\r ", [](const DebugInfo& d) { EXPECT_EQ(d.version, 5); }},
    };
    for (const Case& c : cases) {
        std::optional<DebugInfo> info = readDebugInfo(c.text);
        ASSERT_TRUE(info) << c.text;
        c.check(*info);
    }
}

TEST(DebugInfo, TextsThatAreNoDebugInformation) {
    const std::string texts[] = {
        "",
        " \n\t",
        "[]",
        "7",
        "\"text\"",
        R"({"functions":[{},3]})",
        R"({"functions":[{"name":"a"},[]]})",
        "{} {}",
        "{}x",
        "{}\f",
        "\xEF\xBB\xBF{}",
        "\f{}",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(readDebugInfo(text), std::nullopt) << text;
}

// The JSON grammar, through the version member or a function's name.
std::optional<DebugInfo> withVersion(const std::string& value) {
    return readDebugInfo("{\"version\":" + value + "}");
}

TEST(DebugInfo, JsonNumbers) {
    struct Case {
        std::string text;
        std::optional<std::int32_t> version; // none: the parse fails
    };
    const Case cases[] = {
        {".5", 0},
        {"5.", 5},
        {"-0", 0},
        {"1e+2", 100},
        {"1E2", 100},
        {"12e-1", 1},
        {"inf", 0},
        {"Infinity", 0},
        {"-", std::nullopt},
        {"+1", std::nullopt},
        {"1e999", std::nullopt},
        {"0x10", std::nullopt},
        {"", std::nullopt},
        {"tru", std::nullopt},
        {"true1", std::nullopt},
        {"1 2", std::nullopt},
        {"null", 0},
        {"false", 0},
    };
    for (const Case& c : cases) {
        std::optional<DebugInfo> info = withVersion(c.text);
        EXPECT_EQ(info.has_value(), c.version.has_value()) << c.text;
        if (info && c.version) {
            EXPECT_EQ(info->version, *c.version) << c.text;
        }
    }
    // Inside an array a hexadecimal number reads 0 and then fails at the x.
    EXPECT_EQ(readDebugInfo(R"({"strings":[0x10]})"), std::nullopt);
}

TEST(DebugInfo, JsonSeparators) {
    const std::string failing[] = {
        R"({"strings":[[1,2,3],]})", R"({"version":1,})",      R"({"strings":[[1,2,3] [1,2,3]]})",
        R"({"version" 1})",          R"({"version":1 "x":2})", R"({,})",
        R"({"strings":[true1]})",    R"({"version":1)",        R"({"strings":[)",
    };
    for (const std::string& text : failing)
        EXPECT_EQ(readDebugInfo(text), std::nullopt) << text;
    const std::string passing[] = {R"({"strings":[ true ]})", R"({ "strings" : [ ] , "version" : 1 })",
                                   R"({"x":null,"y":[{}]})"};
    for (const std::string& text : passing)
        EXPECT_NE(readDebugInfo(text), std::nullopt) << text;
}

std::optional<std::string> nameOf(const std::string& quoted) {
    std::optional<DebugInfo> info = readDebugInfo("{\"functions\":[{\"name\":" + quoted + "}]}");
    if (!info)
        return std::nullopt;
    return info->functions.at(0).name;
}

TEST(DebugInfo, JsonStrings) {
    struct Case {
        std::string quoted;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"\"a\tb\nc\"", "a\tb\nc"}, // raw control bytes are kept
        {R"("\b\f\n\r\t\/\"\\\x")", "\b\f\n\r\t/\"\\x"},
        {R"("\u00e9")", "\xE9"},
        {R"("\u0041")", "A"},
        {R"("\u20ac")", "\xAC"},
        {R"("\u0000")", "\0"s},
        {R"("\u0100")", "\0"s},
        {R"("\u12zzq")", "\x12q"},
        {R"("\uzz12")", "\0"s},
        {"\"\xC3\xA9\"", "\xC3\xA9"},
        {"\"unterminated", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameOf(c.quoted), c.bytes) << c.quoted;
    // A \u escape needs four more bytes before the end of the text.
    EXPECT_EQ(readDebugInfo("{\"a\":\"\\u12"), std::nullopt);
}

TEST(DebugInfo, NestingIsBoundedAt64Levels) {
    auto nested = [](int levels) { // the object itself is the first level
        return "{\"x\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    EXPECT_NE(readDebugInfo(nested(64)), std::nullopt);
    EXPECT_EQ(readDebugInfo(nested(65)), std::nullopt);
    // Far deeper than any stack would take without the bound.
    EXPECT_EQ(readDebugInfo(nested(1000000)), std::nullopt);
    std::string objects;
    for (int i = 0; i < 64; ++i)
        objects += "{\"k\":";
    objects += "1" + std::string(64, '}');
    EXPECT_NE(readDebugInfo(objects), std::nullopt);
    EXPECT_EQ(readDebugInfo("{\"k\":" + objects + "}"), std::nullopt);
}

} // namespace
} // namespace qor::script
