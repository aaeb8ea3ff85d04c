#include "qor/json/json_grammar.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qor::json {
namespace {

// Each fault with the offset it names; the text starts just inside a literal.
TEST(JsonGrammar, StringFaultsNameTheirByte) {
    struct Case {
        std::string_view body;
        GrammarFault fault;
        std::size_t at;
    };
    const Case cases[] = {
        {"abc", GrammarFault::UnclosedString, 3},
        {"ab\\", GrammarFault::UnclosedEscape, 3},
        {"a\tb\"", GrammarFault::ControlByte, 1},
        {"a\\qb\"", GrammarFault::UnknownEscape, 2},
        {"\\u12\"", GrammarFault::BadUnicodeEscape, 4},
        {"\\u12", GrammarFault::BadUnicodeEscape, 4},
        {"\\ud83d\\uzz\"", GrammarFault::BadUnicodeEscape, 8},
        {"\\ud83d\\u00", GrammarFault::BadUnicodeEscape, 10},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        std::string out;
        const GrammarResult r = readStringBody(c.body, pos, out);
        EXPECT_EQ(r.fault, c.fault) << c.body;
        EXPECT_EQ(r.at, c.at) << c.body;
    }
    std::size_t pos = 0;
    std::string out;
    const GrammarResult r = readStringBody("x\\u12", pos, out);
    EXPECT_EQ(r.escapeDigits, 3u);
}

TEST(JsonGrammar, StringsDecodeAndEndPastTheirQuote) {
    // The escape after a high surrogate is its partner: one that is no low
    // surrogate goes into the U+FFFD with it, no A.
    const std::string_view body = R"(\ud83d\ude00\ud83d\u0041\ud83dx\/" tail)";
    std::size_t pos = 0;
    std::string out;
    ASSERT_TRUE(readStringBody(body, pos, out).ok());
    EXPECT_EQ(out,
              "\xf0\x9f\x98\x80\xef\xbf\xbd\xef\xbf\xbd"
              "x/");
    EXPECT_EQ(body.substr(pos), " tail");
}

TEST(JsonGrammar, NumbersReadInFullOrNotAtAll) {
    struct Case {
        std::string_view text;
        std::string_view token;
        bool ok;
    };
    const Case cases[] = {
        {"-0,", "-0", true},     {"1.50]", "1.50", true},   {"2e-3 ", "2e-3", true}, {"1E+3}", "1E+3", true},
        {"1-2", "1", true},      {"1e", "1e", false},       {"-", "-", false},       {"1.2.3", "1.2.3", false},
        {"1e+-2", "1e+", false}, {"1e999", "1e999", false},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        std::string_view token;
        double value = 0;
        const GrammarResult r = readNumber(c.text, pos, token, value);
        EXPECT_EQ(r.ok(), c.ok) << c.text;
        EXPECT_EQ(token, c.token) << c.text;
        EXPECT_EQ(pos, c.token.size()) << c.text;
        if (!c.ok) {
            EXPECT_EQ(r.at, 0u) << c.text;
        }
    }
}

} // namespace
} // namespace qor::json
