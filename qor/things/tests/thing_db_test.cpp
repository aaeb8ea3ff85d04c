#include "qor/things/thing_db.h"
#include "qor/core/byte_reader.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "qor/things/tests/thing_test_bytes.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qor::things {
namespace {

using testing::errorOf;
using testing::ThingBytes;

ThingDb parse(const ThingBytes& b) {
    return ThingDb(b.b.data(), b.size());
}

std::string parseError(const ThingBytes& b) {
    return errorOf([&] { parse(b); });
}

ThingBytes thing(std::string_view name, std::vector<std::string> lines = {}) {
    ThingBytes b;
    b.tag("THNG").str(name);
    for (const auto& line : lines)
        b.str(line);
    return b.u8(0);
}

ThingBytes spells(std::vector<std::string_view> names) {
    ThingBytes b;
    b.tag("SPEL").u32(static_cast<std::uint32_t>(names.size()));
    for (auto name : names)
        b.str(name).u8(1).u16(2).u8(0).imageNumber(0).imageNumber(0).u32(0).str("").str16("").str("").str("").str("");
    return b;
}

// One section of every kind, in an order unlike the stock one.
ThingBytes everySection() {
    ThingBytes b;
    b.append(thing("Apple", {"CLASS = FOOD", "FLAGS = BELOW"}));
    b.tag("FLOR").u32(1).str("Dirt").u8(1).u8(2).u8(3).u32(0).u32(0).u8(0).u8(1).u8(1).u8(1).u8(0).imageNumber(77).raw(
        " DNE");
    b.tag("EDGE").u32(1).str("Border").u32(0).u32(0).u8(0).u8(0).u8(0).u8(0).u8(1).u8(1).raw(" DNE");
    b.tag("WALL").u32(1).str("Brick").u32(1).u32(2).u32(3).u8(0).u8(9).count(0).str("").str("").str("").u8(0);
    for (int d = 0; d < 15; ++d)
        b.count(0);
    b.raw(" DNE");
    b.tag("AUD ").u32(1).str("Boom").u16(0).u8(100).u16(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    b.tag("AVNT").str("Boom").u8(3).u8(50).u8(0);
    b.append(spells({"SPELL_BLINK"}));
    b.tag("ABIL")
        .u32(1)
        .str("ABILITY_WARCRY")
        .u8(0)
        .imageNumber(0)
        .imageNumber(0)
        .imageNumber(0)
        .str("")
        .str16("")
        .str("")
        .str("")
        .str("");
    b.tag("IMAG").u32(1).str("Glow").u8(1).imageNumber(5);
    b.append(thing("Banana"));
    return b;
}

TEST(ThingDb, ParsesEverySectionKindInFileOrder) {
    ThingBytes b = everySection();
    b.zeros(4); // end tag
    while (b.size() % 8)
        b.u8(0);
    ThingDb db = parse(b);
    ASSERT_EQ(db.types.size(), 2u);
    EXPECT_EQ(db.types[0].name, "Apple");
    EXPECT_EQ(db.types[1].name, "Banana");
    ASSERT_EQ(db.floors.size(), 1u);
    EXPECT_EQ(db.floors[0].images.at(0).index, 77);
    ASSERT_EQ(db.edges.size(), 1u);
    EXPECT_EQ(db.edges[0].images.size(), 0u);
    ASSERT_EQ(db.walls.size(), 1u);
    EXPECT_EQ(db.walls[0].health, 9);
    ASSERT_EQ(db.sounds.size(), 1u);
    EXPECT_EQ(db.sounds[0].volume, 100);
    ASSERT_EQ(db.soundOverrides.size(), 1u);
    EXPECT_EQ(db.soundOverrides[0].volume, 50);
    ASSERT_EQ(db.spells.size(), 1u);
    ASSERT_EQ(db.abilities.size(), 1u);
    ASSERT_EQ(db.images.size(), 1u);
    EXPECT_EQ(db.images[0].name, "Glow");

    // Indexes built: bits cached, counts set.
    EXPECT_EQ(db.indexedTypeCount, 2);
    EXPECT_EQ(db.indexedSpellCount, 1);
    EXPECT_EQ(db.generation, 1u);
    EXPECT_TRUE(db.types[0].bitsCached);
    EXPECT_EQ(db.types[0].classBitsCache, 1u << 4);
    EXPECT_EQ(db.types[0].flagBitsCache, 1u << 0);
    EXPECT_EQ(db.find("Banana"), &db.types[1]);
}

TEST(ThingDb, RepeatedSectionsAppend) {
    ThingBytes b;
    b.append(spells({"SPELL_BLINK"})).append(thing("A")).append(spells({"SPELL_BURN", "SPELL_BLINK"}));
    ThingDb db = parse(b);
    ASSERT_EQ(db.spells.size(), 3u);
    EXPECT_EQ(db.spells[1].name, "SPELL_BURN");
}

TEST(ThingDb, EmptyAndPaddedBuffers) {
    struct Case {
        const char* what;
        ThingBytes bytes;
    };
    const Case cases[] = {
        {"empty", ThingBytes{}},
        {"end tag alone", ThingBytes{}.zeros(4)},
        {"end tag and 7 zeros", ThingBytes{}.zeros(11)},
        {"section without end tag", thing("Only")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThingDb db = parse(c.bytes);
        EXPECT_EQ(db.floors.size() + db.edges.size() + db.walls.size() + db.sounds.size() + db.soundOverrides.size() +
                      db.spells.size() + db.abilities.size() + db.images.size(),
                  0u);
        EXPECT_EQ(db.indexedTypeCount, static_cast<std::int64_t>(db.types.size()));
        EXPECT_EQ(db.indexedSpellCount, 0);
        EXPECT_EQ(db.generation, 1u);
        EXPECT_EQ(db.spellPositions, std::vector<std::int32_t>(137, -1));
        EXPECT_TRUE(db.spellIds.empty());
    }
}

TEST(ThingDb, CutAndCorruptedFiles) {
    ThingBytes wrongHeader; // the header of the FLOR record ends at offset 20
    wrongHeader.tag("THNG").str("Abcdef").u8(0).tag("FLOR").u32(2);
    ThingBytes wallBadCount = ThingBytes{}.tag("WALL").u32(1).str("W").u32(0).u32(0).u32(0).u8(0).u8(0).count(99);
    ThingBytes drawBadCount = ThingBytes{}.tag("THNG").str("T").str("DRAW").str("K").count(500);
    ThingBytes cutInRecord = thing("Apple", {"CLASS = FOOD"});
    cutInRecord.b.resize(cutInRecord.size() - 3);

    struct Case {
        const char* what;
        ThingBytes bytes;
        std::string error;
    };
    const Case cases[] = {
        {"8 zeros after the end tag", ThingBytes{}.zeros(12),
         "thing.bin: unexpected data after the end tag at offset 12"},
        {"non-zero byte after the end tag", ThingBytes{}.zeros(6).u8(1).zeros(1),
         "thing.bin: unexpected data after the end tag at offset 8"},
        {"section after the end tag", ThingBytes{}.zeros(4).append(thing("A")),
         "thing.bin: unexpected data after the end tag at offset 11"},
        {"cut 2 bytes into a tag", ThingBytes{}.append(thing("A")).raw("GN"),
         "thing.bin: unexpected end of data (need 4 bytes, have 2) at offset 7"},
        {"tag not reversed", ThingBytes{}.raw("FLOR"), "thing.bin: unknown section tag at offset 4"},
        {"unknown tag after a section", ThingBytes{}.append(thing("A")).raw("XXXX"),
         "thing.bin: unknown section tag at offset 11"},
        {"sound tag without its blank", ThingBytes{}.raw("DUA").u8(0), "thing.bin: unknown section tag at offset 4"},
        {"record header", wrongHeader, "thing.bin: record header is not 1 at offset 20"},
        {"missing END marker", ThingBytes{}.tag("EDGE").u32(1).str("E").u32(0).u32(0).zeros(6).raw("END "),
         "thing.bin: expected END tag at offset 28"},
        {"wall count", wallBadCount, "thing.bin: implausible count 99 at offset 32"},
        {"draw size", drawBadCount, "thing.bin: implausible count 500 at offset 24"},
        {"cut inside a type", cutInRecord, "thing.bin: unexpected end of data (need 12 bytes, have 10) at offset 11"},
        {"bad image type", ThingBytes{}.tag("IMAG").u32(1).str("I").u8(3),
         "thing.bin: invalid image type 3 at offset 11"},
        {"bad phoneme", ThingBytes{}.tag("SPEL").u32(1).str("S").u8(0).u16(0).u8(1).u8(200),
         "thing.bin: invalid phoneme 200 at offset 15"},
        {"bad AVNT item", ThingBytes{}.tag("AVNT").str("A").u8(42),
         "thing.bin: unknown AVNT record type 42 at offset 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseError(c.bytes), c.error);
    }
}

// Records whose memory would be many times their bytes (an empty name is one
// byte in the file, a string in memory) are refused as soon as they would
// outgrow the budget, whatever section holds them; the same records in small
// numbers read as usual.
TEST(ThingDb, RecordsMayNotOutgrowTheirMemoryBudget) {
    auto images = [](std::uint32_t count) {
        ThingBytes b;
        b.tag("IMAG").u32(count);
        for (std::uint32_t i = 0; i < count; ++i)
            b.str("").u8(1).imageNumber(7);
        return b;
    };
    auto wallWithDebris = [](std::uint64_t count) {
        ThingBytes b;
        b.tag("WALL").u32(1).str("Rubble").u32(0).u32(0).u32(0).u8(0).u8(0).count(count).zeros(count);
        b.str("").str("").str("").u8(0);
        for (int d = 0; d < 15; ++d)
            b.count(0);
        return b.tag("END ");
    };
    auto lines = [](std::uint32_t count) {
        ThingBytes b;
        b.tag("THNG").str("Chatty");
        for (std::uint32_t i = 0; i < count; ++i)
            b.str("X");
        return b.u8(0);
    };
    const std::string refused = "thing.bin: records need more memory than ";

    EXPECT_EQ(parse(images(1000)).images.size(), 1000u);
    EXPECT_EQ(parse(wallWithDebris(1000)).walls.at(0).debris.size(), 1000u);
    EXPECT_EQ(parse(lines(1000)).types.at(0).lines.size(), 1000u);
    for (const ThingBytes& big : {images(400000), wallWithDebris(1200000), lines(600000)}) {
        const std::string error = parseError(big);
        EXPECT_EQ(error.rfind(refused + std::to_string(7 * big.size()) + " bytes at offset ", 0), 0u) << error;
    }
}

TEST(ThingDb, FilesAboveTheSizeLimitAreRefused) {
    const std::vector<std::uint8_t> tooBig(maxThingBinBytes + 1, 0);
    EXPECT_EQ(errorOf([&] { ThingDb(tooBig.data(), tooBig.size()); }),
              "thing.bin: 33554433 bytes, more than the 33554432 bytes a thing.bin may have");
}

TEST(ThingDb, FindIsExactAndFirstWins) {
    ThingBytes b;
    b.append(thing("APPLE", {"WORTH = 1"})).append(thing("Pear")).append(thing("APPLE", {"WORTH = 2"}));
    b.append(thing(""));
    ThingDb db = parse(b);
    ASSERT_EQ(db.types.size(), 4u);

    auto check = [](const ThingDb& d) {
        EXPECT_EQ(d.find("APPLE"), &d.types[0]);
        EXPECT_EQ(d.find("Apple"), nullptr);
        EXPECT_EQ(d.find("APPL"), nullptr);
        EXPECT_EQ(d.find("APPLE "), nullptr);
        EXPECT_EQ(d.find("Pear"), &d.types[1]);
        EXPECT_EQ(d.find(""), &d.types[3]);
        EXPECT_EQ(d.types[2].field("WORTH"), "2"); // the second, by type number 3
    };
    check(db); // through the index

    ThingDb stale = db;
    stale.types.emplace_back().name = "Plum"; // the index no longer covers the list
    check(stale);                             // through the scan
    EXPECT_EQ(stale.find("Plum"), &stale.types[4]);
    stale.buildIndex();
    EXPECT_EQ(stale.generation, 2u);
    EXPECT_EQ(stale.find("Plum"), &stale.types[4]);
}

TEST(ThingDb, CopiesAndMovesCarryIndexes) {
    ThingBytes b;
    b.append(thing("A", {"CLASS = MONSTER"})).append(spells({"SPELL_HASTE"}));
    ThingDb original = parse(b);
    ThingDb copy = original;
    EXPECT_EQ(copy.find("A"), &copy.types[0]); // points into the copy, not the original
    EXPECT_EQ(copy.generation, original.generation);
    EXPECT_EQ(copy.spell(36), &copy.spells[0]);
    ThingDb moved = std::move(copy);
    EXPECT_EQ(moved.find("A"), &moved.types[0]);
    EXPECT_EQ(moved.types[0].classBits(), 1u << 1);
}

TEST(ThingDb, SpellLookups) {
    ThingBytes b;
    b.append(spells({"SPELL_INVALID", "SPELL_FIREBALL", "NOT_A_SPELL", "SPELL_FIREBALL", "SPELL_TELEPORT_TO_MARKER"}));
    ThingDb db = parse(b);

    auto check = [](const ThingDb& d) {
        EXPECT_EQ(d.spell(0), nullptr); // even with a SPELL_INVALID record
        EXPECT_EQ(d.spell(137), nullptr);
        EXPECT_EQ(d.spell(0xFFFFFFFF), nullptr);
        EXPECT_EQ(d.spell(27), &d.spells[1]); // first of two
        EXPECT_EQ(d.spell(136), &d.spells[4]);
        EXPECT_EQ(d.spell(1), nullptr);
        EXPECT_EQ(d.spellIdAt(0), 0u);
        EXPECT_EQ(d.spellIdAt(1), 27u);
        EXPECT_EQ(d.spellIdAt(2), 0u);
        EXPECT_EQ(d.spellIdAt(3), 27u);
        EXPECT_EQ(d.spellIdAt(4), 136u);
    };
    check(db);
    EXPECT_EQ(db.spellPositions[27], 1);
    EXPECT_EQ(db.spellPositions[0], -1);

    ThingDb stale = db;
    stale.spells.push_back(stale.spells[1]); // the spell tables no longer cover the list
    check(stale);
    EXPECT_EQ(stale.spellIdAt(5), 27u);
}

TEST(ThingDb, GuideSize) {
    ThingBytes b;
    b.append(thing("Bat", {"SUBCLASS = FLYING + SMALL_MONSTER"}));
    b.append(thing("Bear", {"SUBCLASS = MEDIUM_MONSTERISH"}));
    b.append(thing("Wolf", {"SUBCLASS = LARGE_MONSTER"}));
    b.append(thing("Imp", {"CLASS = MONSTER"}));
    b.append(thing("Ghost", {"SUBCLASS = "}));
    b.append(thing("Spider", {"SUBCLASS = small_monster"}));
    b.append(thing("Zombie", {"SUBCLASS = MEDIUM_MONSTER", "SUBCLASS = SMALL_MONSTER"}));
    ThingDb db = parse(b);
    const std::pair<std::uint32_t, int> cases[] = {
        {0, 4},  {41, 4}, {1, 1}, // Bat
        {3, 2},                   // Bear
        {32, 4},                  // Wolf
        {13, 4},                  // Imp: no SUBCLASS line
        {11, 4},                  // Ghost: empty value
        {24, 4},                  // Spider: case counts
        {35, 2},                  // Zombie: the first SUBCLASS line
        {2, 4},                   // BlackBear: missing from the database
    };
    for (const auto& [entry, size] : cases)
        EXPECT_EQ(db.guideSize(entry), size) << entry;
}

class ThingDbFile : public ::testing::Test {
protected:
    std::filesystem::path write(const std::vector<std::uint8_t>& bytes) { return folder.write("thing.bin", bytes); }
    qor::testdata::TempFolder folder;
    const std::filesystem::path& dir = folder.path();
};

TEST_F(ThingDbFile, LoadsEnciphered) {
    ThingBytes b = everySection();
    b.zeros(4);
    auto path = write(qor::testdata::encipherFile(kThingKey, b.b, true));
    ThingDb db = loadThingDb(path, qor::testdata::testKeyTable());
    EXPECT_EQ(db.types.size(), 2u);
    EXPECT_EQ(db.find("Apple"), &db.types[0]);
    EXPECT_EQ(db.generation, 1u); // no content pack: nothing re-indexed
}

TEST_F(ThingDbFile, LoadErrorsPassOut) {
    EXPECT_THROW(
        {
            try {
                loadThingDb(dir / "missing.bin", qor::testdata::testKeyTable());
            } catch (const std::system_error& e) {
                EXPECT_EQ(std::string(e.what()).rfind("cannot open ", 0), 0u) << e.what();
                throw;
            }
        },
        std::system_error);

    // Cut off mid-block: the cipher's own exception passes out as it is.
    auto oddPath = write(std::vector<std::uint8_t>(13, 0));
    try {
        loadThingDb(oddPath, qor::testdata::testKeyTable());
        ADD_FAILURE() << "a thing.bin of 13 bytes was read";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Blowfish: data size is not a multiple of the block size");
    }

    ThingBytes bad;
    bad.raw("XXXX").zeros(4);
    auto badPath = write(qor::testdata::encipherFile(kThingKey, bad.b));
    EXPECT_EQ(errorOf([&] { loadThingDb(badPath, qor::testdata::testKeyTable()); }),
              "thing.bin: unknown section tag at offset 4");
}

TEST_F(ThingDbFile, DataErrorsNameTheFile) {
    ThingBytes bad;
    bad.raw("XXXX").zeros(4);
    auto badPath = write(qor::testdata::encipherFile(kThingKey, bad.b));
    try {
        loadThingDb(badPath, qor::testdata::testKeyTable());
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "thing.bin: unknown section tag at offset 4");
        EXPECT_EQ(e.label(), "thing.bin");
        EXPECT_EQ(e.offset(), 4u);
        EXPECT_EQ(e.context(), (std::vector<FormatContext>{{FormatContext::Kind::file, badPath.string(), {}, {}}}));
        // The message's offset is the file's already.
        EXPECT_EQ(describe(e), badPath.string() + ": thing.bin: unknown section tag at offset 4");
    }
}

// Refused by its size before a byte of it is read or deciphered.
TEST_F(ThingDbFile, LoadRefusesFilesAboveTheSizeLimit) {
    const std::filesystem::path path = dir / "thing.bin";
    { std::ofstream(path, std::ios::binary).put('\0'); }
    std::filesystem::resize_file(path, maxThingBinBytes + 8);
    try {
        loadThingDb(path);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "thing.bin: 33554440 bytes, more than the 33554432 bytes a thing.bin may have");
        EXPECT_EQ(e.context(), (std::vector<FormatContext>{{FormatContext::Kind::file, path.string(), {}, {}}}));
    }
}

} // namespace
} // namespace qor::things
