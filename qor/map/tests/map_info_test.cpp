#include "qor/map/map_info.h"
#include "qor/map/ambient_data.h"
#include "qor/map/map_file.h"
#include "qor/map/map_intro.h"

#include "qor/map/tests/section_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qor::map {
namespace {

using qor::testing::ByteBuilder;
using qor::testing::Bytes;
using qor::testing::crcOfPuts;
using qor::testing::errorOf;
using qor::testing::foldedPut;
using qor::testing::joinPuts;
using qor::testing::repeatPuts;

// The ten text fields' sizes, in stored order.
const std::vector<std::size_t> textPuts = {64, 512, 16, 64, 64, 128, 128, 256, 128, 32};

// A "MapInfo" section of the given version with recognisable text: each field
// holds a letter, a NUL, and (in `description`) leftovers after the NUL.
ByteBuilder mapInfoBytes(std::uint16_t version) {
    ByteBuilder b;
    b.u16(version);
    if (version == 0)
        return b;
    char letter = 'A';
    for (std::size_t size : textPuts) {
        Bytes field(size, 0);
        field[0] = static_cast<std::uint8_t>(letter++);
        if (size == 512)
            field[100] = 0x7E; // after the terminating NUL: kept
        b.put(field);
    }
    b.u32(0x80000005u);
    if (version == 2)
        b.u8(1).u8(8);
    if (version == 3)
        b.str8("The Quest").str8("");
    return b;
}

TEST(MapInfoSection, EveryVersionReadsAndWritesBackTheSameBytesAndPuts) {
    struct Case {
        std::uint16_t version;
        std::size_t size;
        std::uint8_t minPlayers, maxPlayers;
        std::string questTitle;
        std::vector<std::size_t> tailPuts;
    };
    const Case cases[] = {
        {0, 2, 2, 16, "", {}},
        {1, 1398, 2, 16, "", {}},
        {2, 1400, 1, 8, "", {1, 1}},
        {3, 1400 + 9, 2, 16, "The Quest", {1, 9, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ByteBuilder b = mapInfoBytes(c.version);
        ASSERT_EQ(b.size(), c.size);

        MapInfo info = readMapInfo(b.b);
        EXPECT_EQ(info.version, c.version);
        EXPECT_EQ(info.minPlayers, c.minPlayers);
        EXPECT_EQ(info.maxPlayers, c.maxPlayers);
        EXPECT_EQ(info.questTitle, c.questTitle);
        EXPECT_EQ(info.questPicture, "");
        if (c.version != 0) {
            EXPECT_EQ(info.title[0], 'A');
            EXPECT_EQ(info.date[0], 'J');
            EXPECT_EQ(info.description[100], 0x7E);
            EXPECT_EQ(info.gameTypes, 0x80000005u);
        } else {
            MapInfo defaults; // everything but the version as a new record has it
            defaults.version = 0;
            EXPECT_EQ(info, defaults);
        }

        auto folded = foldedPut([&](ByteWriter& w) { putMapInfo(w, info); });
        EXPECT_EQ(folded.bytes, b.b);
        EXPECT_EQ(writeMapInfo(info), b.b);
        std::vector<std::size_t> puts = {2};
        if (c.version != 0)
            puts = joinPuts({{2}, textPuts, {4}, c.tailPuts});
        EXPECT_EQ(folded.crc, crcOfPuts(b.b, puts));
    }
}

TEST(MapInfoSection, TrailingFieldsFollowTheVersionAlone) {
    MapInfo info = readMapInfo(mapInfoBytes(2).b);
    info.questTitle = "kept in memory";
    info.version = 1;
    EXPECT_EQ(writeMapInfo(info).size(), 1398u);
    info.version = 3;
    EXPECT_EQ(writeMapInfo(info).size(), 1400u + 14u);
    info.version = 0;
    EXPECT_EQ(writeMapInfo(info), (Bytes{0, 0}));
    EXPECT_EQ(info.minPlayers, 1); // untouched by what was written
}

TEST(MapInfoSection, MalformedBytesFailWithLabelAndOffset) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    auto cut = [](Bytes b, std::size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    auto plus = [](Bytes b, std::uint8_t extra) {
        b.push_back(extra);
        return b;
    };
    const Case cases[] = {
        {"version 4", {4, 0}, "MapInfo: unsupported version 4 at offset 2"},
        {"version 0 with a byte more", {0, 0, 0}, "MapInfo: 1 unread trailing bytes at offset 2"},
        {"version 2 one byte short", cut(mapInfoBytes(2).b, 1),
         "MapInfo: unexpected end of data (need 1 bytes, have 0) at offset 1399"},
        {"version 1 with version 2's players", plus(mapInfoBytes(1).b, 0),
         "MapInfo: 1 unread trailing bytes at offset 1398"},
        {"version 3 quest picture cut", cut(mapInfoBytes(3).b, 1),
         "MapInfo: unexpected end of data (need 1 bytes, have 0) at offset 1408"},
        {"empty", {}, "MapInfo: unexpected end of data (need 2 bytes, have 0) at offset 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { readMapInfo(c.bytes); }), c.error) << c.what;
}

TEST(MapInfoSection, QuestStringsOfAnyByteLengthRoundTrip) {
    // The game's buffers hold 31 bytes, but the section holds up to 255 and
    // what was read is written back as it was.
    for (const std::size_t n : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{40}, std::size_t{255}}) {
        MapInfo info;
        info.version = 3;
        info.questTitle = std::string(n, 't');
        info.questPicture = std::string(255 - n, 'p');
        const Bytes bytes = writeMapInfo(info);
        EXPECT_EQ(bytes.size(), 1400u + 255u) << n;
        EXPECT_EQ(readMapInfo(bytes), info) << n;
        EXPECT_EQ(writeMapInfo(readMapInfo(bytes)), bytes) << n;
    }
    // A length byte can say no more.
    MapInfo info;
    info.version = 3;
    info.questPicture = std::string(256, 'p');
    EXPECT_EQ(errorOf([&] { writeMapInfo(info); }), "string too long for a u8 length: " + std::string(32, 'p') + "...");
}

TEST(MapIntroSection, StoredLengthsRoundTrip) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text;
        std::int32_t storedLength;
    };
    const Case cases[] = {
        {"text with NULs", ByteBuilder().u16(1).u32(5).put(std::string("a\0b\0c", 5)).b, std::string("a\0b\0c", 5), 0},
        {"length 0", ByteBuilder().u16(1).u32(0).b, "", 0},
        {"length -1", ByteBuilder().u16(9).i32(-1).b, "", -1},
        {"most negative", ByteBuilder().u16(0xFFFF).i32(INT32_MIN).b, "", INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapIntro intro = readMapIntro(c.bytes);
        EXPECT_EQ(intro.text, c.text);
        EXPECT_EQ(intro.storedLength, c.storedLength);
        auto folded = foldedPut([&](ByteWriter& w) { putMapIntro(w, intro); });
        EXPECT_EQ(folded.bytes, c.bytes);
        // The text goes out one byte a put.
        EXPECT_EQ(folded.crc, crcOfPuts(c.bytes, joinPuts({{2, 4}, repeatPuts({1}, c.text.size())})));
    }
    // A positive stored length cannot stand beside an empty text: it writes 0.
    EXPECT_EQ(writeMapIntro(MapIntro{1, "", 7}), ByteBuilder().u16(1).u32(0).b);
}

TEST(MapIntroSection, MalformedBytesFail) {
    EXPECT_EQ(errorOf([&] { readMapIntro(ByteBuilder().u16(1).u32(5).put("abc").b); }),
              "MapIntro: unexpected end of data (need 5 bytes, have 3) at offset 6");
    EXPECT_EQ(errorOf([&] { readMapIntro(ByteBuilder().u16(1).i32(-1).u8(0).b); }),
              "MapIntro: 1 unread trailing bytes at offset 6");
    EXPECT_EQ(errorOf([&] { readMapIntro(ByteBuilder().u16(1).b); }),
              "MapIntro: unexpected end of data (need 4 bytes, have 0) at offset 2");
}

TEST(AmbientDataSection, FourteenBytesExactlyAndValuesAsStored) {
    ByteBuilder b;
    b.u16(1).u32(300).u32(0).u32(0xFFFFFFFF);
    AmbientData a = readAmbientData(b.b);
    EXPECT_EQ(a, (AmbientData{1, 300, 0, 0xFFFFFFFF}));
    auto folded = foldedPut([&](ByteWriter& w) { putAmbientData(w, a); });
    EXPECT_EQ(folded.bytes, b.b);
    EXPECT_EQ(folded.crc, crcOfPuts(b.b, {2, 4, 4, 4}));

    Bytes shorter(b.b.begin(), b.b.end() - 1);
    Bytes longer = b.b;
    longer.push_back(0);
    EXPECT_EQ(errorOf([&] { readAmbientData(shorter); }),
              "AmbientData: unexpected end of data (need 4 bytes, have 3) at offset 10");
    EXPECT_EQ(errorOf([&] { readAmbientData(longer); }), "AmbientData: 1 unread trailing bytes at offset 14");
}

TEST(MapInfoAccessors, DecodeTheirSectionsOrNameTheMissingOne) {
    MapFile map;
    MapInfo info;
    info.version = 1;
    info.title[0] = 'T';
    map.sections.push_back({"MapInfo", writeMapInfo(info)});
    map.sections.push_back({"AmbientData", writeAmbientData({1, 10, 20, 30})});
    EXPECT_EQ(map.mapInfo(), info);
    EXPECT_EQ(map.ambientData(), (AmbientData{1, 10, 20, 30}));
    EXPECT_EQ(errorOf([&] { map.mapIntro(); }), "map has no MapIntro section");
    map.sections.push_back({"MapIntro", writeMapIntro({1, "Welcome", 0})});
    EXPECT_EQ(map.mapIntro().text, "Welcome");
}

} // namespace
} // namespace qor::map
