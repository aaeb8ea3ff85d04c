#include "qor/content/thing_patch_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::content {
namespace {

struct ValueCase {
    std::string key;
    std::string value;
    std::string reason;     // empty: accepted
    std::string after = {}; // the value afterwards (when it differs)
    std::string current = {};
};

TEST(ThingPatchRules, ValuesByKey) {
    const std::string digits = "a whole number from 0 to ";
    const ValueCase cases[] = {
        {"SPEED", "2147483647", ""},
        {"SPEED", "2147483648", digits + "2147483647 (the game reads only the digits)"},
        {"SPEED", "-1", digits + "2147483647 (the game reads only the digits)"},
        {"SPEED", "99999999999999999999999", digits + "2147483647 (the game reads only the digits)"},
        {"WEIGHT", "255", ""},
        {"WEIGHT", "256", digits + "255 (the game reads only the digits)"},
        {"HEALTH", "0x10", digits + "65535 (the game reads only the digits)"},
        {"HEALTH", "", "needs a value"},
        {"MASS", ".5", ""},
        {"MASS", "5.", ""},
        {"MASS", ".", "a number such as 2 or 0.5"},
        {"MASS", "1 2", "a number such as 2 or 0.5"},
        {"EXPERIENCE", "-0.25", ""},
        {"SIZE", "30", "two whole numbers: the width and height (SIZE = 30 30)"},
        {"SIZE", "30 30 30", "two whole numbers: the width and height (SIZE = 30 30)"},
        {"SIZE", "30 -1", "two whole numbers: the width and height (SIZE = 30 30)"},
        {"SIZE", "30\t30", ""},
        {"ZSIZE", "-65535 65535", ""},
        {"Z", "00000000001", "a whole number: how high it's drawn"},
        {"LIGHTCOLOR", "255 128 0", ""},
        {"LIGHTDIRECTION", "360", "degrees, a whole number from 0 to 359"},
        {"LIGHTINTENSITY", "0.5", ""},
        {"LIGHTINTENSITY", "", "a number such as 1 or 0.5"},
        {"EXTENT", "CIRCLE 10.5", ""},
        {"EXTENT", "BOX 10 20", ""},
        {"EXTENT", "CENTER", ""},
        {"EXTENT", "circle 10", "CIRCLE r, BOX w h or CENTER"},
        {"EXTENT", "BOX 10", "CIRCLE r, BOX w h or CENTER"},
        {"EXTENT", "CENTER 1", "CIRCLE r, BOX w h or CENTER"},
        {"DAMAGE", "DamageNormal 5 10", ""},
        {"DAMAGE", "my-func", "a damage function's name (and its numbers)"},
        {"DAMAGE", "", "a damage function's name (and its numbers)"},
        {"SUBCLASS", "small_monster+Undead", "", "SMALL_MONSTER+UNDEAD"},
        {"MATERIAL", "none", "", "NONE"},
        {"FLAGS", "null", "", "NULL"},
        {"SUBCLASS", "UNDEAD + NPC", "names are joined with '+' and no blanks (the game compares each word whole)"},
        {"CLASS", "FOOD+BOGUS", "\"BOGUS\" isn't a CLASS name"},
        {"CLASS", "", "needs a value"},
        // A name the type's current value already holds stays as written.
        {"CLASS", "food+Oddity", "", "FOOD+Oddity", "MONSTER + ODDITY"},
        {"DESCRIPTION", "a=b", "a value can't hold '=' (the game ends it there)"},
        {"DESCRIPTION", "a\vb", "a value can't hold control characters"},
        {"DESCRIPTION", "a\tb", ""},
        {"DESCRIPTION", "red #2", "a value can't hold \" #\" (a patch comment starts there)"},
        {"DESCRIPTION", "", ""},
        {"GLOW", "3", ""},
        // Rule keys are compared exactly: another spelling gets the general checks only.
        {"speed", "fast", ""},
    };
    for (const ValueCase& c : cases) {
        std::string value = c.value;
        EXPECT_EQ(checkThingValue(c.key, value, c.current), c.reason) << c.key << " = " << c.value;
        EXPECT_EQ(value, c.after.empty() ? c.value : c.after) << c.key << " = " << c.value;
    }
}

TEST(ThingPatchRules, KeysAndHelpers) {
    EXPECT_EQ(knownThingKey("speed"), "SPEED");
    EXPECT_EQ(knownThingKey("glow"), std::nullopt);
    EXPECT_EQ(canonicalThingKey("SP EED"), std::nullopt);
    EXPECT_EQ(canonicalThingKey("A=B"), std::nullopt);
    EXPECT_EQ(canonicalThingKey("xfer"), "XFER");
    EXPECT_TRUE(isFixedTypeKey("Xfer"));
    EXPECT_FALSE(isFixedTypeKey("SUBCLASS"));
    for (std::string_view yes : {"5.", ".5", "-0.25", "7"})
        EXPECT_TRUE(isDecimalNumber(yes)) << yes;
    for (std::string_view no : {"-", ".", "-.", "1.2.3", "1e3", "+1", ""})
        EXPECT_FALSE(isDecimalNumber(no)) << no;
    EXPECT_EQ(splitWords(" a\tb\vc  d "), (std::vector<std::string_view>{"a", "b\vc", "d"}));
}

} // namespace
} // namespace qor::content
