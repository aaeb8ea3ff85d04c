#include "mapedit/commands/cp1252.h"
#include "mapedit/commands/labels.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::mapedit {
namespace {

TEST(Cp1252Test, BytesBecomeUtf8) {
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"\x80\xE9", "\xE2\x82\xAC\xC3\xA9"},
        {"\x81", "\xEF\xBF\xBD"},
        {"\x8D\x8F\x90\x9D", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\x9F", "\xC5\xB8"},
        {"\x83", "\xC6\x92"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromCp1252(c.bytes), c.utf8) << c.utf8;
}

TEST(Cp1252Test, Utf8BecomesBytesAndReportsLoss) {
    struct Case {
        std::string utf8;
        std::string bytes;
        bool lossy;
    };
    const Case cases[] = {
        {"\xE2\x82\xAC", "\x80", false},
        {"\xC3\xA9", "\xE9", false},
        {"\xC4\x80", "?", true},           // U+0100
        {"\xF0\x9F\x98\x80x", "?x", true}, // one mark for four bytes
        {"\xC0\x80", "", true},            // overlong NUL
        {"ab\xC3", "ab?", true},           // cut short by the end
        {"\x80z", "?z", true},             // lone continuation byte
        {"\xFF", "?", true},
        {std::string("a\0b", 3), "ab", true},
        {"\xC2\x81", "?", true}, // U+0081 has no byte
        {"\xC5\xB8", "\x9F", false},
        {"plain", "plain", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        bool lossy = !c.lossy;
        EXPECT_EQ(toCp1252(c.utf8, &lossy), c.bytes) << c.utf8;
        EXPECT_EQ(lossy, c.lossy) << c.utf8;
    }
    EXPECT_EQ(toCp1252("\xC3\xA9"), "\xE9"); // the flag is optional
}

TEST(Cp1252Test, EveryByteSurvivesTheRoundTrip) {
    for (int b = 1; b < 256; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            continue;
        const std::string one(1, static_cast<char>(b));
        bool lossy = true;
        EXPECT_EQ(toCp1252(fromCp1252(one), &lossy), one) << b;
        EXPECT_FALSE(lossy) << b;
    }
}

TEST(Cp1252Test, CappedCountsConvertedBytes) {
    bool lossy = true;
    bool cut = false;
    EXPECT_EQ(toCp1252Capped("abcd", 3, &lossy, &cut), "abc");
    EXPECT_TRUE(cut);
    EXPECT_FALSE(lossy);
    EXPECT_EQ(toCp1252Capped("abcd", 4, &lossy, &cut), "abcd");
    EXPECT_FALSE(cut);
    // Two UTF-8 bytes are one stored byte.
    EXPECT_EQ(toCp1252Capped("\xC3\xA9\xC3\xA9", 2, nullptr, &cut), "\xE9\xE9");
    EXPECT_FALSE(cut);
}

TEST(LabelsTest, WaypointAndPolygonLabels) {
    EXPECT_EQ(waypointLabel(12), "waypoint 12");
    EXPECT_EQ(waypointLabel(4294967295u), "waypoint 4294967295");
    MapDocument doc;
    doc.polygons.polygons.resize(3);
    doc.polygons.polygons[1].name = "Hall";
    EXPECT_EQ(polygonLabel(doc, 2), "polygon 3");
    EXPECT_EQ(polygonLabel(doc, 0), "polygon 1");
    EXPECT_EQ(polygonLabel(doc, 1), "polygon Hall");
}

TEST(LabelsTest, MakeEditHoldsOneCopyOfTheOp) {
    WallsOp walls;
    walls.changes.push_back(WallChange{Cell{3, 5}, std::nullopt});
    const Edit edit = makeEdit("Remove 1 wall", walls);
    EXPECT_EQ(edit.label, "Remove 1 wall");
    ASSERT_EQ(edit.ops.size(), 1u);
    EXPECT_EQ(edit.ops[0], Op{walls});
}

} // namespace
} // namespace qor::mapedit
