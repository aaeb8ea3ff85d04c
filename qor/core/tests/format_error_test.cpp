#include "qor/core/format_error.h"
#include "qor/core/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qor {
namespace {

using Kind = FormatContext::Kind;

TEST(FormatError, ByteReaderFailuresCarryLabelAndOffsetFromTheBase) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    ByteReader r(bytes, "Part");
    r.base = 1000;
    r.u16();
    try {
        r.u16();
        FAIL() << "no error";
    } catch (const FormatError& e) {
        // The text counts from the reader's own bytes, as it always did.
        EXPECT_STREQ(e.what(), "Part: unexpected end of data (need 2 bytes, have 1) at offset 2");
        EXPECT_EQ(e.label(), "Part");
        EXPECT_EQ(e.offset(), 1002u);
        EXPECT_FALSE(e.line());
        EXPECT_TRUE(e.context().empty());
        EXPECT_EQ(e.find(Kind::file), nullptr);
    }
    EXPECT_EQ(r.position, 2u); // a failed read moves nothing

    ByteReader unlabelled(bytes);
    try {
        unlabelled.expectEnd();
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "3 unread trailing bytes at offset 0");
        EXPECT_EQ(e.label(), "");
        EXPECT_EQ(e.offset(), 0u);
    }
}

TEST(FormatError, ContextGrowsOutwardAndMovesTheOffset) {
    FormatError e("Kind: bad at offset 4", "Kind", 4);
    e.within({Kind::record, "object", 3, "Chest"}, 16)
        .within({Kind::section, "ObjectData", {}, {}}, 100)
        .within({Kind::file, "a.map", {}, {}});
    EXPECT_STREQ(e.what(), "Kind: bad at offset 4");
    EXPECT_EQ(e.offset(), 120u);
    ASSERT_EQ(e.context().size(), 3u);
    EXPECT_EQ(e.context()[0].kind, Kind::file);
    EXPECT_EQ(e.context()[1].name, "ObjectData");
    EXPECT_EQ(e.context()[2].index, 3u);
    ASSERT_NE(e.find(Kind::record), nullptr);
    EXPECT_EQ(e.find(Kind::record)->note, "Chest");

    // Copies (as a rethrow by value makes) keep every field.
    const FormatError copy = e;
    EXPECT_EQ(copy.context(), e.context());
    EXPECT_EQ(copy.offset(), e.offset());
    EXPECT_EQ(copy.label(), "Kind");

    // An error that knew no offset gains none on the way out.
    FormatError plain("ObjectData: inventories nested too deeply");
    plain.within({Kind::section, "ObjectData", {}, {}}, 100).rebase(8);
    EXPECT_FALSE(plain.offset());
    EXPECT_EQ(plain.label(), "");
}

TEST(FormatError, DescribeNamesTheChainThenTheMessage) {
    struct Case {
        FormatError error;
        std::string expected;
    };
    auto with = [](FormatError e, std::vector<FormatContext> outerFirst, std::uint64_t base = 0) {
        for (auto step = outerFirst.rbegin(); step != outerFirst.rend(); ++step)
            e.within(*step);
        e.rebase(base);
        return e;
    };
    const Case cases[] = {
        {FormatError("qxz: bucket width too large"), "qxz: bucket width too large"},
        {FormatError("Kind: bad at offset 4", "Kind", 4), "Kind: bad at offset 4"},
        {with(FormatError("Kind: bad at offset 4", "Kind", 4),
              {{Kind::file, "maps/x.map", {}, {}},
               {Kind::section, "ObjectData", {}, {}},
               {Kind::record, "object", 12, {}}},
              1230),
         "maps/x.map: section ObjectData: object 12: Kind: bad at offset 4 (offset 1234 in maps/x.map)"},
        {with(FormatError("x is compressed", "zip", 40), {{Kind::record, "entry", 2, "mod/x"}}),
         "entry 2 (mod/x): x is compressed"},
        {with(FormatError("x is compressed", "zip", 40),
              {{Kind::file, "mods/x.zip", {}, {}}, {Kind::record, "entry", 2, "mod/x"}}),
         "mods/x.zip: entry 2 (mod/x): x is compressed (offset 40 in mods/x.zip)"},
        // A reader of the whole file already says the file's offset.
        {with(FormatError("thing.bin: bad tag at offset 4", "thing.bin", 4), {{Kind::file, "t/thing.bin", {}, {}}}),
         "t/thing.bin: thing.bin: bad tag at offset 4"},
        {with(FormatError("map has no WallMap section"), {{Kind::file, "a.map", {}, {}}}),
         "a.map: map has no WallMap section"},
        {FormatError("qor.cfg: unknown key Foo", "qor.cfg", {}).setLine(7), "qor.cfg: unknown key Foo (line 7)"},
        // A message that names its line already is not told it twice; a
        // longer number is another line.
        {FormatError("modifier.bin line 12: bad colour").setLine(12), "modifier.bin line 12: bad colour"},
        {FormatError("modifier.bin line 12: bad colour").setLine(1), "modifier.bin line 12: bad colour (line 1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.error), c.expected);
}

} // namespace
} // namespace qor
