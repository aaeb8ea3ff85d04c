#include "modes/mods/json.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::modes::script::json {
namespace {

std::string failure(std::string_view text) {
    try {
        parse(text);
    } catch (const ParseError& e) {
        return e.what();
    }
    return "(parsed)";
}

std::string nested(int levels, std::string_view inner) {
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) +
           std::string(static_cast<std::size_t>(levels), ']');
}

TEST(ModeJson, FaultsNameTheirLine) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"", "a value missing (line 1)"},
        {" \n\n ", "a value missing (line 3)"},
        {"\xEF\xBB\xBF", "a value missing (line 1)"},
        {"\xEF\xBB", "unexpected '\xEF' (line 1)"},
        {"[1,]", "unexpected ']' (line 1)"},
        {"{\"a\":1,}", "a key expected (line 1)"},
        {"{\"a\" 1}", "':' expected after \"a\" (line 1)"},
        {"{\"a\":1 \"b\"}", "',' or '}' expected (line 1)"},
        {"[1 2]", "',' or ']' expected (line 1)"},
        {"\"abc", "a string not closed (line 1)"},
        {"\"a\nb\"", "a control character in a string (line 2)"},
        {"\"\\x\"", "a bad escape \\x (line 1)"},
        {"\"\\u12zz\"", "a bad \\u escape (line 1)"},
        {"\"\\u12", "a short \\u escape (line 1)"},
        {"1e400", "a bad number (line 1)"},
        {"\n\n-", "a bad number (line 3)"},
        {"[1-2]", "a bad number (line 1)"},
        {"\n[\n 2e5+1]", "a bad number (line 3)"},
        {"+1", "unexpected '+' (line 1)"},
        {".5", "unexpected '.' (line 1)"},
        {"truex", "text after the value (line 1)"},
        {"{\n\"a\": 1,\n\"b\": ?\n}", "unexpected '?' (line 3)"},
        {nested(65, "1"), "nested too deep (line 1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.text), c.message) << c.text;
}

TEST(ModeJson, ReadsValuesAndALaterKeyWins) {
    const Value v =
        parse("\xEF\xBB\xBF{\"b\": [true, false, null, -1.5e2], \"a\": 1, \"a\": 2, \"s\": \"\\u00e9\\n\"}");
    ASSERT_EQ(v.kind, Kind::Object);
    ASSERT_EQ(v.members.size(), 3u);
    EXPECT_EQ(v.find("a")->number(), 2);
    // In the order read; the later "a" takes the earlier one's place.
    EXPECT_EQ(v.members[0].key, "b");
    EXPECT_EQ(v.members[1].key, "a");
    const Value& b = *v.find("b");
    ASSERT_EQ(b.items.size(), 4u);
    EXPECT_TRUE(b.items[0].flag);
    EXPECT_EQ(b.items[2].kind, Kind::Null);
    EXPECT_EQ(b.items[3].number(), -150);
    EXPECT_EQ(v.find("s")->text, "\xC3\xA9\n");
    EXPECT_EQ(v.find("missing"), nullptr);
    EXPECT_EQ(b.find("a"), nullptr);
    EXPECT_EQ(parse("{}").members.size(), 0u);
    EXPECT_EQ(parse("[]").items.size(), 0u);
    EXPECT_EQ(parse("\v\f1\t").number(), 1);
    EXPECT_NO_THROW(parse(nested(65, "")));
}

TEST(ModeJson, EscapesOfSurrogates) {
    EXPECT_EQ(parse("\"\\uD83D\\uDE00\"").text, "\xF0\x9F\x98\x80");
    EXPECT_EQ(parse("\"\\uDE00\"").text, "\xEF\xBF\xBD");
    EXPECT_EQ(parse("\"\\uD83Dx\"").text, "\xEF\xBF\xBDx");
    // The escape after a high surrogate is consumed with it: no A.
    EXPECT_EQ(parse("\"\\uD83D\\u0041\"").text, "\xEF\xBF\xBD");
    EXPECT_EQ(parse("\"\\u0041\\u07FF\\uFFFF\"").text, "A\xDF\xBF\xEF\xBF\xBF");
    const char raw[] = {'"', 'a', '"'};
    EXPECT_EQ(parse(raw, sizeof raw).text, "a"); // no terminating zero needed
}

} // namespace
} // namespace qor::modes::script::json
