#include "qor/content/csf_file.h"

#include "qor/core/format_error.h"
#include "testdata/byte_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::content {
namespace {

using testdata::ByteBuilder;
using testdata::Bytes;

std::vector<std::uint16_t> inverted(std::u16string_view text) {
    std::vector<std::uint16_t> out;
    for (char16_t c : text)
        out.push_back(static_cast<std::uint16_t>(~c));
    return out;
}

// A string file laid out by hand: header, then labels of entries.
struct CsfBytes {
    ByteBuilder out;
    explicit CsfBytes(std::uint32_t version, std::uint32_t labels, std::uint32_t strings) {
        out.u32(kCsfMagic).u32(version).u32(labels).u32(strings).u32(0xDEADBEEF);
        if (version > 1)
            out.u32(9);
    }
    CsfBytes& label(std::string_view name, std::uint32_t count) {
        out.u32(kCsfLabelTag).u32(count).str32(name);
        return *this;
    }
    CsfBytes& entry(std::uint32_t kind, const std::vector<std::uint16_t>& units, std::string_view speech = {}) {
        out.u32(kind).u32(static_cast<std::uint32_t>(units.size()));
        for (std::uint16_t u : units)
            out.u16(u);
        if (kind == kCsfPlainSpeech || kind == kCsfInvertedSpeech)
            out.str32(speech);
        return *this;
    }
    CsfBytes& plain(std::u16string_view text) { return entry(kCsfPlain, {text.begin(), text.end()}); }
    const Bytes& bytes() const { return out.b; }
};

CsfFile read(const Bytes& bytes) {
    return readCsf(bytes.data(), bytes.size());
}

std::string errorOf(const Bytes& bytes) {
    try {
        read(bytes);
    } catch (const FormatError& e) {
        return e.what();
    }
    return "no error";
}

TEST(CsfFile, RoundTripsEveryKindAndHeaderByteForByte) {
    // Declared counts that disagree with the contents, a version without a
    // language word, and every entry kind with speech names.
    for (std::uint32_t version : {1u, 3u}) {
        CsfBytes csf(version, 10, 77);
        csf.label("GUI:One", 2).plain(u"Hello").entry(kCsfPlainSpeech, {'a', 'b'}, "v1.wav");
        csf.label("GUI:Two", 2).entry(kCsfInverted, inverted(u"Hi")).entry(kCsfInvertedSpeech, inverted(u"x"), "s");
        csf.label("Empty", 0);
        const CsfFile file = read(csf.bytes());
        EXPECT_EQ(file.labels.size(), 3u);
        EXPECT_EQ(file.labelsRead, 3u);
        EXPECT_EQ(file.entriesRead, 4u);
        EXPECT_EQ(file.language, version > 1 ? 9u : 0u);
        EXPECT_EQ(writeCsf(file), csf.bytes()) << version;
    }
}

TEST(CsfFile, DeclaredCountsKeepTheirDifferenceFromTheContents) {
    CsfBytes csf(3, 10, 12);
    for (int i = 0; i < 9; ++i)
        csf.label("L" + std::to_string(i), 1).plain(u"t");
    CsfFile file = read(csf.bytes());
    auto declared = [](const Bytes& bytes) {
        return std::pair<std::uint32_t, std::uint32_t>(bytes[8] | bytes[9] << 8, bytes[12] | bytes[13] << 8);
    };
    EXPECT_EQ(declared(writeCsf(file)), std::pair(10u, 12u));
    addCsfLabel(file, "New", u"n");
    EXPECT_EQ(declared(writeCsf(file)), std::pair(11u, 13u));
    file.labels.erase(file.labels.begin(), file.labels.begin() + 2);
    EXPECT_EQ(declared(writeCsf(file)), std::pair(9u, 11u));
    // Counts never go below zero.
    CsfFile small = read(CsfBytes(3, 0, 0).label("A", 1).plain(u"a").bytes());
    small.labels.clear();
    EXPECT_EQ(declared(writeCsf(small)), std::pair(0u, 0u));
}

TEST(CsfFile, MalformedDataFailsWithTheReadersMessageAndOffset) {
    const Bytes good = CsfBytes(3, 1, 1).label("A", 1).plain(u"ab").bytes();
    Bytes cut(good.begin(), good.begin() + 30); // inside the label's header
    Bytes badKind = CsfBytes(3, 1, 1).label("A", 1).entry(0x12345678, {}).bytes();
    Bytes trailing = good;
    trailing.insert(trailing.end(), {'X', 'Y', 'Z', 'W'});
    Bytes shortTrailing = good;
    shortTrailing.insert(shortTrailing.end(), {'X', 'Y'});
    // A label that declares far more entries than the data can hold fails
    // before any entry is read.
    Bytes hugeCount = CsfBytes(3, 1, 1).label("A", 0x7FFFFFFF).plain(u"a").bytes();
    Bytes notCsf = good;
    notCsf[0] = 'X';

    EXPECT_EQ(errorOf(notCsf), "csf: not a CSF file at offset 4");
    EXPECT_THAT(errorOf(cut), ::testing::StartsWith("csf: unexpected end of data (need 4 bytes, have 2)"));
    EXPECT_EQ(errorOf(badKind), "csf: unknown string tag at offset 41");
    EXPECT_EQ(errorOf(trailing), "csf: expected LBL at offset " + std::to_string(good.size() + 4));
    EXPECT_THAT(errorOf(shortTrailing), ::testing::StartsWith("csf: unexpected end of data"));
    EXPECT_THAT(errorOf(hugeCount), ::testing::HasSubstr("count 2147483647 runs past the end of the data"));
}

TEST(CsfFile, TextsEndAtAZeroUnitStoredOrDecoded) {
    CsfEntry inv{kCsfInverted, inverted(u"Hi"), {}};
    inv.units.push_back(0xFFFF); // decodes to 0
    inv.units.push_back(static_cast<std::uint16_t>(~u'x'));
    EXPECT_EQ(csfText(inv), u"Hi");
    CsfEntry invZero{kCsfInverted, inverted(u"Ok"), {}};
    invZero.units.push_back(0);
    invZero.units.push_back(static_cast<std::uint16_t>(~u'x'));
    EXPECT_EQ(csfText(invZero), u"Ok");
    CsfEntry plain{kCsfPlain, {'a', 0xFFFF, 'b', 0, 'c'}, {}};
    EXPECT_EQ(csfText(plain), std::u16string(u"a\xFFFF"
                                             u"b"));

    CsfEntry set{kCsfInvertedSpeech, {}, "keep.wav"};
    setCsfText(set, std::u16string(u"ab\0cd", 5));
    EXPECT_EQ(set.units, inverted(u"ab"));
    EXPECT_EQ(set.speech, "keep.wav");
    EXPECT_EQ(csfText(set), u"ab");
}

TEST(CsfFile, TidyingRemovesBlanksAtLineEdgesAndRuns) {
    CsfEntry entry{kCsfPlain, {}, {}};
    setCsfText(entry, u"  a   b \n  c ");
    EXPECT_EQ(tidyCsfText(entry), u"a b\nc");
    setCsfText(entry, u"x \t y\r z");
    EXPECT_EQ(tidyCsfText(entry), u"x\ty\r z");
}

TEST(CsfFile, LabelsAreFoundIgnoringCaseFirstOneWins) {
    CsfFile file;
    addCsfLabel(file, "GUIBrief.c:Kills", u"first");
    addCsfLabel(file, "guibrief.c:KILLS", u"second");
    const CsfLabel* found = findCsfLabel(file, "guibrief.c:kills");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &file.labels[0]);
    EXPECT_EQ(findCsfLabel(file, "guibrief.c:kill"), nullptr);
    EXPECT_EQ(file.labels[1].entries[0].kind, kCsfPlain);
}

TEST(CsfFile, LabelAndTextChecks) {
    EXPECT_EQ(checkLabelName(""), "no label");
    EXPECT_EQ(checkLabelName(std::string(48, 'a')), "");
    EXPECT_EQ(checkLabelName(std::string(49, 'a')), "a label is at most 48 characters (this one is 49)");
    EXPECT_EQ(checkLabelName("A B"), "a label is printable ASCII without blanks");
    EXPECT_EQ(checkLabelName("A\x7F"), "a label is printable ASCII without blanks");

    EXPECT_EQ(checkEntryText(std::u16string(10239, u'a'), false), "");
    EXPECT_EQ(checkEntryText(std::u16string(10240, u'a'), false),
              "a text is at most 10,239 characters (this one is 10240)");
    EXPECT_EQ(checkEntryText(u"a\xFFFF", false), "");
    EXPECT_EQ(checkEntryText(u"a\xFFFF", true),
              "this label's texts are stored inverted: U+FFFF would become the end of the text");
}

TEST(CsfFile, PrintfConversions) {
    const struct {
        std::u16string text;
        std::vector<std::string> expected;
    } cases[] = {
        {u"Kills: %d of %-5.2f%%", {"%d", "%-5.2f"}},
        {u"100%", {"%"}},
        {u"%%d", {}},
        {u"a %ls", {"%ls"}},
        {u"ends %5", {"%5"}},
        {u"%\x00E9x", {"%"}}, // a letter beyond ASCII ends it without joining it
        {u"%s%n", {"%s", "%n"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printfConversions(c.text), c.expected);
}

} // namespace
} // namespace qor::content
