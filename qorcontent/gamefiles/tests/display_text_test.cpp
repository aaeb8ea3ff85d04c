#include "qorcontent/gamefiles/display_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace videotools::content;

namespace {

TEST(DisplayText, ValidUtf8KeepsGoodTextAndMarksEachBadByte) {
    struct Case {
        std::string in;
        bool valid;
        std::string out;
    };
    const std::string mark = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"", true, ""},
        {"plain", true, "plain"},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         false, "a" + mark + "b"},
        {"\xC3", false, mark},                                  // cut short
        {"\xC0\xAF", false, mark + mark},                       // over-long '/'
        {"\xE0\x80\xAF", false, mark + mark + mark},            // over-long, three bytes
        {"\xED\xA0\x80", false, mark + mark + mark},            // an encoded surrogate
        {"\xF4\x90\x80\x80", false, mark + mark + mark + mark}, // above U+10FFFF
        {"\x80x", false, mark + "x"},                           // a lone continuation byte
        {std::string("a\0b", 3), true, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidUtf8(c.in), c.valid) << c.in;
        EXPECT_EQ(validUtf8(c.in), c.out) << c.in;
        EXPECT_TRUE(isValidUtf8(validUtf8(c.in)));
    }
}

TEST(DisplayText, CutsBetweenCharacters) {
    const std::string euro = "\xE2\x82\xAC";
    EXPECT_EQ(utf8Prefix("abc", 5), "abc");
    EXPECT_EQ(utf8Prefix("ab" + euro, 4), "ab");
    EXPECT_EQ(utf8Prefix("ab" + euro, 5), "ab" + euro);
    EXPECT_EQ(utf8Prefix(euro, 0), "");
    EXPECT_EQ(shortenedText(std::string(60, 'x'), 60), std::string(60, 'x'));
    EXPECT_EQ(shortenedText(std::string(61, 'x'), 60), std::string(57, 'x') + "...");
    // A three-byte character at bytes 56 to 58 goes whole.
    const std::string wide = std::string(56, 'x') + euro + "yy";
    EXPECT_EQ(shortenedText(wide, 60), std::string(56, 'x') + "...");
    const std::string atEdge = std::string(54, 'x') + euro + "yyyy";
    EXPECT_EQ(shortenedText(atEdge, 60), std::string(54, 'x') + euro + "...");
    EXPECT_EQ(shortenedText("abcd", 2), "...");
}

} // namespace
