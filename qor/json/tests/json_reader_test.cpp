#include "qor/json/json_reader.h"
#include "qor/json/json_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qor::json {
namespace {

std::string errorOf(std::string_view text) {
    try {
        parse(text);
    } catch (const ParseError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(EditorJsonParse, ReadsValuesAndKeepsOrderAndNumberText) {
    const Value v = parse(
        "\xEF\xBB\xBF {\"b\": [true, false, null, -0, 1.50, 1E3, 007, 1., -.5, 2e-3],"
        " \"a\": {\"x\": \"y\"}, \"e\": {}, \"f\": []}\r\n");
    ASSERT_EQ(v.kind, Kind::Object);
    ASSERT_EQ(v.members.size(), 4u);
    EXPECT_EQ(v.members[0].key, "b");
    EXPECT_EQ(v.members[1].key, "a");
    const Value& b = v.members[0].value;
    ASSERT_EQ(b.items.size(), 10u);
    EXPECT_EQ(b.items[0].kind, Kind::Bool);
    EXPECT_TRUE(b.items[0].flag);
    EXPECT_FALSE(b.items[1].flag);
    EXPECT_EQ(b.items[2].kind, Kind::Null);
    std::string texts;
    for (std::size_t i = 3; i < b.items.size(); ++i) {
        EXPECT_EQ(b.items[i].kind, Kind::Number);
        texts += b.items[i].text + " ";
    }
    EXPECT_EQ(texts, "-0 1.50 1E3 007 1. -.5 2e-3 ");
    EXPECT_EQ(v.find("a")->find("x")->text, "y");
    EXPECT_EQ(v.find("e")->kind, Kind::Object);
    EXPECT_EQ(v.find("f")->kind, Kind::Array);

    for (const std::string_view word : {"true", "false", "null", " 7", "\"s\"", "[]", "{}"})
        EXPECT_NO_THROW(parse(word)) << word;
}

TEST(EditorJsonParse, DecodesStringEscapes) {
    struct Case {
        std::string_view text;
        std::string decoded;
    };
    const Case cases[] = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xc3\xa9\xe2\x82\xac"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {R"("\ud83dx")", "\xef\xbf\xbdx"},
        // The escape after a high surrogate is consumed with it: no A.
        {R"("\ud83d\u0041")", "\xef\xbf\xbd"},
        {R"("\ude00!")", "\xef\xbf\xbd!"},
        {"\"caf\xc3\xa9 \xff\x7f\"", "caf\xc3\xa9 \xff\x7f"},
    };
    for (const auto& c : cases) {
        const Value v = parse(c.text);
        EXPECT_EQ(v.kind, Kind::String) << c.text;
        EXPECT_EQ(v.text, c.decoded) << c.text;
    }
}

TEST(EditorJsonParse, RejectsBadTextNamingTheLine) {
    struct Case {
        std::string_view text;
        std::string error;
    };
    const Case cases[] = {
        {"", "line 1: a value expected"},
        {" \n\t\n ", "line 3: a value expected"},
        {"\v1", "line 1: unexpected '\v'"},
        {" \xEF\xBB\xBF{}", "line 1: unexpected '\xEF'"},
        {"[1,]", "line 1: unexpected ']'"},
        {"{\"a\":1,}", "line 1: '\"' expected"},
        {"{\"a\":1 \"b\":2}", "line 1: '}' expected"},
        {"{\"a\":1", "line 1: '}' expected"},
        {"[1 2]", "line 1: ']' expected"},
        {"[1", "line 1: ']' expected"},
        {"{\"a\" 1}", "line 1: ':' expected"},
        {"{\n\"a\"", "line 2: ':' expected"},
        {"{1:2}", "line 1: '\"' expected"},
        {"{\"a\":1,\n\"a\":\n2}", "line 3: the key \"a\" is there twice"},
        {"1e", "line 1: \"1e\" isn't a number"},
        {"-", "line 1: \"-\" isn't a number"},
        {"[0,\n1e999]", "line 2: \"1e999\" isn't a number"},
        {"1.2.3", "line 1: \"1.2.3\" isn't a number"},
        {"1e+-2", "line 1: \"1e+\" isn't a number"},
        {".5", "line 1: unexpected '.'"},
        {"+1", "line 1: unexpected '+'"},
        {"nul", "line 1: unexpected 'n'"},
        {"[fals]", "line 1: unexpected 'f'"},
        {"truex", "line 1: more after the value"},
        {"{}\n\n}", "line 3: more after the value"},
        {"\"a\nb\"", "line 2: a control character in a string (write it as an escape)"},
        {"\"a\tb\"", "line 1: a control character in a string (write it as an escape)"},
        {"\"abc", "line 1: a string isn't closed"},
        {"\"abc\\", "line 1: a string isn't closed"},
        {"\"\\q\"", "line 1: an unknown escape \\q"},
        {"\"\\'\"", "line 1: an unknown escape \\'"},
        {"\"\\u12\"", "line 1: a \\u escape needs four hex digits"},
        {"\"\\u12", "line 1: a \\u escape needs four hex digits"},
        {"\"\\ud83d\\u12g4\"", "line 1: a \\u escape needs four hex digits"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

TEST(EditorJsonParse, ErrorsAreFormatErrorsWithLineAndOffset) {
    struct Case {
        std::string_view text;
        std::string what;
        std::uint64_t line;
        std::uint64_t offset;
    };
    const Case cases[] = {
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", "line 3: ':' expected", 3, 18},
        {"[1,\r\n 2,\r\n x]", "line 3: unexpected 'x'", 3, 11},
        {"\"open", "line 1: a string isn't closed", 1, 5},
    };
    for (const Case& c : cases) {
        try {
            parse(c.text);
            ADD_FAILURE() << "no error: " << c.text;
        } catch (const qor::FormatError& e) {
            EXPECT_NE(dynamic_cast<const ParseError*>(&e), nullptr) << c.text;
            EXPECT_EQ(std::string(e.what()), c.what) << c.text;
            EXPECT_EQ(e.label(), "json") << c.text;
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_EQ(e.offset(), c.offset) << c.text;
            EXPECT_EQ(qor::describe(e), c.what) << c.text;
        }
    }
}

// Duplicate keys are found however far apart they are, in a large object too,
// and only within one object: sibling and nested objects may reuse a key.
TEST(EditorJsonParse, DuplicateKeysInLargeAndNestedObjects) {
    std::string text = "{";
    for (int i = 0; i < 20000; ++i)
        text += "\"key" + std::to_string(i) + "\":" + std::to_string(i) + ",\n";
    const Value many = parse(text + "\"last\":0}");
    ASSERT_EQ(many.members.size(), 20001u);
    EXPECT_EQ(many.members[12345].key, "key12345");
    EXPECT_EQ(errorOf(text + "\"key0\":1}"), "line 20001: the key \"key0\" is there twice");

    const Value nested = parse(R"({"a":{"a":{"a":1},"b":[{"a":2},{"a":3}]},"b":{"a":4}})");
    EXPECT_EQ(nested.find("a")->find("a")->find("a")->text, "1");
    EXPECT_EQ(nested.find("b")->find("a")->text, "4");
    EXPECT_EQ(errorOf(R"({"a":{"b":1},"c":{"b":2,"b":3}})"), "line 1: the key \"b\" is there twice");
}

TEST(EditorJsonParse, NestingIsLimitedTo64Levels) {
    const auto arrays = [](int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); };
    const Value deepest = parse(arrays(64));
    const Value* v = &deepest;
    for (int i = 0; i < 64; ++i)
        v = &v->items.at(0);
    EXPECT_EQ(v->text, "1");
    EXPECT_EQ(errorOf(arrays(65)), "line 1: nested deeper than 64");
    // Far deeper input fails the same way instead of exhausting the stack.
    EXPECT_EQ(errorOf(arrays(1000000)), "line 1: nested deeper than 64");
    std::string objects;
    for (int i = 0; i < 65; ++i)
        objects += "{\"k\":\n";
    EXPECT_EQ(errorOf(objects + "0"), "line 65: nested deeper than 64");
}

} // namespace
} // namespace qor::json
