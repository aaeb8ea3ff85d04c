#include "qor/content/strings_patch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::content {
namespace {

struct Parsed {
    std::vector<StringPatchLine> lines;
    ProblemList problems;
};

Parsed parse(std::string_view text) {
    Parsed p;
    p.lines = parseStringsPatch(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &p.problems);
    return p;
}

StringPatchLine line(std::string label, StringPatchOp op, std::u16string text = {}) {
    return {std::move(label), op, std::move(text)};
}

std::u16string firstText(CsfFile& file, std::string_view label) {
    CsfLabel* found = findCsfLabel(file, label);
    return found && !found->entries.empty() ? csfText(found->entries[0]) : u"<none>";
}

TEST(StringsPatch, ParsesEachLineForm) {
    const Parsed p = parse(
        "\xEF\xBB\xBF# comment\n\n"
        "Name=Text\r\n"
        "Name = Text\n"
        "Name =  Text\n"
        "A = b = c\n"
        "Key.SPEECH = v1.wav\n"
        "Key .speech = v1.wav\n"
        ".speech = x\n"
        "-Gone\n"
        "- Gone \n"
        "-A = b\n"
        "L += more\n"
        "T = ends\\n\n"
        "U = \\x and \\\\ and \\t\n"
        "V = tail\\\n");
    EXPECT_TRUE(p.problems.empty());
    const std::vector<StringPatchLine> expected = {
        line("Name", StringPatchOp::Set, u"Text"),
        line("Name", StringPatchOp::Set, u"Text"),
        line("Name", StringPatchOp::Set, u" Text"),
        line("A", StringPatchOp::Set, u"b = c"),
        line("Key", StringPatchOp::Speech, u"v1.wav"),
        line("Key ", StringPatchOp::Speech, u"v1.wav"),
        line(".speech", StringPatchOp::Set, u"x"),
        line("Gone", StringPatchOp::Remove),
        line("Gone", StringPatchOp::Remove),
        line("-A", StringPatchOp::Set, u"b"),
        line("L", StringPatchOp::Append, u"more"),
        line("T", StringPatchOp::Set, u"ends\n"),
        line("U", StringPatchOp::Set, u"\\x and \\ and \t"),
        line("V", StringPatchOp::Set, u"tail\\"),
    };
    EXPECT_EQ(p.lines, expected);
}

TEST(StringsPatch, UnreadableLinesAreProblemsByLineNumber) {
    const Parsed blank = parse("\xEF\xBB\xBF\n  \n# only comments\n");
    EXPECT_TRUE(blank.lines.empty());
    EXPECT_TRUE(blank.problems.empty());
    const Parsed bad = parse("a = 1\n\n# c\n\nb = 2\n\nnothing here\n= text\n");
    EXPECT_EQ(bad.lines.size(), 2u);
    EXPECT_EQ(bad.problems, (std::vector<std::string>{"strings.patch line 7: expected LABEL = text",
                                                      "strings.patch line 8: expected LABEL = text"}));
    // Without a problem list the lines are the same.
    const std::string text = "a = 1\nnothing\n";
    EXPECT_EQ(parseStringsPatch(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), nullptr).size(), 1u);
}

TEST(StringsPatch, WrittenPatchReadsBackToTheSameLines) {
    const std::vector<StringPatchLine> lines = {
        line("A", StringPatchOp::Set, u"tab\there\nline\\end\r"),
        line("B", StringPatchOp::Append, u"\x00E9t\x00E9"),
        line("C", StringPatchOp::Speech, u"c.wav"),
        line("D", StringPatchOp::Remove),
    };
    EXPECT_EQ(writeStringsPatch({}, "# header\n"), "");
    const std::string text = writeStringsPatch(lines, "# header\n");
    EXPECT_EQ(text, "# header\nA = tab\\there\\nline\\\\end\\r\nB += \xC3\xA9t\xC3\xA9\nC.speech = c.wav\n-D\n");
    EXPECT_EQ(parse(text).lines, lines);
}

CsfFile stock() {
    CsfFile file;
    file.version = 3;
    addCsfLabel(file, "GUI:Kills", u"Kills: %d");
    addCsfLabel(file, "GUI:Plain", u"Plain");
    CsfLabel& inv = addCsfLabel(file, "GUI:Inv", u"");
    inv.entries[0].kind = kCsfInverted;
    setCsfText(inv.entries[0], u"Inverted");
    return file;
}

TEST(StringsPatch, ConversionsMustBeKeptInOrder) {
    const struct {
        std::string label;
        std::u16string text;
        std::string problem; // empty: accepted
    } cases[] = {
        {"GUI:Kills", u"Kills", "GUI:Kills: the text must keep the stock text's conversions in order (%d)"},
        {"GUI:Kills", u"Kills: %s", "GUI:Kills: the text must keep the stock text's conversions in order (%d)"},
        {"GUI:Kills", u"Kills %d!", ""},
        {"GUI:Kills", u"Kills: %d (%n)", "GUI:Kills: %n isn't allowed in a text"},
        {"GUI:New", u"Got %d", "GUI:New: a new or plain text can't hold printf conversions (% other than %%)"},
        {"GUI:New", u"100%%", ""},
        {"GUI:Plain", u"%s", "GUI:Plain: a new or plain text can't hold printf conversions (% other than %%)"},
        {"GUI:Inv", std::u16string(u"a\xFFFF"),
         "GUI:Inv: this label's texts are stored inverted: U+FFFF would become the end of the text"},
        {"A B", u"x", "A B: a label is printable ASCII without blanks"},
    };
    for (const auto& c : cases) {
        CsfFile file = stock();
        const StringPatchResult r = applyStringsPatch(file, {line(c.label, StringPatchOp::Set, c.text)});
        if (c.problem.empty()) {
            EXPECT_TRUE(r.problems.empty()) << c.label;
            EXPECT_EQ(firstText(file, c.label), c.text);
        } else {
            EXPECT_EQ(r.problems, std::vector<std::string>{c.problem});
            EXPECT_EQ(file, stock());
        }
    }
}

TEST(StringsPatch, SetAppendSpeechAndRemoveBuildTheLabelsTexts) {
    CsfFile file = stock();
    StringPatchResult r = applyStringsPatch(
        file, {line("gui:plain", StringPatchOp::Set, u"One"), line("GUI:Plain", StringPatchOp::Set, u"Two"),
               line("GUI:Kills", StringPatchOp::Append, u"More %d"), line("GUI:Kills", StringPatchOp::Set, u"Only %d"),
               line("Fresh", StringPatchOp::Append, u"new"), line("Missing", StringPatchOp::Remove)});
    EXPECT_EQ(r.problems, std::vector<std::string>{"Missing: nothing to remove"});
    EXPECT_EQ(r.changed, (std::vector<std::string>{"gui:plain", "GUI:Plain (+)", "GUI:Kills (+)", "GUI:Kills"}));
    EXPECT_EQ(r.added, std::vector<std::string>{"Fresh"});
    const CsfLabel* plain = findCsfLabel(file, "GUI:Plain");
    ASSERT_EQ(plain->entries.size(), 2u);
    EXPECT_EQ(csfText(plain->entries[1]), u"Two");
    const CsfLabel* kills = findCsfLabel(file, "GUI:Kills");
    ASSERT_EQ(kills->entries.size(), 1u);
    EXPECT_EQ(csfText(kills->entries[0]), u"Only %d");
    EXPECT_EQ(file.labels.back().name, "Fresh");

    // Speech on an inverted label, then a text appended from it.
    r = applyStringsPatch(
        file,
        {line("GUI:Inv", StringPatchOp::Speech, u"inv.wav"), line("GUI:Inv", StringPatchOp::Append, u"Again"),
         line("GUI:Plain", StringPatchOp::Speech, u"bad\x00E9.wav"), line("Nobody", StringPatchOp::Speech, u"x.wav")});
    EXPECT_EQ(r.problems, (std::vector<std::string>{"GUI:Plain: a speech file's name is plain ASCII",
                                                    "Nobody: no text to give a speech file"}));
    const CsfLabel* inv = findCsfLabel(file, "GUI:Inv");
    ASSERT_EQ(inv->entries.size(), 2u);
    EXPECT_EQ(inv->entries[0].kind, kCsfInvertedSpeech);
    EXPECT_EQ(inv->entries[0].speech, "inv.wav");
    EXPECT_EQ(inv->entries[1].kind, kCsfInverted);
    EXPECT_EQ(inv->entries[1].speech, "");
    EXPECT_EQ(csfText(inv->entries[1]), u"Again");

    // Removed then set in one patch: made anew at the end, checked against
    // its old first text.
    CsfFile again = stock();
    r = applyStringsPatch(again,
                          {line("GUI:Kills", StringPatchOp::Remove), line("GUI:Kills", StringPatchOp::Set, u"x")});
    EXPECT_EQ(r.problems,
              std::vector<std::string>{"GUI:Kills: the text must keep the stock text's conversions in order (%d)"});
    again = stock();
    r = applyStringsPatch(
        again, {line("GUI:Kills", StringPatchOp::Remove), line("GUI:Kills", StringPatchOp::Set, u"back %d")});
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.added, std::vector<std::string>{"GUI:Kills"});
    EXPECT_EQ(again.labels.back().name, "GUI:Kills");
}

TEST(StringsPatch, ALabelHoldsAtMost255Texts) {
    CsfFile file = stock();
    CsfLabel* plain = findCsfLabel(file, "GUI:Plain");
    plain->entries.resize(255, plain->entries[0]);
    StringPatchResult r = applyStringsPatch(file, {line("GUI:Plain", StringPatchOp::Append, u"one more")});
    EXPECT_EQ(r.problems, std::vector<std::string>{"GUI:Plain: a label has at most 255 texts"});
    r = applyStringsPatch(file, {line("GUI:Plain", StringPatchOp::Set, u"one")});
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(findCsfLabel(file, "GUI:Plain")->entries.size(), 1u);
}

} // namespace
} // namespace qor::content
