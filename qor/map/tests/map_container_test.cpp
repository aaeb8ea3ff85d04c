#include "qor/map/map_file.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "testdata/byte_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace qor::map {
namespace {

using testdata::Bytes;
using testdata::errorOf;

// Hand-made container bytes, so the tests do not depend on the renderer.
struct Builder : testdata::ByteBuilder {
    void pad() { zeros((8 - size() % 8) % 8); }
    void headerCurrent(std::uint32_t crc, std::uint32_t x, std::uint32_t y) {
        u32(0xFADEFACE);
        pad();
        u32(crc);
        pad();
        u32(x);
        u32(y);
    }
    void section(std::string_view name, const Bytes& data) {
        u8(static_cast<std::uint8_t>(name.size() + 1));
        put(name);
        u8(0);
        pad();
        u64(data.size());
        put(data);
    }
    void end() {
        u8(0);
        pad();
    }
};

MapFile parse(const Bytes& b) {
    return MapFile(b.data(), b.size());
}

TEST(MapContainer, CurrentFormRoundTripsAndKeepsOrderAndDuplicates) {
    Builder f;
    f.headerCurrent(0xDEADBEEF, 17, 33);
    f.section("WallMap", {1, 2, 3});
    f.section("SomethingUnknown", {});
    f.section("WallMap", {9});
    f.section("", {4, 5, 6, 7, 8, 9, 10, 11, 12});
    f.end();
    ASSERT_EQ(f.b.size() % 8, 0u);

    MapFile m = parse(f.b);
    EXPECT_EQ(m.magic, 0xFADEFACEu);
    EXPECT_EQ(m.crc, 0xDEADBEEFu);
    EXPECT_EQ(m.minWallX, 17u);
    EXPECT_EQ(m.minWallY, 33u);
    ASSERT_EQ(m.sections.size(), 4u);
    EXPECT_EQ(m.sections[1].name, "SomethingUnknown");
    EXPECT_TRUE(m.sections[1].data.empty());
    EXPECT_EQ(m.sections[3].name, "");
    ASSERT_NE(m.section("WallMap"), nullptr);
    EXPECT_EQ(m.section("WallMap")->data, (Bytes{1, 2, 3}));
    EXPECT_EQ(m.section("WallMa"), nullptr);
    EXPECT_EQ(m.section("FloorMap"), nullptr);
    EXPECT_EQ(m.bytes(), f.b);
}

TEST(MapContainer, OlderFormHasNoCrcWordAndNoHeaderPadding) {
    Builder f;
    f.u32(0xFADEBEEF);
    f.u32(5);
    f.u32(6);
    f.section("MapInfo", {0xAA});
    f.end();
    MapFile m = parse(f.b);
    EXPECT_EQ(m.magic, 0xFADEBEEFu);
    EXPECT_EQ(m.crc, 0u);
    EXPECT_EQ(m.minWallX, 5u);
    EXPECT_EQ(m.minWallY, 6u);
    EXPECT_EQ(m.bytes(), f.b);
    // The name's length byte comes straight after the 12 header bytes.
    EXPECT_EQ(f.b[12], 8);

    MapFile empty;
    empty.magic = MapFile::olderMagic;
    EXPECT_EQ(empty.bytes(), (Bytes{0xEF, 0xBE, 0xDE, 0xFA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(MapContainer, DefaultMapRendersTheCurrentHeaderAndEndMarker) {
    MapFile m;
    Bytes expect(32, 0);
    expect[0] = 0xCE;
    expect[1] = 0xFA;
    expect[2] = 0xDE;
    expect[3] = 0xFA;
    EXPECT_EQ(m.bytes(), expect);
    EXPECT_TRUE(parse(expect).sections.empty());
}

TEST(MapContainer, ParseFailuresNameTheProblemAndOffset) {
    struct Case {
        const char* what;
        std::function<void(Builder&)> build;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"unknown magic",
         [](Builder& f) {
             f.u32(0x12345678);
             f.u32(0);
         },
         "map header: unknown map magic at offset 4"},
        {"padding after magic",
         [](Builder& f) {
             f.u32(0xFADEFACE);
             f.u32(1);
             f.u32(0);
         },
         "map header: non-zero alignment padding at offset 8"},
        {"padding after a name",
         [](Builder& f) {
             f.headerCurrent(0, 0, 0);
             f.u8(2);
             f.put("A");
             f.u8(0);
             f.u32(0);
             f.u8(7);
         },
         "map header: non-zero alignment padding at offset 32"},
        {"name with a NUL inside",
         [](Builder& f) {
             f.headerCurrent(0, 0, 0);
             f.u8(3);
             f.u8('A');
             f.u8(0);
             f.u8(0);
         },
         "map header: malformed section name at offset 28"},
        {"name without its NUL",
         [](Builder& f) {
             f.headerCurrent(0, 0, 0);
             f.u8(2);
             f.put("AB");
         },
         "map header: malformed section name at offset 27"},
        {"section past the end",
         [](Builder& f) {
             f.headerCurrent(0, 0, 0);
             f.u8(2);
             f.put("A");
             f.u8(0);
             f.pad();
             f.u64(9);
             f.u64(0);
         },
         "map header: section 'A' is larger than the file at offset 40"},
        {"huge section size",
         [](Builder& f) {
             f.headerCurrent(0, 0, 0);
             f.u8(2);
             f.put("A");
             f.u8(0);
             f.pad();
             f.u64(~0ull);
         },
         "map header: section 'A' is larger than the file at offset 40"},
        {"data after the end marker",
         [](Builder& f) {
             f.headerCurrent(0, 0, 0);
             f.end();
             f.u64(0);
         },
         "map header: data after the end marker at offset 32"},
        {"no end marker", [](Builder& f) { f.headerCurrent(0, 0, 0); },
         "map header: unexpected end of data (need 1 bytes, have 0) at offset 24"},
        {"truncated header",
         [](Builder& f) {
             f.u32(0xFADEFACE);
             f.u32(0);
             f.u32(0);
         },
         "map header: unexpected end of data (need 4 bytes, have 0) at offset 12"},
        {"truncated end padding",
         [](Builder& f) {
             f.headerCurrent(0, 0, 0);
             f.u8(0);
             f.u8(0);
         },
         "map header: unexpected end of data (need 7 bytes, have 1) at offset 25"},
    };
    for (const auto& c : cases) {
        Builder f;
        c.build(f);
        EXPECT_EQ(errorOf([&] { parse(f.b); }), c.text) << c.what;
    }
}

TEST(MapContainer, EmptyNameIsASingleNul) {
    Builder f;
    f.headerCurrent(0, 0, 0);
    f.u8(1);
    f.u8(0);
    f.pad();
    f.u64(0);
    f.end();
    MapFile m = parse(f.b);
    ASSERT_EQ(m.sections.size(), 1u);
    EXPECT_EQ(m.sections[0].name, "");
}

TEST(MapContainer, RenderRefusesNamesTooLongForTheLengthByte) {
    MapFile m;
    m.sections.push_back({std::string(254, 'n'), {1}});
    MapFile back = parse(m.bytes());
    EXPECT_EQ(back.sections[0].name, std::string(254, 'n'));

    m.sections.push_back({std::string(255, 'x'), {}});
    EXPECT_EQ(errorOf([&] { m.bytes(); }), "map section name too long: " + std::string(255, 'x'));
}

TEST(MapContainer, RequiredSectionNamesWhatIsMissing) {
    MapFile m;
    m.sections.push_back({"WallMap", {1}});
    EXPECT_EQ(&m.requiredSection("WallMap"), &m.sections[0]);
    EXPECT_EQ(errorOf([&] { m.requiredSection("FloorMap"); }), "map has no FloorMap section");
}

class MapFileLoad : public ::testing::Test {
protected:
    testdata::TempFolder folder;
    const std::filesystem::path& dir = folder.path();
    std::filesystem::path put(const std::string& name, const Bytes& bytes) { return folder.write(name, bytes); }
};

TEST_F(MapFileLoad, DeciphersWithTheMapKeyAndParses) {
    Builder f;
    f.headerCurrent(0x01020304, 3, 4);
    f.section("MapInfo", {1, 2, 3, 4, 5});
    f.end();
    auto path = put("Test.map", testdata::encipherFile(kMapKey, f.b));
    MapFile m = MapFile::load(path, testdata::testKeyTable());
    EXPECT_EQ(m.crc, 0x01020304u);
    EXPECT_EQ(m.bytes(), f.b);
}

TEST_F(MapFileLoad, RefusesFilesThatAreNotWholeCipherBlocks) {
    auto path = put("odd.map", Bytes(8 * 4 + 3, 0));
    EXPECT_EQ(errorOf([&] { MapFile::load(path, testdata::testKeyTable()); }),
              path.string() + ": size is not a multiple of the cipher block");

    auto garbage = put("garbage.map", Bytes(32, 0x5A));
    EXPECT_EQ(errorOf([&] { MapFile::load(garbage, testdata::testKeyTable()); }),
              "map header: unknown map magic at offset 4");

    try {
        MapFile::load(dir / "missing.map", testdata::testKeyTable());
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot open " + (dir / "missing.map").string(), 0), 0u) << e.what();
    }
}

} // namespace
} // namespace qor::map
