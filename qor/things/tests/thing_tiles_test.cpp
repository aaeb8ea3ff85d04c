#include "qor/core/byte_reader.h"
#include "qor/things/tests/thing_test_bytes.h"
#include "qor/things/tiles.h"

#include <gtest/gtest.h>

namespace qor::things {
namespace {

using testing::errorOf;
using testing::ThingBytes;

ThingBytes floorBytes(std::uint8_t columns, std::uint8_t rows, std::uint8_t frames) {
    ThingBytes b;
    b.u32(1).str("Grass").u8(10).u8(20).u8(30).u32(0x40).u32(0x1234).u8(0xE1);
    b.u8(columns).u8(rows).u8(frames).u8(0xE2);
    for (int i = 0; i < columns * rows * frames; ++i)
        b.imageNumber(1000 + i);
    return b.raw(" DNE");
}

ThingBytes edgeBytes(std::uint8_t columns, std::uint8_t rows, std::uint8_t frames) {
    ThingBytes b;
    b.u32(1).str("Edge").u32(7).u32(8).u8(0xA1).u8(frames).u8(0xA2).u8(0xA3).u8(columns).u8(rows);
    for (int i = 0; i < (columns + rows) * 2 * frames; ++i)
        b.imageNumber(i);
    return b.raw(" DNE");
}

// A wall with the given debris and, in direction 3, one variant.
ThingBytes wallBytes(const std::vector<std::string>& debris, bool withVariant) {
    ThingBytes b;
    b.u32(1).str("Stone").u32(5).u32(0x10).u32(0xDEAD).u8(0xB1).u8(42);
    b.count(debris.size());
    for (const auto& d : debris)
        b.str(d);
    b.str("Open").str("").str("Break").u8(3);
    for (int dir = 0; dir < 15; ++dir) {
        b.count(withVariant && dir == 3 ? 1 : 0);
        if (withVariant && dir == 3)
            for (int i = 0; i < 4; ++i) {
                b.u32(static_cast<std::uint32_t>(-i)).u32(static_cast<std::uint32_t>(10 * i));
                if (i == 2)
                    b.imageNamed("WallPiece");
                else
                    b.imageNumber(50 + i);
            }
    }
    return b.raw(" DNE");
}

TEST(ThingTiles, FloorRecord) {
    ThingBytes b = floorBytes(2, 3, 1);
    ByteReader r(b.b, "thing.bin");
    FloorRecord f = readFloorRecord(r);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(f.name, "Grass");
    EXPECT_EQ(f.minimapColour, (std::array<std::uint8_t, 3>{10, 20, 30}));
    EXPECT_EQ(f.material, 0x40u);
    EXPECT_EQ(f.flags, 0x1234u);
    EXPECT_EQ(f.extraByte, 0xE1);
    EXPECT_EQ(f.lastByte, 0xE2);
    EXPECT_EQ(f.columns, 2);
    EXPECT_EQ(f.rows, 3);
    ASSERT_EQ(f.images.size(), 6u);
    EXPECT_EQ(f.images[1 * 2 + 1].index, 1003); // cell (1, 1)

    ThingBytes none = floorBytes(2, 3, 0);
    ByteReader r0(none.b, "thing.bin");
    EXPECT_TRUE(readFloorRecord(r0).images.empty());
    EXPECT_TRUE(r0.atEnd());
}

TEST(ThingTiles, EdgeRecordCountsBothSidesTwicePerFrame) {
    ThingBytes b = edgeBytes(1, 1, 2);
    ByteReader r(b.b, "thing.bin");
    EdgeRecord e = readEdgeRecord(r);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(e.images.size(), 8u);
    EXPECT_EQ(e.material, 7u);
    EXPECT_EQ(e.flags, 8u);
    EXPECT_EQ(e.extraByte1, 0xA1);
    EXPECT_EQ(e.frames, 2);
    EXPECT_EQ(e.extraByte2, 0xA2);
    EXPECT_EQ(e.extraByte3, 0xA3);
}

TEST(ThingTiles, WallRecord) {
    ThingBytes b = wallBytes({"Rubble1", "Rubble2"}, true);
    ByteReader r(b.b, "thing.bin");
    WallRecord w = readWallRecord(r);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(w.name, "Stone");
    EXPECT_EQ(w.flags, 5u);
    EXPECT_EQ(w.material, 0x10u);
    EXPECT_EQ(w.value3, 0xDEADu);
    EXPECT_EQ(w.extraByte1, 0xB1);
    EXPECT_EQ(w.health, 42);
    EXPECT_EQ(w.debris, (std::vector<std::string>{"Rubble1", "Rubble2"}));
    EXPECT_EQ(w.openSound, "Open");
    EXPECT_EQ(w.closeSound, "");
    EXPECT_EQ(w.breakSound, "Break");
    EXPECT_EQ(w.randomVariations, 3);
    for (int dir = 0; dir < 15; ++dir)
        EXPECT_EQ(w.directions[dir].size(), dir == 3 ? 1u : 0u) << dir;
    const WallVariant& v = w.directions[3][0];
    EXPECT_EQ(v[1].offsetX, -1);
    EXPECT_EQ(v[1].offsetY, 10);
    EXPECT_EQ(v[1].image.index, 51);
    EXPECT_EQ(v[2].image.name, "WallPiece");

    ThingBytes bare = wallBytes({}, false);
    ByteReader r0(bare.b, "thing.bin");
    WallRecord empty = readWallRecord(r0);
    EXPECT_TRUE(empty.debris.empty());
    for (const auto& dir : empty.directions)
        EXPECT_TRUE(dir.empty());
}

TEST(ThingTiles, RecordErrors) {
    ThingBytes floorHeader2 = floorBytes(1, 1, 1);
    floorHeader2.b[0] = 2;
    ThingBytes edgeHeader2 = edgeBytes(1, 1, 1);
    edgeHeader2.b[0] = 2;
    ThingBytes wallHeader2 = wallBytes({}, false);
    wallHeader2.b[0] = 2;
    ThingBytes floorNoEnd = floorBytes(1, 1, 1);
    floorNoEnd.b.back() = 'X';
    ThingBytes wallHugeDebris;
    wallHugeDebris.u32(1).str("W").u32(0).u32(0).u32(0).u8(0).u8(0).count(1000).str("a");
    ThingBytes wallHugeVariants;
    wallHugeVariants.u32(1).str("W").u32(0).u32(0).u32(0).u8(0).u8(0).count(0);
    wallHugeVariants.str("").str("").str("").u8(0).count(40).zeros(40);
    ThingBytes floorCut = floorBytes(4, 4, 1);
    floorCut.b.resize(floorCut.size() - 10);

    struct Case {
        const char* what;
        const ThingBytes& bytes;
        FloorRecord (*floor)(ByteReader&);
        EdgeRecord (*edge)(ByteReader&);
        WallRecord (*wall)(ByteReader&);
        std::string error;
    };
    const Case cases[] = {
        {"floor header 2", floorHeader2, readFloorRecord, nullptr, nullptr,
         "thing.bin: record header is not 1 at offset 4"},
        {"edge header 2", edgeHeader2, nullptr, readEdgeRecord, nullptr,
         "thing.bin: record header is not 1 at offset 4"},
        {"wall header 2", wallHeader2, nullptr, nullptr, readWallRecord,
         "thing.bin: record header is not 1 at offset 4"},
        {"floor end marker", floorNoEnd, readFloorRecord, nullptr, nullptr,
         "thing.bin: expected END tag at offset " + std::to_string(floorNoEnd.size())},
        {"wall debris count", wallHugeDebris, nullptr, nullptr, readWallRecord,
         "thing.bin: implausible count 1000 at offset 32"},
        // 40 variants claimed: plausible as a count of bytes, short of the data.
        {"wall variant count", wallHugeVariants, nullptr, nullptr, readWallRecord,
         "thing.bin: unexpected end of data (need 4 bytes, have 0) at offset 88"},
        {"floor cut short", floorCut, readFloorRecord, nullptr, nullptr,
         "thing.bin: unexpected end of data (need 4 bytes, have 2) at offset " + std::to_string(floorCut.size() - 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r(c.bytes.b, "thing.bin");
        EXPECT_EQ(errorOf([&] {
                      if (c.floor)
                          c.floor(r);
                      else if (c.edge)
                          c.edge(r);
                      else
                          c.wall(r);
                  }),
                  c.error);
    }
}

TEST(ThingTiles, SoundOverrideItems) {
    ThingBytes b;
    b.str("SwordHit");
    b.u8(3).u8(5).u8(3).u8(9);               // volume 5, then 9
    b.u8(7).str("a.wav").str("b.wav").u8(0); // two samples...
    b.u8(7).str("c.wav").u8(0);              // ...replaced by one
    b.u8(6).u8(250).u8(5);                   // pitch
    b.u8(8).u32(100).u32(0x80000000);        // delay
    b.u8(9).u16(0xFFFE);                     // range -2
    b.u8(10).u16(60000);                     // hearing
    b.u8(1).u8(4).u8(2).u8(0x81).u8(4).u8(2).u8(5).u8(1);
    b.u8(0);
    b.raw("GNHT"); // the next section's tag follows at once
    ByteReader r(b.b, "thing.bin");
    SoundOverrideRecord s = readSoundOverride(r);
    EXPECT_EQ(r.remaining(), 4u);
    EXPECT_EQ(s.name, "SwordHit");
    EXPECT_EQ(s.volume, 9);
    EXPECT_EQ(s.samples, (std::vector<std::string>{"c.wav"}));
    EXPECT_EQ(s.pitch, (std::pair<std::uint8_t, std::uint8_t>{250, 5}));
    EXPECT_EQ(s.delay, (std::pair<std::uint32_t, std::uint32_t>{100, 0x80000000u}));
    EXPECT_EQ(s.range, -2);
    EXPECT_EQ(s.hearing, 60000);
    EXPECT_EQ(s.priority, 4);
    EXPECT_EQ(s.flags, 0x81);
    EXPECT_EQ(s.maxInstances, 2);
    EXPECT_EQ(s.loops, 1);
}

TEST(ThingTiles, SoundOverrideOnlyVolumeAndEmptySampleList) {
    ThingBytes b;
    b.str("X").u8(3).u8(5).u8(3).u8(9).u8(0);
    b.str("Y").u8(7).u8(0).u8(0);
    ByteReader r(b.b, "thing.bin");
    SoundOverrideRecord x = readSoundOverride(r);
    EXPECT_EQ(x.volume, 9);
    EXPECT_FALSE(x.priority || x.flags || x.maxInstances || x.loops || x.pitch || x.samples || x.delay || x.range ||
                 x.hearing);
    SoundOverrideRecord y = readSoundOverride(r);
    ASSERT_TRUE(y.samples);
    EXPECT_TRUE(y.samples->empty());
}

TEST(ThingTiles, SoundOverrideErrors) {
    const std::pair<ThingBytes, std::string> cases[] = {
        {ThingBytes{}.str("X").u8(3).u8(1).u8(11), "thing.bin: unknown AVNT record type 11 at offset 5"},
        {ThingBytes{}.str("X").u8(255), "thing.bin: unknown AVNT record type 255 at offset 3"},
        {ThingBytes{}.str("X").u8(3).u8(1), "thing.bin: unexpected end of data (need 1 bytes, have 0) at offset 4"},
        {ThingBytes{}.str("X").u8(8).u32(1), "thing.bin: unexpected end of data (need 4 bytes, have 0) at offset 7"},
    };
    for (const auto& [bytes, error] : cases) {
        ByteReader r(bytes.b, "thing.bin");
        EXPECT_EQ(errorOf([&] { readSoundOverride(r); }), error);
    }
}

} // namespace
} // namespace qor::things
