// The party's pure rules: the size factors, character file stems, an exit's
// map name and the party roll's lines.

#include "modes/coop/party_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::coop {
namespace {

TEST(PartyRules, FactorsByDifficultyAndPartySize) {
    const struct {
        int difficulty, members;
        float health, damage;
    } cases[] = {
        {1, 1, 1.0f, 1.0f}, {1, 4, 2.8f, 1.45f}, {0, 2, 1.15f, 0.85f},  {3, 3, 3.5f, 1.8f},
        {1, 0, 1.0f, 1.0f}, {9, 3, 3.5f, 1.8f},  {-2, 1, 0.75f, 0.75f}, {2, 2, 2.05f, 1.35f},
    };
    for (const auto& c : cases) {
        const PartyScales s = partyScales(c.difficulty, c.members, 0.6f, 0.15f);
        EXPECT_FLOAT_EQ(s.health, c.health) << c.difficulty << " " << c.members;
        EXPECT_FLOAT_EQ(s.damage, c.damage) << c.difficulty << " " << c.members;
    }
    // Normal takes its increments from the options.
    EXPECT_FLOAT_EQ(partyScales(1, 3, 1.0f, 0.5f).health, 3.0f);
    EXPECT_FLOAT_EQ(partyScales(1, 3, 1.0f, 0.5f).damage, 2.0f);
}

TEST(PartyRules, CharacterStemsCleanTheKeyAndHashAllOfIt) {
    // FNV-1a of "Ana".
    std::uint32_t h = 0x811c9dc5u;
    for (char c : std::string("Ana"))
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", h);
    EXPECT_EQ(characterStem("Ana"), std::string("Ana-") + hex);
    EXPECT_EQ(characterStem("An a/b").substr(0, 7), "An_a_b-");
    EXPECT_EQ(characterStem("../..").substr(0, 6), "_____-");
    const std::string a = std::string(40, 'k') + "1", b = std::string(40, 'k') + "2";
    EXPECT_EQ(characterStem(a).substr(0, 41), std::string(40, 'k') + "-");
    EXPECT_EQ(characterStem(a).size(), 49u);
    EXPECT_NE(characterStem(a), characterStem(b));
}

TEST(PartyRules, ExitMapNames) {
    const struct {
        std::string text, name;
    } cases[] = {{"war02a.map", "war02a"},
                 {"Con03B:Entrance", "Con03B"},
                 {":Start", ""},
                 {"Wiz05A.map:Start", "Wiz05A"},
                 {"", ""},
                 {std::string("Ab\0c.map", 8), "Ab"}};
    for (const auto& c : cases)
        EXPECT_EQ(exitMapName(c.text), c.name) << c.text;
}

TEST(PartyRules, RollLinesWriteAndReadBack) {
    PartyRecord r{"Ana/id", "An\ta", 1, "Wiz02A", 1234.5f, 0.1f, {3, 17}};
    EXPECT_EQ(rollLine(r), "Ana/id\tAn a\t1\tWiz02A\t1234.5\t0.100000001\t3,17");
    const auto back = readRollLine(rollLine(r) + "\r");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->key, "Ana/id");
    EXPECT_EQ(back->name, "An a");
    EXPECT_EQ(back->map, "Wiz02A");
    EXPECT_EQ(back->x, 1234.5f);
    EXPECT_EQ(back->y, 0.1f);
    EXPECT_EQ(back->followers, (std::vector<std::uint32_t>{3, 17}));

    const auto empty = readRollLine("Ana\tAna\t1\tWiz02A\t10.5\t20\t");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->followers.empty());
    EXPECT_EQ(empty->playerClass, 1);
    // Class 257 keeps its low byte; fields past the seventh are ignored.
    const auto extra = readRollLine("K\tN\t257\tM\t1\t2\t,5,\tmore");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->playerClass, 1);
    EXPECT_EQ(extra->followers, (std::vector<std::uint32_t>{5}));

    for (const char* bad : {"Ana\tAna\t1\tWiz02A\t10.5\tabc\t", "Ana\tAna\t1\tWiz02A\t10.5\t20",
                            "\tAna\t1\tWiz02A\t10.5\t20\t", "Ana\tAna\tx\tWiz02A\t10.5\t20\t",
                            "Ana\tAna\t1\tWiz02A\t10.5\t20\t4294967296", "Ana\tAna\t1\tWiz02A\tnan\t20\t", ""})
        EXPECT_FALSE(readRollLine(bad)) << bad;
}

} // namespace
} // namespace qor::coop
