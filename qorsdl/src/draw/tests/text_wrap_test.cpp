// UTF-8 decoding and the three line-breaking rules, every code point 1 wide
// unless a case says otherwise.
#include "qorsdl/src/draw/text_wrap.h"
#include "qorsdl/src/draw/utf8_text.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using Lines = std::vector<std::string>;

// 1 for every code point, 10 for W, 0 for tab.
float advance(char32_t c) {
    return c == U'W' ? 10.0f : c == U'\t' ? 0.0f : 1.0f;
}

TEST(Utf8, NextCodePoint) {
    struct Case {
        std::string bytes;
        std::uint32_t codePoint;
        std::size_t position; // after the call
    };
    for (const Case& c : {Case{"A", 'A', 1}, Case{"\xC3\x28", 0xFFFD, 1}, Case{"\xE2\x82\xAC", 0x20AC, 3},
                          Case{"\x80", 0xFFFD, 1}, Case{"\xF0\x9F\x98\x80", 0x1F600, 4}, Case{"\xE2\x82", 0xFFFD, 2},
                          Case{"\xFF\x41", 0xFFFD, 1}, Case{"\xC3\xA9", 0xE9, 2}}) {
        std::size_t at = 0;
        EXPECT_EQ(nextCodePoint(c.bytes, at), c.codePoint) << c.bytes;
        EXPECT_EQ(at, c.position) << c.bytes;
    }
    const Utf8Text text("a\xC3\xA9\xE2\x82\xAC\x80");
    EXPECT_EQ(text.codePoints, (std::vector<std::uint32_t>{'a', 0xE9, 0x20AC, 0xFFFD}));
    EXPECT_EQ(text.offsets, (std::vector<std::size_t>{0, 1, 3, 6, 7}));
}

struct WrapCase {
    std::string text;
    float width;
    Lines lines;
};

TEST(Wrap, GeneralText) {
    const WrapCase cases[] = {
        {"", 5, {""}},
        {"a\n", 5, {"a"}},
        {"a\n\nb", 5, {"a", "", "b"}},
        {"a\r\nb\rc", 5, {"a", "b", "c"}},
        {"a\r\rb", 5, {"a", "b"}},
        {"aaaa bbbb", 5, {"aaaa", "bbbb"}},
        {"abcdefgh", 3, {"abc", "def", "gh"}},
        {"a b\ncdefgh", 3, {"a b", "cde", "fgh"}},
        {"aaaa bbbb cccc", 0, {"aaaa bbbb cccc"}},
        {"aaaa bbbb\ncc", -1, {"aaaa bbbb", "cc"}},
        {"aWb", 3, {"a", "W", "b"}},
        {"a\t\t\tbc", 3, {"a\t\t\tbc"}},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(wrapText(c.text, advance, c.width), c.lines) << c.text << " at " << c.width;
}

TEST(Wrap, TextFieldWords) {
    const WrapCase cases[] = {
        {"", 5, {""}},
        {"ab\n", 5, {"ab", ""}},
        {"ab cd ef", 5, {"ab cd", "ef"}},
        {"abcdefgh ij", 3, {"abcdefgh", "ij"}},
        {"ab\ncd", 9, {"ab", "cd"}},
        {"a\rb", 2, {"a\rb"}},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(wrapWords(c.text, advance, c.width), c.lines) << c.text << " at " << c.width;
}

TEST(Wrap, ShopParagraphs) {
    struct Case {
        std::string text;
        std::size_t maxLines;
        float width;
        Lines lines;
    };
    const Case cases[] = {
        {"", 128, 5, {}},
        {"ab\r\n\r\ncd", 128, 5, {"ab", "cd"}},
        {"ab\r\n\r\ncd", 1, 5, {"ab"}},
        {"aaaa bbbb", 128, 5, {"aaaa", "bbbb"}},
        {"abcdefgh", 128, 3, {"abc", "def", "gh"}},
        {"ab cdefg", 128, 3, {"ab", "cde", "fg"}},
        // A code point wider than the width moves on as a line of its own.
        {"WWW", 128, 3, {"W", "W", "W"}},
        {"aWb", 128, 3, {"a", "W", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapParagraphs(c.text, c.maxLines, advance, c.width), c.lines) << c.text << " at " << c.width;
}

} // namespace
} // namespace qorsdl
