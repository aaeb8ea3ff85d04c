#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "testdata/byte_builder.h"
#include "testdata/string_table_writer.h"
#include "testdata/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using qor::strings::StringTable;
using qor::strings::toUtf16;
using qor::strings::toUtf8;

constexpr std::uint32_t kPlain = qor::testdata::kCsfPlainTag;
constexpr std::uint32_t kPlainExtra = qor::testdata::kCsfPlainExtraTag;
constexpr std::uint32_t kInverted = qor::testdata::kCsfInvertedTag;
constexpr std::uint32_t kInvertedExtra = qor::testdata::kCsfInvertedExtraTag;

// The shared writer of string files, with the table's own parse.
struct Csf : qor::testdata::CsfWriter {
    using CsfWriter::CsfWriter;
    StringTable parse() const { return StringTable(out.b.data(), out.b.size()); }
};

std::vector<std::uint16_t> inverted(std::u16string_view t) {
    std::vector<std::uint16_t> out;
    for (char16_t c : t)
        out.push_back(static_cast<std::uint16_t>(~c));
    return out;
}

std::string parseError(const qor::testdata::Bytes& bytes) {
    return qor::testdata::errorOf([&] { StringTable t(bytes.data(), bytes.size()); });
}

TEST(StringTable, HeaderOnly) {
    const StringTable v1 = Csf(1).parse();
    EXPECT_EQ(v1.version, 1u);
    EXPECT_EQ(v1.language, 0u);
    EXPECT_TRUE(v1.labels.empty());
    EXPECT_EQ(v1.find("x"), nullptr);

    // Version 2 needs the language word the 20 bytes do not have.
    Csf v2(1);
    v2.out.b[4] = 2;
    EXPECT_EQ(parseError(v2.out.b), "csf: unexpected end of data (need 4 bytes, have 0) at offset 20");
}

TEST(StringTable, MalformedFilesFailWithOffsets) {
    Csf badMagic(1);
    badMagic.out.b[0] = 'X';

    Csf trailing(3);
    trailing.label("A", 1).text(u"a");
    const std::size_t afterLabel = trailing.out.b.size();
    trailing.out.u32(0);

    Csf badTag(3);
    badTag.label("A", 1).units(0x53545221, {'a'});

    Csf cut(3);
    cut.label("A", 2).text(u"a").units(kPlain, {'b', 'c'});
    cut.out.b.pop_back();

    Csf cutExtra(3);
    cutExtra.label("A", 1).units(kPlainExtra, {'a'});
    cutExtra.out.u32(5);
    cutExtra.out.put("ab");

    const struct {
        const char* what;
        const qor::testdata::Bytes& bytes;
        std::string error;
    } cases[] = {
        {"magic", badMagic.out.b, "csf: not a CSF file at offset 4"},
        {"zeros after last label", trailing.out.b, "csf: expected LBL at offset " + std::to_string(afterLabel + 4)},
        {"string tag", badTag.out.b, "csf: unknown string tag at offset 41"},
        {"cut units", cut.out.b, "csf: unexpected end of data (need 4 bytes, have 3) at offset 55"},
        {"cut extra", cutExtra.out.b, "csf: unexpected end of data (need 5 bytes, have 2) at offset 51"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.bytes), c.error) << c.what;
}

TEST(StringTable, CountsAreStoredNotTrusted) {
    Csf csf(2, /*labels=*/10, /*strings=*/99, /*language=*/4);
    csf.label("One", 2).text(u"a").text(u"b");
    csf.label("Two", 0);
    csf.label("", 1).text(u"");
    const StringTable t = csf.parse();
    EXPECT_EQ(t.version, 2u);
    EXPECT_EQ(t.language, 4u);
    EXPECT_EQ(t.labelCount, 10u);
    EXPECT_EQ(t.stringCount, 99u);
    EXPECT_EQ(t.stringsRead, 3u);
    ASSERT_EQ(t.labels.size(), 3u);
    EXPECT_EQ(t.labels[2].name, "");
    EXPECT_EQ(t.labels[2].strings.at(0).text, u"");

    // A huge stated string count over a short body fails cleanly.
    Csf huge(3);
    huge.label("A", 0xFFFFFFFFu).text(u"a");
    EXPECT_THAT(parseError(huge.out.b), ::testing::StartsWith("csf: unexpected end of data"));
}

TEST(StringTable, FindIgnoresAsciiCaseFirstLabelWins) {
    Csf csf;
    csf.label("GUIBrief.c:Kills", 1).text(u"first");
    csf.label("GUIBRIEF.C:KILLS", 1).text(u"second");
    csf.label("Empty", 0);
    csf.label("\xC4pfel", 1).text(u"upper");
    const StringTable t = csf.parse();
    ASSERT_EQ(t.labels.size(), 4u);

    const auto* k = t.find("guibrief.c:kills");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k, &t.labels[0]);
    EXPECT_EQ(t.text("GuiBrief.C:kills"), std::u16string_view(u"first"));
    EXPECT_EQ(t.labels[1].strings[0].text, u"second");

    EXPECT_EQ(t.find("EMPTY"), &t.labels[2]);
    EXPECT_FALSE(t.text("Empty").has_value());
    EXPECT_FALSE(t.text("Missing").has_value());
    EXPECT_EQ(t.find("GUIBrief.c:Kill"), nullptr);

    // Bytes above 0x7F are compared as they are: no Latin-1 folding.
    EXPECT_NE(t.find("\xC4pfel"), nullptr);
    EXPECT_EQ(t.find("\xE4pfel"), nullptr);
}

TEST(StringTable, RecordKindsAndTextEnd) {
    Csf csf;
    csf.label("Kinds", 5);
    csf.text(u"plain");
    csf.units(kInverted, inverted(u"Hi"));
    csf.units(kPlainExtra, {'w'}).extra("  extra value ");
    csf.units(kInvertedExtra, inverted(u"iw")).extra("e");
    csf.units(kPlain, {'A', 0, 'B'});
    // Both a stored 0xFFFF and a stored 0 end an inverted text; the units
    // after the end are still consumed, so the next label reads properly.
    csf.label("Ends", 2);
    csf.units(kInverted,
              {static_cast<std::uint16_t>(~u'H'), static_cast<std::uint16_t>(~u'i'), 0xFFFF, 0x1234, 0x5678});
    csf.units(kInverted, {static_cast<std::uint16_t>(~u'O'), 0, static_cast<std::uint16_t>(~u'K')});
    csf.label("After", 1).text(u"ok");
    const StringTable t = csf.parse();

    ASSERT_EQ(t.labels.size(), 3u);
    const auto& s = t.labels[0].strings;
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].text, u"plain");
    EXPECT_EQ(s[0].extra, "");
    EXPECT_EQ(s[1].text, u"Hi");
    EXPECT_EQ(s[1].extra, "");
    EXPECT_EQ(s[2].text, u"w");
    EXPECT_EQ(s[2].extra, "  extra value ");
    EXPECT_EQ(s[3].text, u"iw");
    EXPECT_EQ(s[3].extra, "e");
    EXPECT_EQ(s[4].text, u"A");
    EXPECT_EQ(t.labels[1].strings[0].text, u"Hi");
    EXPECT_EQ(t.labels[1].strings[1].text, u"O");
    EXPECT_EQ(t.text("after"), std::u16string_view(u"ok"));
}

TEST(StringTable, WhiteSpaceIsTidied) {
    const struct {
        std::u16string stored;
        std::u16string text;
    } cases[] = {
        {u"  Hello   world \n  x", u"Hello world\nx"},
        {u"   ", u""},
        {u"a \t b", u"a\tb"},
        {u"a\n\n b ", u"a\n\nb"},
        {u"\ta", u"\ta"},
        {u"a \r b", u"a \r b"}, // a carriage return is an ordinary unit
        {u"x  \n", u"x\n"},
    };
    Csf csf;
    csf.label("Spaces", static_cast<std::uint32_t>(std::size(cases)));
    for (const auto& c : cases)
        csf.text(c.stored);
    const StringTable t = csf.parse();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(toUtf8(t.labels[0].strings[i].text), toUtf8(cases[i].text)) << i;
}

TEST(StringTable, MovedTableKeepsAnswering) {
    Csf csf;
    csf.label("Short", 1).text(u"s"); // short names live inside the string object
    StringTable a = csf.parse();
    StringTable b = std::move(a);
    EXPECT_EQ(b.text("SHORT"), std::u16string_view(u"s"));
}

TEST(StringTable, LoadsFile) {
    Csf csf(3, 2, 3);
    csf.label("Menu:Play", 2).text(u"Play").units(kInverted, inverted(u"Spiel"));
    csf.label("Menu:Quit", 1).units(kPlainExtra, {'Q', 'u', 'i', 't'}).extra("quit.wav");
    const qor::testdata::TempFolder temp;
    const auto& folder = temp.path();
    const auto path = temp.write("qor.csf", csf.out.b);

    const StringTable t = StringTable::load(path);
    EXPECT_EQ(t.stringsRead, 3u);
    EXPECT_EQ(t.text("menu:play"), std::u16string_view(u"Play"));
    EXPECT_EQ(t.find("MENU:PLAY")->strings.at(1).text, u"Spiel");
    EXPECT_EQ(t.find("Menu:Quit")->strings.at(0).extra, "quit.wav");

    try {
        StringTable::load(folder / "missing.csf");
        ADD_FAILURE() << "no error for a missing file";
    } catch (const std::system_error& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("cannot open "));
    }
    std::filesystem::remove_all(folder);
}

TEST(TextConversion, Utf8FromUtf16) {
    const struct {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"A", "A"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {std::u16string{char16_t{0xD83D}, char16_t{0xDE00}}, "\xF0\x9F\x98\x80"},
        {std::u16string{char16_t{0xD800}}, "\xEF\xBF\xBD"},
        {std::u16string{char16_t{0xD800}, u'a'},
         "\xEF\xBF\xBD"
         "a"},
        {std::u16string{char16_t{0xDC00}, char16_t{0xD800}}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::u16string{u'x', char16_t{0}, u'y'}, std::string("x\0y", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(c.in), c.out);
}

TEST(TextConversion, Utf16FromUtf8) {
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"\xE2\x82", u"\uFFFD\uFFFD"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xF0\x9F\x98\x80", std::u16string{char16_t{0xD83D}, char16_t{0xDE00}}},
        {"\x80"
         "a",
         u"\uFFFDa"},
        {"\xC3"
         "a",
         u"\uFFFDa"},
        {"\xFF", u"\uFFFD"},
        {"\xC0\x80", std::u16string(1, char16_t{0})},       // over-long form spells 0
        {"\xED\xA0\x80", std::u16string{char16_t{0xD800}}}, // encoded surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(toUtf16(c.in)), toUtf8(c.out)) << c.in;
    EXPECT_EQ(toUtf16("\xE2\x82").size(), 2u);
    EXPECT_EQ(toUtf16("\xED\xA0\x80"), std::u16string(1, char16_t{0xD800}));
}

} // namespace
