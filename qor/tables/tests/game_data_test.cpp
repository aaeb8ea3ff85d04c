#include "qor/tables/game_data.h"

#include "qor/core/files.h"
#include "qor/core/rounding.h"
#include "qor/core/tests/rounding_mode.h"
#include "qor/crypto/cipher.h"
#include "qor/crypto/tests/installed_key_table.h"
#include "testdata/test_key_table.h"
#include "testdata/text_table_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::things::GameData;
using qor::things::GameDataKey;
using qor::things::gameNumber;
using qor::things::gameNumberByKey;

std::vector<float> valuesOf(const GameData& t, std::string_view name, std::uint32_t flags = 0) {
    const auto* v = t.find(name, flags);
    return v ? *v : std::vector<float>{-999.0f};
}

TEST(GameData, SoloAndArenaChoices) {
    const GameData t(
        "Speed = 5;\nSOLO Speed = 3;\nARENA Speed = 7;\n"
        "ARENA OnlyArena = 1;\nSOLO OnlySolo = 2;\n");
    const struct {
        const char* name;
        std::uint32_t flags;
        float answer; // NAN: no answer
    } cases[] = {
        {"Speed", 0, 7},          {"Speed", 0x800, 3},       {"Speed", 0x200000, 3},    {"Speed", 0x2000, 7},
        {"Speed", 0x2800, 5},     {"Speed", 0x202000, 5},    {"OnlyArena", 0x800, NAN}, {"OnlyArena", 0, 1},
        {"OnlyArena", 0x2000, 1}, {"OnlySolo", 0x2000, NAN}, {"OnlySolo", 0x800, 2},    {"Missing", 0, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        GameDataKey key(c.name);
        const auto* byName = t.find(c.name, c.flags);
        const auto* byKey = t.findByKey(key, c.flags);
        EXPECT_EQ(byName, byKey);
        if (std::isnan(c.answer)) {
            EXPECT_EQ(byName, nullptr);
        } else {
            ASSERT_NE(byName, nullptr);
            EXPECT_EQ(byName->at(0), c.answer);
        }
        const float number = std::isnan(c.answer) ? 0.0f : c.answer;
        EXPECT_EQ(gameNumber(&t, c.name, c.flags, 0), number);
        EXPECT_EQ(gameNumberByKey(&t, key, c.flags, 0), number);
    }
    EXPECT_EQ(t.numberNoSolo("Speed", 0), 7.0f);
    EXPECT_EQ(t.numberNoSolo("OnlySolo", 0), 0.0f);
    EXPECT_EQ(t.entries.size(), 5u);
    EXPECT_EQ(t.entries[1].kind, 1);
    EXPECT_EQ(t.entries[2].kind, 2);
}

TEST(GameData, NamesAndPrefixesIgnoreCase) {
    const GameData t(
        "XPTable = 1 2;\nsolo Mana = 3;\nArena Mana = 4;\n"
        "SOLO # forgotten by the comment\nHealth = 9;\n");
    EXPECT_EQ(valuesOf(t, "xptable"), (std::vector<float>{1, 2}));
    EXPECT_EQ(valuesOf(t, "XPTABLE"), (std::vector<float>{1, 2}));
    EXPECT_EQ(valuesOf(t, "MANA", 0x800), std::vector<float>{3});
    EXPECT_EQ(valuesOf(t, "mana", 0x2000), std::vector<float>{4});
    ASSERT_EQ(t.entries.size(), 4u);
    EXPECT_EQ(t.entries[0].name, "XPTable"); // kept as written
    EXPECT_EQ(t.entries[3].name, "Health");
    EXPECT_EQ(t.entries[3].kind, 0);
    EXPECT_EQ(valuesOf(t, "health", 0x2000), std::vector<float>{9});
}

// The index hash folds small letters to capitals before FNV-1a; only ASCII
// letters pair up.
TEST(GameData, NameHashAndEquality) {
    const struct {
        std::string_view name;
        std::uint64_t hash;
    } hashes[] = {
        {"", 0xcbf29ce484222325ull},        {"A", 0xaf63fc4c860222ecull},       {"a", 0xaf63fc4c860222ecull},
        {"XPTABLE", 0xe84cdb2f0e82976full}, {"XPTable", 0xe84cdb2f0e82976full},
    };
    for (const auto& h : hashes)
        EXPECT_EQ(qor::things::nameHash(h.name), h.hash) << h.name;
    EXPECT_TRUE(qor::things::namesEqual("XPTable", "xptABLE"));
    EXPECT_FALSE(qor::things::namesEqual("XPTable", "XPTabl"));
    EXPECT_FALSE(qor::things::namesEqual("\xC4", "\xE4"));
    EXPECT_FALSE(qor::things::namesEqual("[", "{"));
}

TEST(GameData, ValuesText) {
    std::string many = "Many =";
    for (int i = 1; i <= 300; ++i)
        many += " " + std::to_string(i);
    many += ";\n";
    const GameData t(
        "Commas = 1, 2,,3;\nNone = ;\nWords = 12abc abc -1.5e2 0x10 .25;\n"
        "Nul = 4" +
        std::string(1, '\0') + "5;\n" + many +
        "// Commented = 1;\nLost = 1 abc//note\nKept = 2;\nGone//note = 5;\nAfter = 6;\n");
    EXPECT_EQ(valuesOf(t, "Commas"), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(valuesOf(t, "None"), std::vector<float>{});
    EXPECT_EQ(gameNumber(&t, "None", 0, 0), 0.0f);
    EXPECT_EQ(valuesOf(t, "Words"), (std::vector<float>{12, 0, -150, 16, 0.25f}));
    EXPECT_EQ(valuesOf(t, "Nul"), (std::vector<float>{4, 5}));
    const auto many255 = valuesOf(t, "Many");
    ASSERT_EQ(many255.size(), 255u);
    EXPECT_EQ(many255.back(), 255.0f);
    EXPECT_EQ(gameNumber(&t, "Many", 0, 255), 0.0f);
    EXPECT_EQ(t.find("Commented", 0), nullptr);
    EXPECT_EQ(valuesOf(t, "Kept"), std::vector<float>{2});
    // A name with "//" inside goes with the rest of its line.
    EXPECT_EQ(t.find("Gone", 0), nullptr);
    EXPECT_EQ(t.find("Gone//note", 0), nullptr);
    EXPECT_EQ(valuesOf(t, "After"), std::vector<float>{6});
    // A values text is not cut by "//": its pieces are just not numbers.
    EXPECT_EQ(valuesOf(t, "Lost"), (std::vector<float>{1, 0}));
}

// Values that run on past a missing ';' stop at a line that starts another
// entry, and a name that ends the text stays; both used to lose data.
TEST(GameData, MissingSemicolonAndLastNameKeepData) {
    const GameData t(
        "First = 1 2\n   3\n\nSecond = 4;\nSOLO Third = 5\nARENA Fourth = 6;\n"
        "Tight =7;\nAfterTight = 8;\nLast");
    EXPECT_EQ(valuesOf(t, "First"), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(valuesOf(t, "Second"), std::vector<float>{4});
    EXPECT_EQ(valuesOf(t, "Third", 0x800), std::vector<float>{5});
    EXPECT_EQ(valuesOf(t, "Fourth"), std::vector<float>{6});
    EXPECT_EQ(valuesOf(t, "Tight"), std::vector<float>{7});
    EXPECT_EQ(valuesOf(t, "AfterTight"), std::vector<float>{8});
    ASSERT_NE(t.find("Last", 0), nullptr);
    EXPECT_TRUE(t.find("Last", 0)->empty());

    const GameData noSemicolon("Alone = 1 2");
    EXPECT_EQ(valuesOf(noSemicolon, "Alone"), (std::vector<float>{1, 2}));
    const GameData padded(std::string("A = 1;\n") + std::string(3, '\0'));
    EXPECT_EQ(padded.entries.size(), 1u); // cipher padding makes no entry
}

TEST(GameData, KeysFollowTheTable) {
    const GameData one("A = 1;\nB = 2;\n");
    const GameData two("B = 20;\nA = 10;\n");
    const GameData empty;
    GameDataKey a("a");

    EXPECT_EQ(gameNumberByKey(&one, a, 0, 0), 1.0f);
    EXPECT_EQ(a.cache.load() >> 32, one.generation);
    EXPECT_EQ(gameNumberByKey(&two, a, 0, 0), 10.0f);
    EXPECT_EQ(gameNumberByKey(&one, a, 0, 0), 1.0f);
    EXPECT_EQ(gameNumberByKey(&empty, a, 0, 0), 0.0f);
    EXPECT_EQ(gameNumberByKey(nullptr, a, 0, 0), 0.0f);
    EXPECT_NE(one.generation, two.generation);
    EXPECT_NE(one.generation, 0u);

    // Once resolved, a key is trusted: its cached slot is read without
    // looking the name up again (B's slot makes it answer B).
    EXPECT_EQ(gameNumberByKey(&one, a, 0, 0), 1.0f);
    a.cache.store((std::uint64_t{one.generation} << 32) | 2u);
    EXPECT_EQ(gameNumberByKey(&one, a, 0, 0), 2.0f);

    GameDataKey absent("Nothing");
    EXPECT_EQ(one.findByKey(absent, 0), nullptr);
    EXPECT_EQ(absent.cache.load(), std::uint64_t{one.generation} << 32);
}

TEST(GameData, MovedAndDefaultTablesAnswer) {
    GameData source("Speed = 5;\n");
    GameDataKey key("Speed");
    EXPECT_EQ(gameNumberByKey(&source, key, 0, 0), 5.0f);
    const GameData moved = std::move(source);
    EXPECT_EQ(gameNumberByKey(&moved, key, 0, 0), 5.0f);
    EXPECT_EQ(gameNumber(&moved, "speed", 0, 0), 5.0f);
    const GameData none;
    EXPECT_EQ(none.find("Speed", 0), nullptr);
    EXPECT_EQ(none.findByKey(key, 0), nullptr);
}

TEST(GameData, ThreadsShareOneKeyAcrossTables) {
    const GameData one("X = 1;\n");
    const GameData two("X = 2;\n");
    GameDataKey key("X");
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int n = 0; n < 4; ++n) {
        threads.emplace_back([&, n] {
            for (int i = 0; i < 5000; ++i) {
                const GameData& t = (i + n) % 2 ? one : two;
                if (gameNumberByKey(&t, key, 0, 0) != ((i + n) % 2 ? 1.0f : 2.0f))
                    ++wrong;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(GameData, ParsingKeepsTheThreadsRounding) {
    for (bool truncate : {false, true}) {
        const int saved = qor::setTruncation(truncate);
        const GameData t("Tenth = 0.1;\n");
        EXPECT_EQ(qor::truncationOn(), truncate);
        if (saved != -1)
            qor::restoreRounding(saved);
        EXPECT_EQ(valuesOf(t, "Tenth"), std::vector<float>{0.1f});
    }
}

TEST(GameData, LoadsEncipheredFile) {
    const auto path = qor::testdata::writeEncipheredTable("gamedata.bin", qor::kGameDataKey,
                                                          "# rules\nBaseHealth = 100 150;\nSOLO BaseHealth = 75;\n");
    const GameData t = qor::things::loadGameData(path, {}, qor::testdata::testKeyTable());
    EXPECT_EQ(gameNumber(&t, "basehealth", 0x2000, 1), 150.0f);
    EXPECT_EQ(gameNumber(&t, "BaseHealth", 0x800, 0), 75.0f);
    EXPECT_EQ(t.entries.size(), 2u);

    EXPECT_THROW(qor::things::loadGameData(path.parent_path() / "missing.bin", {}, qor::testdata::testKeyTable()),
                 std::system_error);
}

// Two tables in one process, neither installed: each load deciphers with the
// table it is given and leaves the process's table as it was.
TEST(GameData, LoadsWithTheKeyTableItIsGiven) {
    const auto first = qor::testdata::testKeyTable();
    qor::KeyTable second;
    std::transform(first.begin(), first.end(), second.begin(), [](std::uint8_t v) { return std::uint8_t(v + 1); });
    const bool installedBefore = qor::test::keyTableInstalled();

    const auto firstPath =
        qor::testdata::writeEncipheredTable("gamedata-first.bin", qor::kGameDataKey, "BaseHealth = 100;\n");
    std::string text = "BaseHealth = 200;\n";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    qor::gameFileCipher(qor::kGameDataKey, second).encipher(bytes.data(), bytes.size());
    const auto secondPath = firstPath.parent_path() / "gamedata-second.bin";
    qor::writeFile(secondPath, bytes.data(), bytes.size());

    const GameData a = qor::things::loadGameData(firstPath, {}, first);
    const GameData b = qor::things::loadGameData(secondPath, {}, second);
    EXPECT_EQ(gameNumber(&a, "BaseHealth", 0, 0), 100.0f);
    EXPECT_EQ(gameNumber(&b, "BaseHealth", 0, 0), 200.0f);
    EXPECT_EQ(qor::test::keyTableInstalled(), installedBefore);
}

} // namespace
