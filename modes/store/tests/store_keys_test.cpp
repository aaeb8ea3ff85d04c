// The store's key rules and key parts.
#include "modes/store/store_keys.h"

#include <gtest/gtest.h>

namespace {

using qor::modes::script::keyPartOf;
using qor::modes::script::keyProblem;

TEST(StoreKeys, TheRulesInTheirOrder) {
    const std::string length = "a key is 1-160 letters";
    const std::string part = "each part of a key (between /) is 1-64 letters";
    const std::string letters =
        "a key is a-z, 0-9, _ and - (lower case), its parts joined by / (qor.store.keyOf makes a part of any text)";
    const std::string parts = "a key has at most 8 parts";
    std::string long160;
    for (int i = 0; i < 3; ++i)
        long160 += std::string(52, 'a') + "/";
    long160 += "a";
    ASSERT_EQ(long160.size(), 160u);
    struct Case {
        std::string key;
        std::string problem;
    };
    for (const Case& c :
         std::initializer_list<Case>{{"", length},
                                     {std::string(161, 'a'), length},
                                     {long160, ""},
                                     {"a//b", part},
                                     {"/a", part},
                                     {"a/", part},
                                     {std::string(65, 'a'), part},
                                     {std::string(64, 'a'), ""},
                                     {"Players", letters},
                                     {"a.b", letters},
                                     {"save/con", "\"con\" can't be a part of a key (a device's name on Windows)"},
                                     {"lpt9/x", "\"lpt9\" can't be a part of a key (a device's name on Windows)"},
                                     {"save/com0", ""},
                                     {"save/cons", ""},
                                     {"save/com10", ""},
                                     {"a/b/c/d/e/f/g/h", ""},
                                     {"a/b/c/d/e/f/g/h/i", parts},
                                     {"a/b/c/d/e/f/g/h/", part},
                                     {"players/-42ob", ""}})
        EXPECT_EQ(keyProblem(c.key), c.problem) << c.key;
}

TEST(StoreKeys, PartsMadeOfAnyText) {
    EXPECT_EQ(keyPartOf("Bob"), "-42ob");
    EXPECT_EQ(keyPartOf("con"), "-63on");
    EXPECT_EQ(keyPartOf("lpt1"), "-6cpt1");
    EXPECT_EQ(keyPartOf(""), "-");
    EXPECT_EQ(keyPartOf("a-b"), "a-2db");
    EXPECT_EQ(keyPartOf(std::string("\xe9", 1)), "-e9");
    EXPECT_EQ(keyPartOf(std::string(64, 'z')), std::string(64, 'z'));
    EXPECT_EQ(keyPartOf(std::string(65, 'z')), std::nullopt);
    EXPECT_EQ(keyPartOf(std::string(21, '.'))->size(), 63u);
    EXPECT_EQ(keyPartOf(std::string(22, '.')), std::nullopt);
    // Every part made passes the part rules.
    for (int b = 0; b < 256; ++b) {
        const std::string text = std::string(1, static_cast<char>(b)) + "x";
        const auto made = keyPartOf(text);
        ASSERT_TRUE(made);
        EXPECT_EQ(keyProblem(*made), "") << b;
    }
}

} // namespace
