#include "qorcontent/thing_bin_check.h"
#include "qorcontent/tests/thing_bin_fixture.h"
#include "qorcontent/thing_bin_writer.h"

#include "qor/core/format_error.h"
#include "testdata/draw_record_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace videotools::content;
using thing_bin_fixture::Data;
namespace things = qor::things;

namespace {

things::ThingDb parse(const Data& data) {
    return things::ThingDb(data.b.data(), data.b.size());
}

ThingBinLayout check(const Data& data, const things::ThingDb& db) {
    return checkThingBin(data.b.data(), data.b.size(), db);
}

// The text of the FormatError the check throws for `data` against `db`.
std::string checkError(const Data& data, const things::ThingDb& db) {
    return qor::testdata::errorOf([&] { check(data, db); });
}

Data typeSection(std::string_view name) {
    Data d;
    d.raw("GNHT").text(name).u8(0);
    return d;
}

} // namespace

TEST(ThingBinCheck, RecordsSectionsPartsAndKeyOrder) {
    Data data;
    data.raw("LEPS").u32(1).text("SPELL_FIREBALL").u8(1).u16(2).u8(1).u8(4).image(1).image(2).u32(0);
    data.text("T").u16(0).text("").text("").text("");
    data.raw("GNHT").text("Apple").text("CLASS = FOOD").text("MenuIcon").image(3).text("WORTH = 1");
    data.text("menuicon = x").image("Icon", 2).text("draw").text("StaticDraw").count(4).u32(5).u8(0);
    data.raw("TNVA").text("Hit").u8(3).u8(50).u8(1).u8(4).u8(3).u8(50).u8(0);
    data.raw("LEPS").u32(0);
    data.raw("GNHT").text("Empty").u8(0).end();
    data.u8(0); // the reader allows the trailing zero; the check never looks there
    things::ThingDb db = parse(data);

    ThingBinLayout layout = check(data, db);
    EXPECT_TRUE(layout.complete);
    const std::vector<ThingBinSection> sections{{kSpellSection, 0, 1},
                                                {kTypeSection, 0, 1},
                                                {kSoundOverrideSection, 0, 1},
                                                {kSpellSection, 1, 0},
                                                {kTypeSection, 1, 1}};
    EXPECT_EQ(layout.sections, sections);
    ASSERT_EQ(layout.typeParts.size(), 2u);
    ASSERT_EQ(layout.typeParts[0].size(), 3u);
    const TypePart& replaced = layout.typeParts[0][0];
    EXPECT_EQ(replaced.position, 1u);
    EXPECT_EQ(replaced.line, "MenuIcon");
    EXPECT_EQ(replaced.kind, kMenuIconPart);
    EXPECT_EQ(replaced.ownImage, qor::testdata::imageNumber(3));
    EXPECT_FALSE(replaced.ownDraw);
    // The last of each kind takes its data from the database: nothing of its own.
    EXPECT_EQ(layout.typeParts[0][1], (TypePart{2, "menuicon = x", kMenuIconPart, {}, {}}));
    EXPECT_EQ(layout.typeParts[0][2], (TypePart{2, "draw", kDrawPart, {}, {}}));
    EXPECT_TRUE(layout.typeParts[1].empty());
    EXPECT_EQ(layout.avntKeys, (std::vector<std::vector<std::uint8_t>>{{3, 1, 3}}));

    // The lower-case markers and the replaced icon come back as stored.
    std::vector<std::uint8_t> written = writeThingBin(db, layout);
    written.push_back(0);
    EXPECT_EQ(written, data.b);
}

TEST(ThingBinCheck, WhatTheWriterWroteChecksWithATypeEntryPerType) {
    things::ThingDb db;
    for (const char* name : {"A", "B", "C"})
        db.types.emplace_back().name = name;
    db.types[1].lines = {"CLASS = FOOD"};
    db.types[2].prettyImage = qor::testdata::imageNamed("Pretty");
    ThingBinLayout none;
    Data data;
    data.b = writeThingBin(db, none);
    ThingBinLayout layout = check(data, parse(data));
    EXPECT_EQ(layout.sections,
              (std::vector<ThingBinSection>{{kTypeSection, 0, 1}, {kTypeSection, 1, 1}, {kTypeSection, 2, 1}}));
}

TEST(ThingBinCheck, NeedsTheEndTag) {
    // A reader accepts data that stops right after a section; the check does not.
    Data section = typeSection("A");
    things::ThingDb db = parse(section);
    EXPECT_EQ(checkError(section, db), "thing.bin: no end tag at offset 7");
    Data twoMore = section;
    twoMore.u8(0).u8(0);
    EXPECT_EQ(checkError(twoMore, db), "thing.bin: no end tag at offset 7");

    for (std::size_t size = 0; size < 4; ++size) {
        Data shorter;
        shorter.b.assign(size, 0);
        EXPECT_EQ(checkError(shorter, things::ThingDb{}), "thing.bin: no end tag at offset 0") << size;
    }
}

TEST(ThingBinCheck, IgnoresWhateverFollowsTheEndTag) {
    Data data = typeSection("A");
    things::ThingDb db = parse(data);
    data.u32(0).raw("anything at all, not read");
    EXPECT_TRUE(check(data, db).complete);
}

TEST(ThingBinCheck, RefusesAnUnknownTag) {
    Data data;
    data.raw("FLOR").end();
    EXPECT_EQ(checkError(data, things::ThingDb{}), "thing.bin: unknown section tag at offset 4");
}

TEST(ThingBinCheck, ShowsBothVersionsAroundTheFirstDifference) {
    // Non-zero padding before a DRAW's count: the writer pads with zeros.
    Data padded;
    padded.raw("GNHT").text("T").text("DRAW").text("StaticDraw").u8(0x55).u8(0).count(4).u32(42).u8(0).end();
    ASSERT_EQ(padded.b[22], 0x55);
    EXPECT_EQ(checkError(padded, parse(padded)),
              "thing.bin: section THNG at 0 doesn't write back as it was read (from byte 22 of it; file "
              "61 74 69 63 44 72 61 77 55 00 04 00 00 00 00 00 00 00 2a 00 00 00 00 / written "
              "61 74 69 63 44 72 61 77 00 00 04 00 00 00 00 00 00 00 2a 00 00 00 00 )");

    // A difference within the first 8 bytes dumps from byte 0.
    Data ab = typeSection("Ab");
    ab.end();
    Data ax = typeSection("Ax");
    ax.end();
    EXPECT_EQ(checkError(ab, parse(ax)),
              "thing.bin: section THNG at 0 doesn't write back as it was read (from byte 6 of it; file "
              "47 4e 48 54 02 41 62 00 / written 47 4e 48 54 02 41 78 00 )");

    // Near the end of the data the dump stops with the section.
    Data two = typeSection("A");
    two.raw("GNHT").text("Bc").u8(0).end();
    Data other = typeSection("A");
    other.raw("GNHT").text("Bd").u8(0).end();
    EXPECT_EQ(checkError(two, parse(other)),
              "thing.bin: section THNG at 7 doesn't write back as it was read (from byte 6 of it; file "
              "41 00 47 4e 48 54 02 42 63 00 / written 41 00 47 4e 48 54 02 42 64 00 )");

    // Data that stops inside a section the check does not read itself: the
    // written section runs past it and the dump stops where the data does.
    Data floor;
    floor.raw("ROLF").u32(1).text("A").u8(1).u8(2).u8(3).u32(0).u32(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    floor.raw(" DNE").end();
    Data cut = floor;
    cut.b.resize(10);
    EXPECT_EQ(checkError(cut, parse(floor)),
              "thing.bin: section FLOR at 0 doesn't write back as it was read (from byte 10 of it; file "
              "4c 46 01 00 00 00 01 41 / written 4c 46 01 00 00 00 01 41 )");
}

TEST(ThingBinCheck, RefusesSectionsTheWriterWouldChange) {
    // Key 2 stored twice with different values: the database keeps the later one.
    Data twice;
    twice.raw("TNVA").text("Hit").u8(2).u8(1).u8(2).u8(9).u8(0).end();
    std::string text = checkError(twice, parse(twice));
    EXPECT_EQ(text.rfind("thing.bin: section AVNT at 0 doesn't write back", 0), 0u) << text;

    Data same;
    same.raw("TNVA").text("Hit").u8(2).u8(9).u8(2).u8(9).u8(0).end();
    EXPECT_EQ(check(same, parse(same)).avntKeys, (std::vector<std::vector<std::uint8_t>>{{2, 2}}));

    // A negative sound count reads as none; written back it would be 0.
    Data negative;
    negative.raw(" DUA").u32(0xFFFFFFFFu).end();
    things::ThingDb db = parse(negative);
    EXPECT_TRUE(db.sounds.empty());
    text = checkError(negative, db);
    EXPECT_EQ(text.rfind("thing.bin: section AUD  at 0 doesn't write back", 0), 0u) << text;
}

TEST(ThingBinCheck, PassesTheWritersOwnErrorsThrough) {
    // A database with fewer spells than the data's section: the writer's out_of_range.
    Data data;
    data.raw("LEPS").u32(2).end();
    EXPECT_THROW(check(data, things::ThingDb{}), std::out_of_range);

    // A database type with an empty line: the writer's invalid_argument.
    Data type = typeSection("T");
    type.end();
    things::ThingDb db = parse(type);
    db.types[0].lines.push_back("");
    EXPECT_THROW(check(type, db), std::invalid_argument);
}

TEST(ThingBinCheck, DataCutShortInsideASectionHeader) {
    Data whole;
    whole.raw("GNHT").text("T").text("DRAW").text("StaticDraw").count(4).u32(1).u8(0).end();
    things::ThingDb db = parse(whole);
    Data cut = whole;
    cut.b.resize(26); // inside the DRAW count
    EXPECT_EQ(checkError(cut, db), "thing.bin: unexpected end of data (need 4 bytes, have 2) at offset 24");
}
