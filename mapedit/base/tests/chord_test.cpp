#include "mapedit/base/chord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qor::mapedit {
namespace {

struct ParseCase {
    const char* text;
    bool valid;
    bool ctrl, shift, alt;
    const char* key;
};

TEST(ParseChord, TableOfTexts) {
    const ParseCase cases[] = {
        {"", true, false, false, false, ""},
        {"  \t ", true, false, false, false, ""},
        {"Ctrl+", false, false, false, false, ""},
        {"Meta+K", false, false, false, false, ""},
        {"Cmd+K", false, false, false, false, ""},
        {"k", true, false, false, false, "K"},
        {"F11", true, false, false, false, "F11"},
        {"Ctrl + Shift + left", true, true, true, false, "left"},
        {"ctrl+k", true, true, false, false, "K"},
        {"Ctrl++", true, true, false, false, "+"},
        {"+", true, false, false, false, "+"},
        {"Ctrl+Shift", true, true, false, false, "Shift"},
        {"control+alt+Delete", true, true, false, true, "Delete"},
        {"Shift+shift+=", true, false, true, false, "="},
        {" Ctrl+S\r", true, true, false, false, "S"},
        {"Ctrl+ +", true, true, false, false, "+"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Chord> chord = parseChord(c.text);
        ASSERT_EQ(chord.has_value(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(chord->ctrl, c.ctrl);
        EXPECT_EQ(chord->shift, c.shift);
        EXPECT_EQ(chord->alt, c.alt);
        EXPECT_EQ(chord->key, c.key);
    }
}

TEST(FormatChord, ModifiersInFixedOrderAndNothingWithoutAKey) {
    EXPECT_EQ(formatChord(Chord{true, true, true, "K"}), "Ctrl+Shift+Alt+K");
    EXPECT_EQ(formatChord(Chord{false, false, true, "F7"}), "Alt+F7");
    EXPECT_EQ(formatChord(Chord{true, true, true, ""}), "");
    EXPECT_EQ(formatChord(*parseChord("Ctrl+Shift+S")), "Ctrl+Shift+S");
    EXPECT_EQ(formatChord(*parseChord("Ctrl++")), "Ctrl++");
}

TEST(ChordsEqual, KeysIgnoreCaseFlagsDoNot) {
    EXPECT_TRUE(chordsEqual(Chord{true, false, false, "left"}, Chord{true, false, false, "Left"}));
    EXPECT_FALSE(chordsEqual(Chord{true, false, false, "Left"}, Chord{false, false, false, "Left"}));
    EXPECT_FALSE(chordsEqual(Chord{false, false, false, "Lef"}, Chord{false, false, false, "Left"}));
    EXPECT_TRUE(chordsEqual(Chord{}, Chord{}));
}

TEST(ChordOfKeyPress, EitherSideOfAModifierCountsTheGuiKeysDoNot) {
    struct Case {
        std::uint16_t modifiers;
        const char* key;
        const char* shown;
    } const cases[] = {
        {0x0040, "S", "Ctrl+S"},
        {0x0080, "S", "Ctrl+S"},
        {0x0001, "Left", "Shift+Left"},
        {0x0002, "Left", "Shift+Left"},
        {0x0100, "F4", "Alt+F4"},
        {0x0200, "F4", "Alt+F4"},
        {0x0400, "K", "K"},
        {0x0800, "K", "K"},
        {0x02C3, "Z", "Ctrl+Shift+Alt+Z"},
        {0x0040, "", ""},
        {0x1000 | 0x2000, "A", "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatChord(chordOfKeyPress(c.modifiers, c.key)), c.shown) << c.modifiers << " " << c.key;
}

TEST(TrimSpace, OnlyBlanksAndLineEndsGo) {
    EXPECT_EQ(trimSpace(" \t\r\nab c\n"), "ab c");
    EXPECT_EQ(trimSpace("\r\n \t"), "");
    EXPECT_EQ(trimSpace("\va\f"), "\va\f");
}

} // namespace
} // namespace qor::mapedit
