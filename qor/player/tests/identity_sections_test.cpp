#include "qor/player/identity_sections.h"

#include "qor/core/byte_writer.h"
#include "qor/player/section_codec.h"
#include "section_round_trip.h"
#include "testdata/byte_builder.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::player;
using qor::player::test::Bytes;
using qor::player::test::errorOf;
using qor::player::test::rewrite;
using qor::testdata::ByteBuilder;

// FileInfo bytes of a version, hand-made.
Bytes fileInfoBytes(std::uint16_t version, std::uint8_t characterClass = 1) {
    ByteBuilder b;
    b.u16(version).u32(6).u16(3).put("a\\b").u8(2).put("hi");
    for (std::uint16_t v : {2024, 3, 2, 5, 9, 7, 30, 250})
        b.u16(v);
    for (int i = 0; i < 15; ++i)
        b.u8(static_cast<std::uint8_t>(i));
    b.put(Bytes{1, 2, 3, 4, 5});
    b.u8(2).u16('J').u16(0x263A);
    b.u8(characterClass).u8(1).u8(9);
    if (version > 10)
        b.u8(6).put("War01a");
    if (version > 11)
        b.u8(4);
    return b.b;
}

TEST(IdentitySections, FileInfoFieldsFollowTheVersion) {
    for (std::uint16_t version : {10, 11, 12}) {
        SCOPED_TRACE(version);
        const Bytes bytes = fileInfoBytes(version);
        const FileInfo info = readFileInfo(bytes.data(), bytes.size());
        EXPECT_EQ(info.savePath, "a\\b");
        EXPECT_EQ(info.extraText, "hi");
        EXPECT_EQ(info.saveTime, (SaveTime{2024, 3, 2, 5, 9, 7, 30, 250}));
        EXPECT_EQ(info.colours[4][2], 14);
        EXPECT_EQ(info.clothes[4], 5);
        EXPECT_EQ(info.name, std::u16string(u"J\u263A"));
        EXPECT_EQ(info.level, 9);
        EXPECT_EQ(info.mapName, version > 10 ? "War01a" : "");
        EXPECT_EQ(info.chapter, version > 11 ? 4 : 0);
        EXPECT_EQ(writeFileInfoSection(info), bytes);
    }
}

TEST(IdentitySections, ClassByteIsCheckedOnReadOnly) {
    const Bytes bytes = fileInfoBytes(12, 3);
    EXPECT_EQ(errorOf([&] { readFileInfo(bytes.data(), bytes.size()); }),
              "FileInfo: unknown character class 3 at offset 56");
    FileInfo info;
    info.characterClass = 3;
    EXPECT_NO_THROW(writeFileInfoSection(info));
}

TEST(IdentitySections, AttribCarriesVersionThreeValuesOrExtraValue) {
    Attrib a;
    a.name = u"Ann";
    a.version3Values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    a.extraValue = 77;
    a.extraLives = 2;
    // version: bytes (2 + kind when above 4 + name 7 + 16 + 2 + 15 + clothes + 1 + lives + ...)
    struct Case {
        std::uint16_t version;
        std::size_t size;
    };
    for (Case c : {Case{1, 43}, Case{2, 48}, Case{3, 88}, Case{4, 56}, Case{5, 60}}) {
        SCOPED_TRACE(c.version);
        a.version = c.version;
        const Bytes bytes = writeAttribSection(a);
        EXPECT_EQ(bytes.size(), c.size);
        const Attrib back = readAttrib(bytes.data(), bytes.size());
        EXPECT_EQ(back.version3Values[8], c.version == 3 ? 9u : 0u);
        EXPECT_EQ(back.extraValue, c.version > 3 ? 77u : 0u);
        EXPECT_EQ(writeAttribSection(back), bytes);
    }
}

TEST(IdentitySections, StatusSizesAndExactExperience) {
    Status s;
    s.version = 1;
    EXPECT_EQ(writeStatusSection(s).size(), 3u);
    s.body = Status::Body{};
    s.body->experience = 0.5f;
    EXPECT_EQ(writeStatusSection(s).size(), 19u);
    s.version = 2;
    const Bytes bytes = writeStatusSection(s);
    EXPECT_EQ(bytes.size(), 21u);
    EXPECT_EQ(readStatus(bytes.data(), bytes.size()).body->experience, 0.5f);
    // A presence byte of 2 reads as present and comes back as 1.
    Bytes two = bytes;
    two[2] = 2;
    EXPECT_EQ(rewrite(two, readStatus, writeStatusSection), bytes);
}

TEST(IdentitySections, PadIsAVersionAndZeros) {
    const Bytes pad = ByteBuilder().u16(1).zeros(6).b;
    EXPECT_EQ(readPad(pad.data(), pad.size()), (Pad{1, 6}));
    EXPECT_EQ(writePadSection(Pad{}), pad);
    Bytes seventh = pad;
    seventh.push_back(1);
    EXPECT_EQ(errorOf([&] { readPad(seventh.data(), seventh.size()); }), "Pad: non-zero padding at offset 9");
}

TEST(IdentitySections, MusicPresenceAndStackCount) {
    // Version 10: no presence byte, always a body.
    const Bytes v10 = ByteBuilder().u16(10).i32(1).i32(2).i32(3).i32(4).i32(1).i32(5).i32(6).i32(7).i32(8).b;
    const Music m = readMusic(v10.data(), v10.size());
    ASSERT_TRUE(m.body);
    EXPECT_EQ(m.body->entries.size(), 1u);
    EXPECT_EQ(writeMusicSection(m), v10);
    // Version 10 without a body is written with an empty one, so that it reads.
    const Bytes written = writeMusicSection(Music{10, std::nullopt});
    EXPECT_NO_THROW(readMusic(written.data(), written.size()));

    const Bytes absent = ByteBuilder().u16(11).u8(0).b;
    EXPECT_FALSE(readMusic(absent.data(), absent.size()).body);
    EXPECT_EQ(writeMusicSection(Music{11, std::nullopt}), absent);

    const Bytes negative = ByteBuilder().u16(11).u8(1).i32(0).i32(0).i32(0).i32(0).u32(0xFFFFFFFF).b;
    EXPECT_EQ(errorOf([&] { readMusic(negative.data(), negative.size()); }),
              "Music: negative music stack size at offset 23");
    ByteBuilder pastEnd;
    pastEnd.u16(11).u8(1).i32(0).i32(0).i32(0).i32(0).u32(2).zeros(16);
    EXPECT_EQ(errorOf([&] { readMusic(pastEnd.b.data(), pastEnd.b.size()); }),
              "Music: count 2 runs past the end of the data at offset 23");
}

TEST(IdentitySections, NamesAndTextsHoldTo255) {
    qor::ByteWriter w;
    EXPECT_NO_THROW(putName(w, std::u16string(255, u'x')));
    EXPECT_EQ(errorOf([&] { putName(w, std::u16string(256, u'x')); }), ".plr: name too long");
    const std::string text(300, 'k');
    EXPECT_EQ(errorOf([&] { putText(w, text); }), ".plr: string too long: " + std::string(32, 'k'));
    FileInfo info;
    info.savePath = std::string(65536, 'p');
    EXPECT_EQ(errorOf([&] { writeFileInfoSection(info); }), ".plr: too many save path characters");
}

TEST(IdentitySections, ReadersRefuseShortAndLongData) {
    Status s;
    s.body = Status::Body{};
    Bytes bytes = writeStatusSection(s);
    bytes.push_back(0);
    EXPECT_EQ(errorOf([&] { readStatus(bytes.data(), bytes.size()); }), "Status: 1 unread trailing bytes at offset 21");
    bytes.resize(10);
    EXPECT_EQ(errorOf([&] { readStatus(bytes.data(), bytes.size()); }),
              "Status: unexpected end of data (need 2 bytes, have 1) at offset 9");
}

} // namespace
