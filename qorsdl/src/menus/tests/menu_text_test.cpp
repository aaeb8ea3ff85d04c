#include "qorsdl/src/menus/menu_text.h"
#include "qorsdl/src/menus/eye_animation.h"
#include "qorsdl/src/menus/menu_script.h"
#include "qorsdl/src/menus/menus.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(MenuText, PlaceholdersFilledInOrder) {
    const std::string two[2] = {"Ann", "Wizard"};
    const std::string one[1] = {"Ann"};
    struct Case {
        const char* text;
        const std::string* args;
        std::size_t count;
        const char* want;
    };
    const Case cases[] = {
        {"%s the %ls", two, 2, "Ann the Wizard"},
        {"%S and %s.", one, 1, "Ann and ."},
        {"100%", two, 2, "100%"},
        {"%d left", two, 2, "%d left"},
        {"50%% off", two, 2, "50% off"},
        {"a %l", two, 2, "a %l"},
        {"%lS!", two, 2, "Ann!"},
        {"", two, 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillPlaceholders(c.text, c.args, c.count), c.want) << c.text;
}

TEST(MenuText, TypedNamesCleaned) {
    const std::u16string def = u"Jack";
    EXPECT_EQ(cleanCharacterName(u"  /Bob ", def), u"-Bob");
    EXPECT_EQ(cleanCharacterName(u"B/ob", def), u"B/ob");
    EXPECT_EQ(cleanCharacterName(u" \t\u3000 ", def), u"Jack");
    EXPECT_EQ(cleanCharacterName(u":x\u3000", def), u"-x");
}

TEST(MenuText, FilePrefixKeepsOnlyPlainCharacters) {
    struct Case {
        std::u16string name;
        const char* want;
    };
    const Case cases[] = {
        {u"Tester", "T"}, // a Latin name: its first letter
        {u"", "Player"},  // nothing typed
        {u"/", "Player"}, // a slash is never part of a file name
        {u".", "Player"}, // nor a dot
        {u":", "Player"},
        {u"\u4e2d\u6587x", "Nex"}, // bytes 2D 4E 87 65 78: only the letters stay
        {u"\u2e2e", "Player"},     // "..": a path step made of bytes
        {u"\u3141\u3141\u3141\u3141", "A1A1A1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(characterFilePrefix(c.name), c.want);
}

TEST(MenuScript, CommandsParsed) {
    using K = MenuCommand::Kind;
    struct Case {
        const char* text;
        K kind;
        std::uint32_t id;
        bool bang;
        const char* typed;
    };
    const Case cases[] = {
        {"111", K::Click, 111, false, ""},
        {"4001!", K::Click, 4001, true, ""},
        {"~601", K::Point, 601, false, ""},
        {"~4003!", K::Point, 4003, true, ""},
        {"751=Tester", K::Type, 751, false, "Tester"},
        {"751=~a=b", K::Type, 751, false, "~a=b"},
        {"+500", K::Wait, 500, false, ""},
        {"+", K::Wait, 0, false, ""},
        {"", K::Click, 0, false, ""},
        {"abc", K::Click, 0, false, ""},
        {"999999999", K::Click, 999999999, false, ""},
        {"4294967297", K::Bad, 0, false, ""},
        {"+99999999999", K::Bad, 0, false, ""},
        {"~12345678901", K::Bad, 0, false, ""},
    };
    for (const Case& c : cases) {
        const MenuCommand m = parseMenuCommand(c.text);
        EXPECT_EQ(m.kind, c.kind) << c.text;
        EXPECT_EQ(m.id, c.id) << c.text;
        EXPECT_EQ(m.bang, c.bang) << c.text;
        EXPECT_EQ(m.text, c.typed) << c.text;
    }
}

TEST(EyeAnimation, TicksFromTheSeed) {
    EyeAnimation eyes;
    eyes.step();
    EXPECT_TRUE(eyes.eyes[0].closed);
    EXPECT_EQ(eyes.eyes[0].countdown, 113);
    EXPECT_EQ(eyes.eyes[1].countdown, 2);
    EXPECT_EQ(eyes.eyes[2].countdown, 4);
    EXPECT_EQ(eyes.eyes[3].countdown, 6);
    EXPECT_EQ(eyes.eyes[4].countdown, 7);
    EXPECT_EQ(eyes.random, 2829383019u);
    eyes.step();
    eyes.step();
    EXPECT_FALSE(eyes.eyes[1].closed);
    EXPECT_EQ(eyes.eyes[1].countdown, 109);
    EXPECT_EQ(eyes.eyes[1].blink, 60);
    EXPECT_FALSE(eyes.eyes[1].closed);
    EXPECT_FALSE(eyes.shown(eyes.eyes[1])); // opened, still blinking
    EXPECT_FALSE(eyes.eyes[4].closed);
    EXPECT_EQ(eyes.eyes[4].flicker, 4);
}

TEST(EyeAnimation, SameSeedSameRun) {
    // The background's eyes from the seed 12345 tick the same way every time.
    EyeAnimation a, b;
    a.random = b.random = 12345;
    std::vector<int> shownA, shownB;
    for (int t = 0; t < 400; ++t) {
        a.step();
        b.step();
        int maskA = 0, maskB = 0;
        for (int i = 0; i < 5; ++i) {
            maskA |= a.shown(a.eyes[static_cast<std::size_t>(i)]) << i;
            maskB |= b.shown(b.eyes[static_cast<std::size_t>(i)]) << i;
        }
        shownA.push_back(maskA);
        shownB.push_back(maskB);
    }
    EXPECT_EQ(shownA, shownB);
    EXPECT_NE(std::count(shownA.begin(), shownA.end(), 0), 400); // eyes do show
}

TEST(ModeAddress, Parsed) {
    EXPECT_FALSE(Menus::parseModeAddress("@hostnetmode:"));
    EXPECT_FALSE(Menus::parseModeAddress("@solomode:"));
    EXPECT_FALSE(Menus::parseModeAddress("1.2.3.4:18590"));
    EXPECT_EQ(Menus::parseModeAddress("@solomode:Tide"), (std::pair<std::string, bool>{"Tide", true}));
    EXPECT_EQ(Menus::parseModeAddress("@hostnetmode:Tide"), (std::pair<std::string, bool>{"Tide", false}));
    EXPECT_EQ(Menus::modeAddress("Tide", true), "@solomode:Tide");
}

} // namespace
} // namespace qorsdl
