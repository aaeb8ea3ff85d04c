#include "qorcontent/thing_bin_writer.h"
#include "qorcontent/tests/thing_bin_fixture.h"
#include "qorcontent/thing_bin_check.h"
#include "qorcontent/thing_bin_records.h"

#include "qor/core/byte_reader.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "testdata/draw_record_builder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace videotools::content;
using thing_bin_fixture::Data;
using thing_bin_fixture::sameType;
namespace things = qor::things;
using qor::testdata::imageNamed;
using qor::testdata::imageNumber;

namespace {

things::ThingDb parse(const std::vector<std::uint8_t>& bytes) {
    return things::ThingDb(bytes.data(), bytes.size());
}

std::vector<std::uint8_t> typeBytes(const things::ThingType& type, const std::vector<TypePart>* parts) {
    qor::ByteWriter out;
    putThingType(out, type, parts);
    return out.bytes;
}

things::DrawRecord drawOf(std::string kindName, std::vector<std::uint8_t> bytes) {
    things::DrawRecord draw;
    draw.kindName = std::move(kindName);
    draw.bytes = std::move(bytes);
    return draw;
}

TypePart partAt(std::uint64_t position, std::string line, std::uint8_t kind) {
    TypePart part;
    part.position = position;
    part.line = std::move(line);
    part.kind = kind;
    return part;
}

} // namespace

TEST(ThingBinWriter, EveryRecordKindReadsBackAsWritten) {
    qor::testdata::ThingDbBuilder builder;
    builder.addSampleContent();
    std::vector<std::uint8_t> bytes = builder.plainBytes();
    ASSERT_EQ(bytes.size() % 8, 0u);

    things::ThingDb read = parse(bytes);
    const things::ThingDb& made = builder.db;
    EXPECT_EQ(read.floors, made.floors);
    EXPECT_EQ(read.edges, made.edges);
    EXPECT_EQ(read.walls, made.walls);
    EXPECT_EQ(read.sounds, made.sounds);
    EXPECT_EQ(read.soundOverrides, made.soundOverrides);
    EXPECT_EQ(read.spells, made.spells);
    EXPECT_EQ(read.abilities, made.abilities);
    EXPECT_EQ(read.images, made.images);
    ASSERT_EQ(read.types.size(), made.types.size());
    for (std::size_t i = 0; i < made.types.size(); ++i)
        EXPECT_TRUE(sameType(read.types[i], made.types[i])) << made.types[i].name;

    // What the writer wrote is what it writes again from the read database.
    ThingBinLayout layout = checkThingBin(bytes.data(), bytes.size(), read);
    EXPECT_TRUE(layout.complete);
    EXPECT_EQ(writeThingBin(read, layout), bytes);
}

TEST(ThingBinWriter, TagsComeOutReversedAndTheEndIsPaddedToEight) {
    // Unpadded: tag 4 + name (1 + n) + empty line 1 + end tag 4 = 10 + n.
    for (std::size_t n = 0; n < 9; ++n) {
        things::ThingDb db;
        db.types.emplace_back().name = std::string(n, 'x');
        std::vector<std::uint8_t> bytes = writeThingBin(db, {});
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "GNHT");
        EXPECT_EQ(bytes.size(), (10 + n + 7) / 8 * 8) << n;
        for (std::size_t i = 10 + n - 4; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], 0) << n;
    }
}

TEST(ThingBinWriter, EmptyLayoutWritesOnlyTypes) {
    qor::testdata::ThingDbBuilder builder;
    builder.addFloor("Plain");
    builder.addType("A");
    builder.addType("B", {"CLASS = FOOD"});
    std::vector<std::uint8_t> bytes = writeThingBin(builder.db, {});
    Data expected;
    expected.raw("GNHT").text("A").u8(0).raw("GNHT").text("B").text("CLASS = FOOD").u8(0).end();
    EXPECT_EQ(bytes, expected.b);
}

TEST(ThingBinWriter, KeepsSectionOrderAndAppendsNewTypesAfterTheStockOnes) {
    qor::testdata::ThingDbBuilder builder;
    builder.addType("First");
    builder.addType("Second");
    builder.addFloor("Plain", 1, 1, 1, 9);
    builder.addType("Added");

    ThingBinLayout layout;
    layout.sections = {{kTypeSection, 1, 1},
                       {kFloorSection, 0, 1},
                       {kTypeSection, 0, 1},
                       {kTypeSection, 7, 1}}; // type 7 is gone: nothing is written for it
    std::vector<std::uint8_t> bytes = writeThingBin(builder.db, layout);

    Data expected;
    expected.raw("GNHT").text("Second").u8(0);
    expected.raw("ROLF").u32(1).text("Plain").u8(0x40).u8(0x80).u8(0xC0).u32(0).u32(0);
    expected.u8(0).u8(1).u8(1).u8(1).u8(0).image(9).raw(" DNE");
    expected.raw("GNHT").text("First").u8(0);
    expected.raw("GNHT").text("Added").u8(0).end();
    EXPECT_EQ(bytes, expected.b);

    things::ThingDb read = parse(bytes);
    ASSERT_EQ(read.types.size(), 3u);
    EXPECT_EQ(read.find("Added") - read.types.data() + 1, 3); // the next id after the stock types
}

TEST(ThingBinWriter, StockDrawBeforeTheLinesStaysThere) {
    Data stock;
    stock.raw("GNHT").text("Lamp").text("DRAW").text("StaticDraw").count(4).u32(42);
    stock.text("CLASS = LIGHT").text("WORTH = 2").text("DEAD").u8(0).end();
    things::ThingDb db = parse(stock.b);
    ThingBinLayout layout = checkThingBin(stock.b.data(), stock.b.size(), db);
    EXPECT_EQ(writeThingBin(db, layout), stock.b);

    // Without the layout the same type writes its DRAW after the lines.
    Data moved;
    moved.raw("GNHT").text("Lamp").text("CLASS = LIGHT").text("WORTH = 2").text("DEAD");
    moved.text("DRAW").text("StaticDraw").count(4).u32(42).u8(0).end();
    EXPECT_EQ(writeThingBin(db, {}), moved.b);
}

TEST(ThingBinWriter, SubRecordsKeepTheirPlacesAmongTheLines) {
    things::ThingType type;
    type.name = "T";
    type.lines = {"A = 1", "B = 2"};

    struct Case {
        const char* what;
        std::function<void(things::ThingType&, std::vector<TypePart>&)> setUp;
        std::function<void(Data&)> expected; // after the name
    };
    const Case cases[] = {
        {"gains a pretty image after the last line",
         [](things::ThingType& t, std::vector<TypePart>&) { t.prettyImage = imageNumber(5); },
         [](Data& d) { d.text("A = 1").text("B = 2").text("PRETTYIMAGE").image(5); }},
        {"gains a draw and a menu icon, draw first",
         [](things::ThingType& t, std::vector<TypePart>&) {
             t.menuIcon = imageNamed("Icon", 3);
             t.draw = drawOf("StaticDraw", {1, 0, 0, 0});
         },
         [](Data& d) {
             d.text("A = 1").text("B = 2").text("DRAW").text("StaticDraw").count(4).u32(1);
             d.text("MENUICON").image("Icon", 3);
         }},
        {"a replaced menu icon keeps its own image, the last one takes the type's",
         [](things::ThingType& t, std::vector<TypePart>& parts) {
             t.menuIcon = imageNumber(9);
             parts.push_back(partAt(1, "MenuIcon", kMenuIconPart));
             parts.back().ownImage = imageNumber(3);
             parts.push_back(partAt(2, "MENUICON ", kMenuIconPart));
         },
         [](Data& d) { d.text("A = 1").text("MenuIcon").image(3).text("B = 2").text("MENUICON ").image(9); }},
        {"parts past the lines are clamped after the last one in their old order",
         [](things::ThingType& t, std::vector<TypePart>& parts) {
             t.menuIcon = imageNumber(1);
             t.prettyImage = imageNumber(2);
             parts.push_back(partAt(5, "PrettyImage", kPrettyImagePart));
             parts.push_back(partAt(3, "menuicon", kMenuIconPart));
         },
         [](Data& d) { d.text("A = 1").text("B = 2").text("PrettyImage").image(2).text("menuicon").image(1); }},
        {"a part whose sub-record the type lost is dropped",
         [](things::ThingType&, std::vector<TypePart>& parts) { parts.push_back(partAt(0, "DRAW", kDrawPart)); },
         [](Data& d) { d.text("A = 1").text("B = 2"); }},
    };
    for (const Case& c : cases) {
        things::ThingType t = type;
        std::vector<TypePart> parts;
        c.setUp(t, parts);
        Data expected;
        expected.text("T");
        c.expected(expected);
        expected.u8(0);
        EXPECT_EQ(typeBytes(t, &parts), expected.b) << c.what;
    }
}

TEST(ThingBinWriter, SoundOverrideKeepsStoredKeyOrderAndAppendsNewKeys) {
    things::SoundOverrideRecord record;
    record.name = "S";
    record.volume = 7;
    record.priority = 2;
    record.range = -3;

    struct Case {
        std::vector<std::uint8_t> stored;
        std::function<void(Data&)> expected;
    };
    const Case cases[] = {
        {{3, 1}, [](Data& d) { d.u8(3).u8(7).u8(1).u8(2).u8(9).u16(0xFFFD); }},
        // a repeated key is written again with the one value; 0 and 11 and absent keys are dropped
        {{1, 3, 1, 0, 11, 5}, [](Data& d) { d.u8(1).u8(2).u8(3).u8(7).u8(1).u8(2).u8(9).u16(0xFFFD); }},
        {{}, [](Data& d) { d.u8(1).u8(2).u8(3).u8(7).u8(9).u16(0xFFFD); }},
    };
    for (const Case& c : cases) {
        qor::ByteWriter out;
        putSoundOverride(out, record, c.stored);
        Data expected;
        expected.text("S");
        c.expected(expected);
        expected.u8(0);
        EXPECT_EQ(out.bytes, expected.b);
    }
}

// Every item of a sound event, each in its own width: the limit on playing
// instances, the repeat count, the pitch pair, the gap pair, the 16-bit word.
TEST(ThingBinWriter, SoundOverrideWritesEveryItemAndReadsItBack) {
    things::SoundOverrideRecord record;
    record.name = "Gong";
    record.priority = 1;
    record.flags = 0x81;
    record.volume = 90;
    record.maxInstances = 3;
    record.loops = 4;
    record.pitch = std::pair<std::uint8_t, std::uint8_t>{0xF0, 0x10};
    record.samples = std::vector<std::string>{"GongA", "GongB"};
    record.delay = std::pair<std::uint32_t, std::uint32_t>{250, 0x12345678};
    record.range = -2;
    record.hearing = 0xBEEF;

    qor::ByteWriter out;
    putSoundOverride(out, record, {});
    Data expected;
    expected.text("Gong").u8(1).u8(1).u8(2).u8(0x81).u8(3).u8(90);
    expected.u8(4).u8(3).u8(5).u8(4).u8(6).u8(0xF0).u8(0x10);
    expected.u8(7).text("GongA").text("GongB").u8(0);
    expected.u8(8).u32(250).u32(0x12345678).u8(9).u16(0xFFFE).u8(10).u16(0xBEEF).u8(0);
    EXPECT_EQ(out.bytes, expected.b);

    qor::ByteReader reader(out.bytes.data(), out.bytes.size(), "thing.bin");
    EXPECT_EQ(things::readSoundOverride(reader), record);
    EXPECT_EQ(reader.position, out.bytes.size());
}

TEST(ThingBinWriter, RefusesWhatItsReaderWouldNotReadBack) {
    struct Case {
        const char* what;
        std::function<void(qor::testdata::ThingDbBuilder&)> setUp;
        std::string message;
    };
    const Case cases[] = {
        {"a 256-byte type name", [](auto& b) { b.addType(std::string(40, 'n') + std::string(216, 'm')); },
         "thing.bin: a text longer than 255 bytes: " + std::string(40, 'n') + "..."},
        {"an empty attribute line",
         [](auto& b) {
             b.addType("T", {"A = 1", ""});
         },
         "thing.bin: T has an empty attribute line (it would end the type)"},
        {"an attribute line that reads as a marker", [](auto& b) { b.addType("T", {" Draw = x"}); },
         "thing.bin: T has an attribute line that would read as a sub-record marker:  Draw = x"},
        {"a named image with neither form", [](auto& b) { b.db.images.emplace_back().name = "Nothing"; },
         "thing.bin: named image Nothing has neither an image nor an animation"},
        {"a description of 65536 bytes", [](auto& b) { b.addSpell(27).description = std::string(65536, 'd'); },
         "thing.bin: a description longer than 65535 bytes"},
        {"a floor with fewer images than its size", [](auto& b) { b.addFloor("F", 2, 1, 1).images.pop_back(); },
         "thing.bin: floor F has 1 images where its columns, rows and frames call for 2"},
        {"an edge with more images than its size",
         [](auto& b) { b.addEdge("E", 1, 0, 1).images.push_back(imageNumber(1)); },
         "thing.bin: edge E has 3 images where its columns, rows and frames call for 2"},
        {"a phoneme above 8",
         [](auto& b) {
             b.addSpell(27).phonemes = {things::Phoneme::Up, things::Phoneme(9)};
         },
         "thing.bin: spell SPELL_FIREBALL has an invalid phoneme 9"},
        {"256 phonemes", [](auto& b) { b.addSpell(27).phonemes.assign(256, things::Phoneme::Up); },
         "thing.bin: the phoneme list of spell SPELL_FIREBALL has more than 255 entries (256)"},
        {"an animation of 256 frames",
         [](auto& b) { b.addNamedAnimation("A", qor::testdata::animationOf("Loop", 0, 256, 1)); },
         "thing.bin: an animation of kind Loop has more than 255 entries (256)"},
        {"an empty sample name",
         [](auto& b) {
             b.addSound("Hit", {"a", ""});
         },
         "thing.bin: sound Hit has an empty sample name (it would end the list)"},
        {"an empty override sample name",
         [](auto& b) { b.addSoundOverride("Hit").samples = std::vector<std::string>{""}; },
         "thing.bin: sound override Hit has an empty sample name (it would end the list)"},
    };
    for (const Case& c : cases) {
        qor::testdata::ThingDbBuilder builder;
        c.setUp(builder);
        try {
            builder.plainBytes();
            ADD_FAILURE() << c.what << ": written";
        } catch (const std::logic_error& e) { // length_error and invalid_argument
            EXPECT_EQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(ThingBinWriter, RefusesAMarkerLineOfTheWrongKind) {
    things::ThingType type;
    type.name = "T";
    type.menuIcon = imageNumber(1);
    std::vector<TypePart> parts{partAt(0, "PRETTYIMAGE", kMenuIconPart)};
    EXPECT_THROW(typeBytes(type, &parts), std::invalid_argument);
}

TEST(ThingBinWriter, SectionPastTheDatabaseIsOutOfRange) {
    qor::testdata::ThingDbBuilder builder;
    builder.addSpell(27);
    builder.addFloor("F");
    const ThingBinSection sections[] = {
        {kSpellSection, 0, 2},         {kSpellSection, 1, 1},     {kFloorSection, 1, 1},
        {kSoundOverrideSection, 0, 1}, {kSpellSection, ~0ull, 2},
    };
    for (const ThingBinSection& section : sections) {
        ThingBinLayout layout;
        layout.sections = {section};
        EXPECT_THROW(writeThingBin(builder.db, layout), std::out_of_range)
            << int(section.kind) << " " << section.first << " " << section.count;
    }
    ThingBinLayout empty;
    empty.sections = {{kSpellSection, 1, 0}}; // no records: an empty section
    Data expected;
    expected.raw("LEPS").u32(0).end();
    EXPECT_EQ(writeThingBin(builder.db, empty), expected.b);
}

TEST(ThingBinWriter, EncipheredBytesDecipherToThePlainData) {
    qor::testdata::ThingDbBuilder builder;
    builder.addSampleContent();
    std::vector<std::uint8_t> plain = writeThingBin(builder.db, builder.layout());
    std::vector<std::uint8_t> file =
        writeThingBinEnciphered(builder.db, builder.layout(), qor::testdata::testKeyTable());
    EXPECT_NE(file, plain);
    EXPECT_EQ(qor::testdata::decipherFile(qor::kThingKey, file), plain);
}
