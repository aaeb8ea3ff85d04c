#include "qor/things/thing_type.h"
#include "qor/core/byte_reader.h"
#include "qor/things/tests/thing_test_bytes.h"

#include <gtest/gtest.h>

namespace qor::things {
namespace {

using testing::errorOf;
using testing::ThingBytes;

constexpr std::uint32_t bit(int i) {
    return 1u << i;
}

ThingType typeWithLines(std::vector<std::string> lines) {
    ThingType t;
    t.name = "T";
    t.lines = std::move(lines);
    return t;
}

TEST(ThingType, ClassText) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"MONSTER + IMMOBILE", bit(1) | bit(22)},
        {"monster", bit(1)},
        {"MONSTERX", 0},
        {"+ MONSTER ++ FOOD +", bit(1) | bit(4)},
        {"NULL", 0},
        {"null", 0},
        {"NULL + MONSTER", 0},
        {"NULLMONSTER", 0},
        {"NUL", 0},
        {"", 0},
        {" \t ", 0},
        {"\tPICKUP+MISSILE\r", bit(31) | bit(0)},
        {"MONSTER IMMOBILE", 0}, // only '+' separates
    };
    for (const auto& [text, bits] : cases) {
        EXPECT_EQ(classBitsFromText(text), bits) << text;
        EXPECT_EQ(typeWithLines({std::string("CLASS = ") + text}).parseClassBits(), bits) << text;
    }
}

TEST(ThingType, SubclassTextSearchesGroupsInOrder) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"FLAG", bit(0)},   // group 1's first name
        {"SIMPLE", bit(0)}, // group 3
        {"HELMET + MAGIC", bit(0) | bit(1)},
        {"shield", bit(1)}, // group 0 wins over group 6's MAGIC position
        {"QUEST_WARP_EXIT", bit(1)},
        {"STAFF_OBLIVION_ORB", bit(26)},
        {"LARGE_MONSTER + UNDEAD", bit(2) | bit(6)},
        {"NULL + HELMET", 0},
        {"NOPE", 0},
    };
    for (const auto& [text, bits] : cases)
        EXPECT_EQ(typeWithLines({std::string("SUBCLASS = ") + text}).parseSubclassBits(), bits) << text;
}

TEST(ThingType, FlagTextIsCaseSensitiveAndSplitsOnBlanksTabsAndPlus) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"ACTIVE NO_UPDATE", bit(2) | bit(1)},
        {"ACTIVE+BELOW", bit(2) | bit(0)},
        {"active", 0},
        {"\tMARKED  +  SHADOW ", bit(31) | bit(16)},
        {"NULL", 0},
        {"ACTIVE\rBELOW", 0}, // a carriage return belongs to the token
        {"", 0},
    };
    for (const auto& [text, bits] : cases)
        EXPECT_EQ(typeWithLines({std::string("FLAGS = ") + text}).parseFlagBits(), bits) << text;
}

TEST(ThingType, FirstClassLineButLastFlagsLine) {
    ThingType t = typeWithLines({"CLASS = MONSTER", "FLAGS = BELOW", "class = FOOD", "Flags = ACTIVE"});
    EXPECT_EQ(t.parseClassBits(), bit(1));
    EXPECT_EQ(t.parseFlagBits(), bit(2));
    EXPECT_EQ(t.field("CLASS"), "MONSTER");
    EXPECT_EQ(t.lastField("class"), "FOOD");
}

TEST(ThingType, FieldLookup) {
    ThingType t = typeWithLines({"  Health =  50 \t", "DEAD", "Extent=", "a = b = c", "= orphan"});
    EXPECT_EQ(t.field("HEALTH"), "50");
    EXPECT_EQ(t.field("dead"), ""); // present, empty
    EXPECT_EQ(t.field("EXTENT"), "");
    EXPECT_EQ(t.field("A"), "b = c"); // value after the first '='
    EXPECT_EQ(t.field(""), "orphan");
    EXPECT_FALSE(t.field("HEALT"));
    EXPECT_FALSE(t.field("SPEED"));
    EXPECT_EQ(lineKey("DEAD"), "DEAD");
    EXPECT_EQ(lineValue("DEAD"), "");
    EXPECT_EQ(lineKey(" \v\fKEY\t= v"), "KEY");
}

TEST(ThingType, CachedBitsAreUsedOnlyWhenMarkedValid) {
    ThingType t = typeWithLines({"CLASS = FOOD", "SUBCLASS = APPLE", "FLAGS = BELOW"});
    t.classBitsCache = 0xAA;
    t.subclassBitsCache = 0xBB;
    t.flagBitsCache = 0xCC;
    EXPECT_EQ(t.classBits(), bit(4));
    EXPECT_EQ(t.subclassBits(), bit(1));
    EXPECT_EQ(t.flagBits(), bit(0));
    t.bitsCached = true;
    EXPECT_EQ(t.classBits(), 0xAAu);
    EXPECT_EQ(t.subclassBits(), 0xBBu);
    EXPECT_EQ(t.flagBits(), 0xCCu);
}

TEST(ThingType, RecordWithDrawAndImages) {
    ThingBytes b;
    b.str("Goblin");
    b.str("CLASS = MONSTER");
    b.str("Draw = whatever it says"); // mixed case: still a DRAW line
    b.str("MonsterDraw").count(3).raw("xyz");
    b.str("MENUICON").imageNumber(5);
    b.str("MENUICON = second").imageNamed("Icon2", 1); // the later one is kept
    b.str(" PRETTYIMAGE ").imageNumber(9);
    b.str("DRAWX = 1"); // not a DRAW line: kept
    b.str("DRAW").str("StaticDraw").count(0);
    b.u8(0);
    b.u8(0x77); // next data, not part of the record
    ByteReader r(b.b, "thing.bin");
    ThingType t = readThingType(r);
    EXPECT_EQ(r.u8(), 0x77);

    EXPECT_EQ(t.name, "Goblin");
    EXPECT_EQ(t.lines, (std::vector<std::string>{"CLASS = MONSTER", "DRAWX = 1"}));
    ASSERT_TRUE(t.draw);
    EXPECT_EQ(t.draw->kindName, "StaticDraw");
    EXPECT_TRUE(t.draw->bytes.empty());
    ASSERT_TRUE(t.menuIcon);
    EXPECT_EQ(t.menuIcon->name, "Icon2");
    ASSERT_TRUE(t.prettyImage);
    EXPECT_EQ(t.prettyImage->index, 9);
    EXPECT_FALSE(t.bitsCached);
}

TEST(ThingType, DrawBytesKeptAndAlignedFromStartOfFile) {
    ThingBytes b;
    b.zeros(3).str("A").str("DRAW").str("K");
    b.count(4).raw("\x01\x02\x03\x04").u8(0);
    ByteReader r(b.b, "thing.bin");
    r.take(3);
    ThingType t = readThingType(r);
    ASSERT_TRUE(t.draw);
    EXPECT_EQ(t.draw->bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(r.atEnd());
}

TEST(ThingType, EmptyRecord) {
    ThingBytes b;
    b.str("Nothing").u8(0);
    ByteReader r(b.b, "thing.bin");
    ThingType t = readThingType(r);
    EXPECT_TRUE(t.lines.empty());
    EXPECT_FALSE(t.draw || t.menuIcon || t.prettyImage);
    EXPECT_EQ(t.parseClassBits() | t.parseSubclassBits() | t.parseFlagBits(), 0u);
}

TEST(ThingType, RecordErrors) {
    const std::pair<ThingBytes, std::string> cases[] = {
        {ThingBytes{}.str("A").str("DRAW").str("K").count(9).raw("abc"), "thing.bin: implausible count 9 at offset 24"},
        {ThingBytes{}.str("A").str("CLASS = FOOD"),
         "thing.bin: unexpected end of data (need 1 bytes, have 0) at offset 15"},
        {ThingBytes{}.str("A").u8(10).raw("CLASS"),
         "thing.bin: unexpected end of data (need 10 bytes, have 5) at offset 3"},
        {ThingBytes{}.str("A").str("MENUICON").u16(1),
         "thing.bin: unexpected end of data (need 4 bytes, have 2) at offset 11"},
    };
    for (const auto& [bytes, error] : cases) {
        ByteReader r(bytes.b, "thing.bin");
        EXPECT_EQ(errorOf([&] { readThingType(r); }), error);
    }
}

} // namespace
} // namespace qor::things
