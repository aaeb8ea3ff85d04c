#include "qor/json/json_text.h"
#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qor::json {
namespace {

// Reads one string literal; "error: <text>" when it throws.
std::string readStringOrError(std::string_view text) {
    Reader r{text, 0};
    try {
        return readString(r);
    } catch (const FormatError& e) {
        return std::string("error: ") + e.what();
    }
}

TEST(JsonQuote, EscapesOnlyWhatItMust) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain / slash", R"("plain / slash")"},
        {"tab\tlf\ncr\r", R"("tab\tlf\ncr\r")"},
        {"q\"b\\", R"("q\"b\\")"},
        {std::string("\x08\x0c\x01\x1f", 4), R"("\u0008\u000c\u0001\u001f")"},
        {std::string(1, '\0'), R"("\u0000")"},
        {"\x7f\x80\xc3\xa9\xff", "\"\x7f\x80\xc3\xa9\xff\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quote(c.in), c.out) << c.in;
}

TEST(JsonReadString, DecodesEscapes) {
    struct Case {
        std::string_view text;
        std::string decoded;
    };
    const Case cases[] = {
        {R"("abc")", "abc"},
        {" \t\v\f\r\n\"x\"", "x"},
        {"\"raw\ttab and \x01\"", "raw\ttab and \x01"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\"\\\/\q")", "\"\\/q"},
        {R"("\u0041\u004a")", "AJ"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\u00e9")", "\xc3\xa9"},
        {R"("\u20AC")", "\xe2\x82\xac"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        // A surrogate without its partner becomes U+FFFD; what follows is kept.
        {R"("\ud83dx")", "\xef\xbf\xbdx"},
        // The escape after a high surrogate is its partner even when it is no
        // low surrogate: both give one U+FFFD.
        {R"("\ud83d\u0041")", "\xef\xbf\xbd"},
        {R"("\ude00")", "\xef\xbf\xbd"},
        {"\"caf\xc3\xa9\"", "caf\xc3\xa9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readStringOrError(c.text), c.decoded) << c.text;
}

TEST(JsonReadString, QuotedTextReadsBackAsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string quoted = quote(all);
    Reader r{quoted, 0};
    EXPECT_EQ(readString(r), all);
    EXPECT_EQ(r.pos, quoted.size());
}

TEST(JsonReadString, RejectsMalformedLiterals) {
    struct Case {
        std::string_view text;
        std::string error;
    };
    const Case cases[] = {
        {"", "sidecar: expected a string at 0"},           {"  x", "sidecar: expected a string at 2"},
        {R"("abc)", "sidecar: unterminated string at 4"},  {R"("a\)", "sidecar: bad escape at 3"},
        {R"("\u12")", "sidecar: bad escape at 3"},         {R"("\u12x4")", "sidecar: bad escape at 5"},
        {R"("\u-001")", "sidecar: bad escape at 3"},       {R"("\u 0x1")", "sidecar: bad escape at 3"},
        {R"("\ud83d\uzzzz")", "sidecar: bad escape at 9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readStringOrError(c.text), "error: " + c.error) << c.text;
}

TEST(JsonReadValue, StepsOverOneValue) {
    struct Case {
        std::string_view text;
        std::string_view raw;
    };
    const Case cases[] = {
        {" 12 ", "12"},
        {"true,", "true"},
        {"-1.5e+3]", "-1.5e+3"},
        {"nonsense}", "nonsense"},
        {R"("a,b" x)", R"("a,b")"},
        {"{}", "{}"},
        {"[ ]", "[ ]"},
        {"{ \"a\" : [1, {\"b\": null}],\n \"c\": \"}\" } tail", "{ \"a\" : [1, {\"b\": null}],\n \"c\": \"}\" }"},
    };
    for (const auto& c : cases) {
        Reader r{c.text, 0};
        const std::string_view raw = readValue(r);
        EXPECT_EQ(raw, c.raw) << c.text;
        EXPECT_EQ(raw.data() + raw.size(), c.text.data() + r.pos) << c.text;
    }
}

TEST(JsonReadValue, RejectsMalformedValues) {
    struct Case {
        std::string_view text;
        std::string error;
    };
    const Case cases[] = {
        {"", "sidecar: expected a value at 0"},
        {"  ", "sidecar: expected a value at 2"},
        {"@", "sidecar: unexpected character at 0"},
        {"[1,]", "sidecar: unexpected character at 3"},
        {R"({"a":1,})", "sidecar: expected a string at 7"},
        {R"({"a" 1})", "sidecar: expected ':' at 5"},
        {R"({"a")", "sidecar: expected ':' at 4"},
        {"[1}", "sidecar: expected ',' at 2"},
        {"[1 2]", "sidecar: expected ',' at 3"},
        {"[1", "sidecar: expected ',' at 2"},
        {R"({1:2})", "sidecar: expected a string at 1"},
    };
    for (const auto& c : cases) {
        Reader r{c.text, 0};
        try {
            readValue(r);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.what(), c.error) << c.text;
        }
    }
}

TEST(JsonReadValue, NestingIsBounded) {
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += i % 2 ? "{\"k\":" : "[";
        text += "0";
        for (int i = depth - 1; i >= 0; --i)
            text += i % 2 ? "}" : "]";
        return text;
    };
    const std::string deepest = nested(kMaxNesting);
    Reader ok{deepest, 0};
    EXPECT_EQ(readValue(ok), deepest);

    // Far deeper input must fail cleanly instead of exhausting the stack.
    for (const int depth : {kMaxNesting + 1, 100000}) {
        const std::string text = nested(depth);
        Reader r{text, 0};
        try {
            readValue(r);
            ADD_FAILURE() << "depth " << depth << " read";
        } catch (const FormatError& e) {
            EXPECT_STREQ(e.what(), "sidecar: nested too deeply at 192") << depth;
        }
    }
}

} // namespace
} // namespace qor::json
