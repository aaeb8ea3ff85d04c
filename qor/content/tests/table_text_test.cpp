#include "qor/content/table_text.h"

#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::content {
namespace {

using namespace std::string_literals;

std::string spanOf(const TableText& t, std::size_t b, std::size_t e) {
    return t.text.substr(b, e - b);
}

TEST(TableText, GameDataStatementsWithMarkersAndComments) {
    const TableText t = readTableText(TableKind::GameData,
                                      "# rules\n"
                                      "A = 1;\n"
                                      "SOLO B = 1 2 ;\n"
                                      "solo arena C = x; // note\n"
                                      "D = ;\n"
                                      "E = tail\n\0\0\0"s);
    ASSERT_EQ(t.records.size(), 1u);
    const auto& e = t.records[0].entries;
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].key, "A");
    EXPECT_EQ(e[1].mode, TableMode::Solo);
    EXPECT_EQ(e[1].value, "1 2");
    EXPECT_EQ(spanOf(t, e[1].begin, e[1].end), "SOLO B = 1 2 ;");
    EXPECT_EQ(e[2].mode, TableMode::Arena); // the last marker counts, the first begins it
    EXPECT_EQ(spanOf(t, e[2].begin, e[2].end), "solo arena C = x;");
    EXPECT_EQ(e[3].value, "");
    EXPECT_EQ(e[3].valueBegin, e[3].valueEnd);
    EXPECT_EQ(t.text[e[3].valueBegin], ';');
    // Without a ";" the value runs to the end of the text.
    EXPECT_EQ(e[4].key, "E");
    EXPECT_EQ(e[4].end, t.text.size());
    EXPECT_EQ(t.textEnd, t.text.size() - 3);
    EXPECT_EQ(t.records[0].insertAt, t.textEnd);
}

TEST(TableText, MonsterRecordsMarkersAndPadding) {
    const std::string text =
        "Goblin\n"
        "  HEALTH 10\n"
        "  ARENA SPEED 3 STATUS x\n"
        "  RUN_MULTIPLIER 2\n"
        "END\n"
        "Bat\n"
        "  HEALTH\n";
    const TableText plain = readTableText(TableKind::Monster, text);
    const TableText padded = readTableText(TableKind::Monster, text + "\0\0\0\0"s);
    for (const TableText* t : {&plain, &padded}) {
        ASSERT_EQ(t->records.size(), 2u);
        const TableRecord& g = t->records[0];
        EXPECT_EQ(g.name, "Goblin");
        ASSERT_EQ(g.entries.size(), 4u);
        EXPECT_EQ(g.entries[1].mode, TableMode::Arena);
        EXPECT_EQ(g.entries[2].mode, TableMode::Arena);
        EXPECT_EQ(g.entries[2].key, "STATUS");
        EXPECT_EQ(spanOf(*t, g.entries[2].markerBegin, g.entries[2].markerEnd), "ARENA");
        EXPECT_EQ(g.entries[3].mode, TableMode::Both);
        EXPECT_EQ(t->text.substr(g.insertAt, 4), "END\n");
        // The last record has no END; its key at the end has an empty value.
        const TableRecord& b = t->records[1];
        EXPECT_EQ(b.end, t->textEnd);
        ASSERT_EQ(b.entries.size(), 1u);
        EXPECT_EQ(b.entries[0].value, "");
    }
    EXPECT_EQ(padded.textEnd, text.size());
}

TEST(TableText, SoundSetStopsAtAnUnknownKeyUnlessItIsAPatch) {
    const std::string text =
        "First\n  DIE_SOUND a\nEND\nSecond\n  GLOW b\n  DIE_SOUND c\nEND\nThird\n  DIE_SOUND d\nEND\n";
    const TableText stockText = readTableText(TableKind::SoundSet, text);
    ASSERT_EQ(stockText.records.size(), 2u);
    EXPECT_EQ(stockText.records[1].entries.size(), 1u);
    EXPECT_EQ(stockText.records[1].entries[0].key, "GLOW");
    EXPECT_EQ(stockText.records[1].end, stockText.textEnd);
    const TableText patch = readTablePatch(TableKind::SoundSet, text);
    EXPECT_EQ(patch.records.size(), 3u);
    // A run that reaches the very end of the text is no token.
    const TableText cut = readTableText(TableKind::SoundSet, "R\n  DIE_SOUND a");
    ASSERT_EQ(cut.records.size(), 1u);
    EXPECT_TRUE(cut.records[0].entries.empty());
}

TEST(TableText, ModifierSectionsRecordsAndMultiLineStatements) {
    const TableText t = readTableText(TableKind::Modifier,
                                      "WEAPON_DEFINITIONS\n"
                                      "Sword\n"
                                      "    DAMAGE = 1\n"
                                      "       2\n"
                                      "     3 ;\n"
                                      "END\n"
                                      "END\n"
                                      "\0\0"s);
    ASSERT_EQ(t.records.size(), 1u);
    const TableRecord& r = t.records[0];
    EXPECT_EQ(r.section, "WEAPON_DEFINITIONS");
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].value, "1 2 3");
    EXPECT_EQ(spanOf(t, r.entries[0].valueBegin, r.entries[0].valueEnd), "1\n       2\n     3");

    const struct {
        std::string text;
        std::string error;
    } bad[] = {
        {"Sword\nEND\n", "modifier.bin line 1: unknown section"},
        {"MATERIAL\nIron\n  A\n  B;\nEND\nEND\n", "modifier.bin line 4: expected KEY = value"},
    };
    for (const auto& b : bad) {
        try {
            readTableText(TableKind::Modifier, b.text);
            ADD_FAILURE() << b.text;
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), b.error);
        }
    }
}

TEST(TableText, PatchesDropTheByteOrderMarkAndComments) {
    const TableText withComments = readTablePatch(TableKind::Monster,
                                                  "\xEF\xBB\xBF// a note\n"
                                                  "Goblin # the small one\n"
                                                  "  HEALTH 5 # more\n"
                                                  "  MISSILE_NAME a#b\n"
                                                  "  STATUS x//y\n"
                                                  "END\n");
    ASSERT_EQ(withComments.records.size(), 1u);
    const auto& e = withComments.records[0].entries;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].value, "5");
    EXPECT_EQ(e[1].value, "a#b");
    EXPECT_EQ(e[2].value, "x//y");
    EXPECT_EQ(withComments.text.find('#'), withComments.text.find("a#b") + 1);
}

TEST(TableText, EncipheringAnUnchangedTableGivesItsFileBack) {
    const StockKeys keys(testdata::testKeyTable());
    const std::vector<std::uint8_t> file =
        testdata::encipherFile(kMonsterKey, std::vector<std::uint8_t>({'A', '\n', 'E', 'N', 'D', '\n', 0, 0}));
    TableText t = decipherTable(TableKind::Monster, file, keys);
    EXPECT_EQ(encipherTable(t, keys), file);
    EXPECT_EQ(t.records.size(), 1u);
    // A removal shortens the text: it is padded again to a whole block with
    // at least one zero byte.
    TableText g = readTableText(TableKind::GameData, "A = 1;\nBB = 2;\n"s);
    ASSERT_EQ(g.removeKey(0, "bb", TableMode::Both), 1u);
    const std::vector<std::uint8_t> plain = testdata::decipherFile(kGameDataKey, encipherTable(g, keys));
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "A = 1;\n\0"s);
}

TEST(TableEdits, ModeWritesInGameData) {
    struct Case {
        std::string text;
        std::string key;
        TableMode mode;
        std::string value;
        std::string expected;
    };
    const Case cases[] = {
        // Same value for exactly that mode: nothing changes.
        {"A = 1;\n", "a", TableMode::Both, "1", "A = 1;\n"},
        {"A = 1;\n", "A", TableMode::Both, "2", "A = 2;\n"},
        // A SOLO write of a key only an unmarked entry has: a line after it.
        {"A = 1;\nB = 0;\n", "A", TableMode::Solo, "1", "A = 1;\nSOLO A = 1;\nB = 0;\n"},
        // An unmarked write with a SOLO and a later ARENA entry: one line after the later.
        {"SOLO A = 1;\nARENA A = 2;\nZ = 0;\n", "A", TableMode::Both, "3",
         "SOLO A = 1;\nARENA A = 2;\nA = 3;\nZ = 0;\n"},
        // Free text: ";" dropped, tabs become blanks.
        {"A = 1;\n", "A", TableMode::Both, " x;\ty ", "A = x y;\n"},
        {"A = 1;\n", "New", TableMode::Both, "5", "A = 1;\nNew = 5;\n"},
        {"A = 1;\r\n", "New", TableMode::Both, "5", "A = 1;\r\nNew = 5;\r\n"},
    };
    for (const Case& c : cases) {
        TableText t = readTableText(TableKind::GameData, c.text);
        EXPECT_TRUE(t.setValue(0, c.key, c.mode, c.value));
        EXPECT_EQ(t.text, c.expected) << c.text;
        EXPECT_EQ(t.changed, c.text != c.expected);
    }
}

TEST(TableEdits, ValuesInTheFormTheirTableHolds) {
    struct Case {
        TableKind kind;
        std::string raw;
        std::optional<std::string> normal;
    };
    const Case cases[] = {
        {TableKind::Monster, "  FLEE + AGGRESSIVE\t", "FLEE+AGGRESSIVE"},
        {TableKind::SoundSet, "a +b", "a+b"},
        {TableKind::Monster, "FLEE AGGRESSIVE", std::nullopt},
        {TableKind::Monster, " \t ", std::nullopt},
        // A zero byte is dropped, but a word after white space still needs a
        // "+" beside it, even when nothing was taken before.
        {TableKind::Monster, "\0 a"s, std::nullopt},
        {TableKind::Monster, "a\0b"s, "ab"},
        {TableKind::GameData, " 1;2\t3 ", "12 3"},
        {TableKind::Modifier, "a\n\nb;", "a  b"},
        {TableKind::GameData, " ; ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeTableValue(c.kind, c.raw), c.normal) << tableFileName(c.kind) << " " << c.raw;
}

TEST(TableEdits, MonsterWritesAndRemovals) {
    const std::string goblin =
        "Goblin\n"
        "\tHEALTH\t10\n"
        "\tSOLO SPEED 3\n"
        "\tARENA STATUS a RETREAT_RATIO 1\n"
        "END\n";
    TableText t = readTableText(TableKind::Monster, goblin);
    // An unmarked write of a key with only a SOLO entry: an unmarked line
    // after it, the key as the table spells it, the separator copied from
    // the record's last entry.
    ASSERT_TRUE(t.setValue(0, "speed", TableMode::Both, "4"));
    EXPECT_EQ(t.text, "Goblin\n\tHEALTH\t10\n\tSOLO SPEED 3\n\tSPEED 4\n\tARENA STATUS a RETREAT_RATIO 1\nEND\n");
    // Flag names joined by " + " become one token; two words are refused.
    t = readTableText(TableKind::Monster, goblin);
    ASSERT_TRUE(t.setValue(0, "HEALTH", TableMode::Both, "A + B"));
    EXPECT_EQ(t.records[0].entries[0].value, "A+B");
    EXPECT_FALSE(t.setValue(0, "HEALTH", TableMode::Both, "A B"));
    EXPECT_FALSE(t.setValue(0, "HEALTH", TableMode::Both, "  "));
    EXPECT_FALSE(t.setValue(5, "HEALTH", TableMode::Both, "1"));
    // A new key goes before END in the record's style.
    t = readTableText(TableKind::Monster, goblin);
    ASSERT_TRUE(t.setValue(0, "EXPERIENCE", TableMode::Both, "7"));
    EXPECT_NE(t.text.find("\tEXPERIENCE 7\nEND\n"), std::string::npos);

    // A key alone with its marker goes with its marker, whole line; a key
    // sharing the marker leaves it.
    t = readTableText(TableKind::Monster, goblin);
    EXPECT_EQ(t.removeKey(0, "SPEED", TableMode::Solo), 1u);
    EXPECT_EQ(t.text, "Goblin\n\tHEALTH\t10\n\tARENA STATUS a RETREAT_RATIO 1\nEND\n");
    EXPECT_EQ(t.removeKey(0, "STATUS", TableMode::Arena), 1u);
    EXPECT_EQ(t.text, "Goblin\n\tHEALTH\t10\n\tARENA  RETREAT_RATIO 1\nEND\n");
    EXPECT_EQ(t.removeKey(0, "HEALTH", TableMode::Solo), 0u);
    EXPECT_EQ(t.removeKey(0, "HEALTH", TableMode::Both), 1u);
    EXPECT_EQ(t.text, "Goblin\n\tARENA  RETREAT_RATIO 1\nEND\n");
    // Two statements of one key sharing a marker and a line: their spans
    // overlap and are cut once.
    t = readTableText(TableKind::Monster, "M\n  SOLO HEALTH 1 HEALTH 2\n  SPEED 1\nEND\n");
    EXPECT_EQ(t.removeKey(0, "HEALTH", TableMode::Solo), 2u);
    EXPECT_EQ(t.text, "M\n  SPEED 1\nEND\n");
}

TEST(TableEdits, RecordsAfterEditsAreThoseOfAFreshReading) {
    const struct {
        TableKind kind;
        std::string text;
        std::string key;
        std::string value;
    } cases[] = {
        {TableKind::Monster, "A\n  HEALTH 10\n  SPEED 3\nEND\nB\n  HEALTH 1\nEND\n\0\0"s, "HEALTH", "12345"},
        {TableKind::Monster, "A\n  ARENA HEALTH 10 SPEED 3\nEND\nB SPEED 1"s, "SPEED", "7"},
        {TableKind::Monster, "A\n  HEALTH 10 SPEED 3"s, "SPEED", "4444"},
        {TableKind::SoundSet, "W\n  DIE_SOUND a\n  MOVE_SOUND b\nEND\n"s, "DIE_SOUND", "longer_name"},
        {TableKind::SoundSet, "W\n  DIE_SOUND a\n  MOVE_SOUND b\nEND\n"s, "DIE_SOUND", "x//y"},
        {TableKind::GameData, "A = 1;\nB = 2;\n"s, "A", "3 4"},
    };
    for (const auto& c : cases) {
        TableText t = readTableText(c.kind, c.text);
        ASSERT_TRUE(t.setValue(0, c.key,
                               c.kind == TableKind::Monster && c.text.find("ARENA") != std::string::npos
                                   ? TableMode::Arena
                                   : TableMode::Both,
                               c.value));
        EXPECT_TRUE(t.changed);
        const TableText fresh = readTableText(c.kind, t.text);
        EXPECT_EQ(t.records, fresh.records) << t.text;
        EXPECT_EQ(t.textEnd, fresh.textEnd) << t.text;
    }
    // "//" in a sound-set value starts a comment there: the next line's key
    // is read as the value, as the game would read it.
    TableText w = readTableText(TableKind::SoundSet, "W\n  DIE_SOUND a\n  MOVE_SOUND b\nEND\n");
    ASSERT_TRUE(w.setValue(0, "DIE_SOUND", TableMode::Both, "x//y"));
    EXPECT_EQ(w.records[0].entries[0].value, "MOVE_SOUND");
}

TEST(TableEdits, ModifierWritesAndAppendedText) {
    TableText t = readTableText(TableKind::Modifier,
                                "WEAPON_DEFINITIONS\n"
                                "Sword\n"
                                "  DAMAGE = 1\n"
                                "    2;\n"
                                "END\n"
                                "END\n");
    ASSERT_TRUE(t.setValue(0, "DAMAGE", TableMode::Both, "5 6"));
    EXPECT_EQ(t.text, "WEAPON_DEFINITIONS\nSword\n  DAMAGE = 5 6;\nEND\nEND\n");
    ASSERT_TRUE(t.setValue(0, "RANGE", TableMode::Both, "9"));
    EXPECT_EQ(t.text, "WEAPON_DEFINITIONS\nSword\n  DAMAGE = 5 6;\n  RANGE = 9;\nEND\nEND\n");

    TableText g = readTableText(TableKind::GameData, "A = 1;\0\0"s);
    g.appendText("B = 2;");
    EXPECT_EQ(g.text, "A = 1;\nB = 2;\n\0\0"s);
    g.appendText("");
    EXPECT_EQ(g.text, "A = 1;\nB = 2;\n\n\0\0"s);
}

} // namespace
} // namespace qor::content
