#include "mapedit/mod_access/mod_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::mapedit::isModFileName;
using qor::mapedit::modNamesClash;

TEST(ModFileName, AcceptsPortableNames) {
    for (const char* name : {"server/main.luau", "ui/preview.luau", "assets/\xC3\xBC.png", ".hidden", "a/b/c/d/e/f/g/h",
                             "com10.txt", "x", "main.luau.saving2"})
        EXPECT_TRUE(isModFileName(name)) << name;
    EXPECT_TRUE(isModFileName(std::string(128, 'a')));
}

TEST(ModFileName, RefusesNamesThatLeaveOrBreakTheFolder) {
    for (const char* name : {"a/b/c/d/e/f/g/h/i",
                             "",
                             "/x",
                             "x/",
                             "a//b",
                             "./x",
                             "a/../b",
                             "..",
                             "x.",
                             "x ",
                             "Con.txt",
                             "lpt7",
                             "NUL",
                             "dir/aux.luau",
                             "LPT1.txt",
                             "con.luau",
                             "a\\b",
                             "a:b",
                             "a*b",
                             "a\tb",
                             "a\x7F",
                             "a<b",
                             "a|b",
                             "a?b",
                             "a\"b",
                             "main.luau.SAVING",
                             "x.saving"})
        EXPECT_FALSE(isModFileName(name)) << name;
    EXPECT_FALSE(isModFileName(std::string(129, 'a')));
}

TEST(ModFileName, RefusesMalformedUtf8) {
    for (const std::string& name :
         {std::string("a\xC0\xAF"), std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80"), std::string("\x80"),
          std::string("ab\xE2\x82"), std::string("\xF8\x88\x80\x80\x80"), std::string("\xC3(")})
        EXPECT_FALSE(isModFileName(name));
    EXPECT_TRUE(isModFileName("\xF4\x8F\xBF\xBF"));
    EXPECT_TRUE(isModFileName("\xE2\x82\xAC"));
}

TEST(ModFileName, ClashesIgnoreAsciiCaseAndFolders) {
    struct Case {
        const char* a;
        const char* b;
        bool clash;
    };
    for (const Case& c :
         {Case{"Main.luau", "main.luau", true}, Case{"ui", "ui/main.luau", true}, Case{"UI/x", "ui", true},
          Case{"ui/main.luau", "UI", true}, Case{"ui", "uix/a", false}, Case{"a", "a", false},
          Case{"ui/a", "ui/b", false}, Case{"\xC3\xBC", "\xC3\x9C", false}, Case{"a/B/c", "A/b", true}}) {
        EXPECT_EQ(modNamesClash(c.a, c.b), c.clash) << c.a << " / " << c.b;
        EXPECT_EQ(modNamesClash(c.b, c.a), c.clash) << c.b << " / " << c.a;
    }
}

TEST(ModFileName, LowerAsciiFoldsOnlyAsciiLetters) {
    EXPECT_EQ(qor::mapedit::lowerAscii("AbZ-\xC3\x9C@["), "abz-\xC3\x9C@[");
}

TEST(ModFileName, CutsNeverSplitACharacter) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string cut;
    };
    const std::string e = "\xC3\xA9";            // two bytes
    const std::string euro = "\xE2\x82\xAC";     // three
    const std::string clef = "\xF0\x9D\x84\x9E"; // four
    for (const Case& c :
         {Case{"abc", 3, "abc"}, Case{"abcd", 3, "abc"}, Case{"a" + e, 2, "a"}, Case{"a" + e, 3, "a" + e},
          Case{"ab" + euro, 4, "ab"}, Case{"ab" + euro, 5, "ab" + euro}, Case{"a" + clef, 4, "a"},
          Case{clef + "z", 4, clef}, Case{"ab\x80\x80\x80\x80", 4, "ab\x80\x80"}, Case{"", 0, ""}, Case{"x", 0, ""}})
        EXPECT_EQ(qor::mapedit::cutWholeCharacters(c.text, c.limit), c.cut) << c.text << " " << c.limit;
}

} // namespace
