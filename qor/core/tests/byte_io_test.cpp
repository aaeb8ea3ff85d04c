#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/crc32.h"
#include "qor/core/format_error.h"
#include "testdata/byte_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qor {
namespace {

using testdata::ByteBuilder;
using testdata::errorOf;

TEST(Crc32, CheckValuesAndChaining) {
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32("abc", 3), 0x352441C2u);
    EXPECT_EQ(crc32Update(crc32Update(crc32Update(0xFFFFFFFFu, "a", 1), "b", 1), "c", 1), 0xA6FFBCB0u);
    EXPECT_EQ(crc32Update(crc32Update(0xFFFFFFFFu, "ab", 2), "c", 1), 0x18D951B0u);
    EXPECT_EQ(crc32Update(0, nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(crc32(nullptr, 0), 0u);
}

TEST(ByteReader, ReadsLittleEndianFields) {
    const std::uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 'a', 0, 'b', 0xEE};
    ByteReader r(bytes, sizeof bytes, "t");
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0x12345678u);
    EXPECT_EQ(r.f32(), 1.0f);
    EXPECT_EQ(r.string(3), std::string("a\0b", 3));
    EXPECT_EQ(r.u8(), 0xEE);
    EXPECT_NO_THROW(r.expectEnd());
}

TEST(ByteReader, ErrorTextsAndOffsets) {
    std::vector<std::uint8_t> buf(16, 0);
    struct Case {
        const char* name;
        std::uint64_t size;
        std::function<void(ByteReader&)> act;
        std::string label;
        std::string text;
    } cases[] = {
        {"u8 on empty", 0, [](ByteReader& r) { r.u8(); }, "",
         "unexpected end of data (need 1 bytes, have 0) at offset 0"},
        {"labelled shortfall", 4,
         [](ByteReader& r) {
             r.u16();
             r.u32();
         },
         "WallMap", "WallMap: unexpected end of data (need 4 bytes, have 2) at offset 2"},
        {"u64 second half", 6, [](ByteReader& r) { r.u64(); }, "",
         "unexpected end of data (need 4 bytes, have 2) at offset 4"},
        {"trailing", 5,
         [](ByteReader& r) {
             r.u32();
             r.expectEnd();
         },
         "", "1 unread trailing bytes at offset 4"},
        {"count past end", 11, [](ByteReader& r) { r.checkCount(3, 4); }, "",
         "count 3 runs past the end of the data at offset 0"},
        {"align short", 14,
         [](ByteReader& r) {
             r.take(13);
             r.align(8);
         },
         "", "unexpected end of data (need 3 bytes, have 1) at offset 13"},
    };
    for (const auto& c : cases) {
        ByteReader r(buf.data(), c.size, c.label);
        EXPECT_EQ(errorOf([&] { c.act(r); }), c.text) << c.name;
    }
}

TEST(ByteReader, FailedReadMovesNothingAndEdgeCountsPass) {
    std::vector<std::uint8_t> buf(16, 0);
    ByteReader r(buf.data(), 3);
    EXPECT_THROW(r.u32(), FormatError);
    EXPECT_EQ(r.position, 0u);
    r.take(3);
    EXPECT_EQ(r.checkCount(5, 0), 5u);
    EXPECT_EQ(r.take(0).size(), 0u);

    ByteReader a(buf.data(), 16);
    a.take(8);
    a.align(8);
    EXPECT_EQ(a.position, 8u);
    a.take(5);
    a.align(8);
    EXPECT_EQ(a.position, 16u);
}

TEST(ByteWriter, LittleEndianPutsAndLengthChecks) {
    ByteWriter w;
    w.putU32(0x11223344u);
    w.putU16(0xABCD);
    w.putF32(1.0f);
    const std::uint32_t two[] = {1, 2};
    w.putU32s(two, 2);
    EXPECT_EQ(w.bytes, (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11, 0xCD, 0xAB, 0, 0, 0x80, 0x3F, 1, 0, 0, 0, 2,
                                                  0, 0, 0}));

    ByteWriter s;
    s.putString8(std::string(255, 'x'));
    EXPECT_EQ(s.bytes.size(), 256u);
    EXPECT_EQ(errorOf([&] { s.putString8(std::string(256, 'y')); }),
              "string too long for a u8 length: " + std::string(32, 'y') + "...");
    EXPECT_EQ(s.bytes.size(), 256u);

    EXPECT_EQ(checkCount16(65535, "SecretWalls"), 65535);
    EXPECT_EQ(errorOf([] { checkCount16(65536, "SecretWalls"); }), "SecretWalls: too many entries (65536)");
    EXPECT_EQ(errorOf([] { checkCount8(256, "FloorMap edges"); }), "FloorMap edges: too many entries (256)");
    EXPECT_EQ(errorOf([] { checkCountInt(2147483648ull, "n"); }), "n: too many entries (2147483648)");
    EXPECT_EQ(checkCountInt(2147483647ull, "n"), 2147483647);
    EXPECT_EQ(checkCount32(0xFFFFFFFFull, "n"), 0xFFFFFFFFu);
    EXPECT_EQ(errorOf([] { checkCount32(0x100000000ull, "ObjectTOC"); }), "ObjectTOC: too many entries (4294967296)");
}

// A text longer than a u16 count can say is cut, never refused, and its
// two puts fold like any others.
TEST(ByteWriter, String16CutsAtTheLargestCount) {
    for (std::size_t n : {std::size_t{0}, std::size_t{65535}, std::size_t{70000}}) {
        ByteWriter w;
        w.crcOn = true;
        w.putString16(std::string(n, 'q'));
        const std::size_t kept = n < 65535 ? n : 65535;
        ASSERT_EQ(w.bytes.size(), 2 + kept) << n;
        EXPECT_EQ(w.bytes[0] | (w.bytes[1] << 8), static_cast<int>(kept)) << n;
        ByteWriter c;
        c.crcOn = true;
        c.putU16(static_cast<std::uint16_t>(kept));
        c.putBytes(w.bytes.data() + 2, kept);
        EXPECT_EQ(w.crc, c.crc) << n;
    }
}

// The map CRC depends on how the bytes are split into puts: a string is two
// puts (also when empty), a run of u32 values is one, a float one.
TEST(ByteWriter, EachOperationFoldsItsOwnPieces) {
    ByteWriter w;
    w.crcOn = true;
    w.putString8("");
    w.putString8("Wall");
    const std::uint32_t values[] = {7, 0x01020304};
    w.putU32s(values, 2);
    w.putU32s(values, 0);
    w.putF32(-2.5f);

    ByteBuilder b;
    b.str8("").str8("Wall").u32s({7, 0x01020304}).put("").f32(-2.5f);
    EXPECT_EQ(w.bytes, b.b);
    EXPECT_EQ(w.crc, b.crc());
    // Not what one fold over the same bytes gives.
    EXPECT_NE(w.crc, crc32(w.bytes.data(), w.bytes.size()));
}

TEST(ByteWriter, RunningCrcFoldsOncePerPut) {
    ByteWriter whole;
    whole.crcOn = true;
    whole.putBytes("abc", 3);
    EXPECT_EQ(whole.crc, 0x352441C2u);

    ByteWriter split;
    split.crcOn = true;
    for (char c : std::string("abc"))
        split.putU8(static_cast<std::uint8_t>(c));
    EXPECT_EQ(split.crc, 0xA6FFBCB0u);

    ByteWriter mixed;
    mixed.crcOn = true;
    mixed.putU32(1);
    mixed.putU8(2);
    EXPECT_EQ(mixed.crc, 0x38B1AFF3u);
    EXPECT_EQ(crc32(mixed.bytes.data(), mixed.bytes.size()), 0x154CBF81u);

    ByteWriter empty;
    empty.crcOn = true;
    empty.putBytes(nullptr, 0);
    EXPECT_EQ(empty.crc, 0u);
    ByteWriter off;
    off.putU32(7);
    off.bytes.push_back(0);
    EXPECT_EQ(off.crc, 0xFFFFFFFFu);
}

} // namespace
} // namespace qor
