#include "qor/core/byte_reader.h"
#include "qor/things/record_forms.h"
#include "qor/things/tests/thing_test_bytes.h"

#include <gtest/gtest.h>

namespace qor::things {
namespace {

using testing::errorOf;
using testing::ThingBytes;

TEST(ThingRecordForms, TagsAreStoredReversed) {
    ThingBytes b;
    b.raw(" DNE").raw("END ").raw("ROLF");
    ByteReader r(b.b, "thing.bin");
    EXPECT_EQ(readSectionTag(r), "END ");
    EXPECT_EQ(readSectionTag(r), " DNE");
    EXPECT_EQ(readSectionTag(r), "FLOR");
    EXPECT_TRUE(r.atEnd());
}

TEST(ThingRecordForms, EndTagMustReadEndWithBlank) {
    ThingBytes good;
    good.raw(" DNE");
    ByteReader r1(good.b, "thing.bin");
    EXPECT_NO_THROW(expectEndTag(r1));

    ThingBytes unreversed;
    unreversed.u8(0).raw("END ");
    ByteReader r2(unreversed.b, "thing.bin");
    r2.u8();
    EXPECT_EQ(errorOf([&] { expectEndTag(r2); }), "thing.bin: expected END tag at offset 5");

    ThingBytes cut;
    cut.raw(" DN");
    ByteReader r3(cut.b, "thing.bin");
    EXPECT_EQ(errorOf([&] { expectEndTag(r3); }),
              "thing.bin: unexpected end of data (need 4 bytes, have 3) at offset 0");
}

TEST(ThingRecordForms, CheckedCountAlignsFromStartOfData) {
    struct Case {
        const char* what;
        std::size_t lead; // bytes before the count
        std::uint64_t count;
        std::size_t after; // bytes present after the count
        std::string error; // empty: accepted
        std::uint64_t endPosition;
    };
    const Case cases[] = {
        {"at 16 nothing skipped", 16, 2, 2, "", 24},
        {"at 13 three bytes skipped", 13, 0, 0, "", 24},
        {"equal to bytes left", 8, 5, 5, "", 16},
        {"one more than bytes left", 8, 6, 5, "thing.bin: implausible count 6 at offset 16", 0},
        {"huge count", 0, 0xFFFFFFFFFFFFFFFFull, 3, "thing.bin: implausible count 18446744073709551615 at offset 8", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThingBytes b;
        b.zeros(c.lead).count(c.count).zeros(c.after);
        ByteReader r(b.b, "thing.bin");
        r.take(c.lead);
        if (c.error.empty()) {
            EXPECT_EQ(readCount(r), c.count);
            EXPECT_EQ(r.position, c.endPosition);
        } else {
            EXPECT_EQ(errorOf([&] { readCount(r); }), c.error);
        }
    }
}

TEST(ThingRecordForms, CountCutShortIsAShortfallNotImplausible) {
    // Skipped bytes missing: at 13 with 1 byte left, 3 are needed.
    ThingBytes skip;
    skip.zeros(14);
    ByteReader r1(skip.b, "thing.bin");
    r1.take(13);
    EXPECT_EQ(errorOf([&] { readCount(r1); }), "thing.bin: unexpected end of data (need 3 bytes, have 1) at offset 13");

    // Count bytes missing: only 6 of 8 present; the low half was read.
    ThingBytes half;
    half.zeros(8 + 6);
    ByteReader r2(half.b, "thing.bin");
    r2.take(8);
    EXPECT_EQ(errorOf([&] { readCount(r2); }), "thing.bin: unexpected end of data (need 4 bytes, have 2) at offset 12");
}

} // namespace
} // namespace qor::things
