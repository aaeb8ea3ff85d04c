#include "qor/map/floor_map.h"
#include "qor/map/map_file.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"

#include "qor/map/tests/section_bytes.h"

#include <gtest/gtest.h>

namespace qor::map {
namespace {

using qor::testing::ByteBuilder;
using qor::testing::Bytes;
using qor::testing::crcOfPuts;
using qor::testing::errorOf;
using qor::testing::foldedPut;
using qor::testing::joinPuts;
using qor::testing::repeatPuts;

ByteBuilder gridHeader(std::uint16_t version, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    ByteBuilder b;
    b.u16(version).u32(x).u32(y).u32(w).u32(h);
    return b;
}

const std::vector<std::size_t> gridHeaderPuts = {2, 4, 4, 4, 4};

TEST(WallMapSection, ReadsAnyVersionAndWritesBackTheSameBytesAndPuts) {
    // Version 1 and the "no walls" box a world writer stores: kept as they are.
    ByteBuilder b = gridHeader(1, 256, 256, 0xFFFFFF01u, 0xFFFFFF01u);
    b.put(Bytes{10, 20, 0x85, 3, 4, 100, 0}); // facing 5 with bit 7 set
    b.put(Bytes{254, 0, 12, 0, 1, 7, 1});
    b.u8(0xFF);

    WallMap m = readWallMap(b.b);
    EXPECT_EQ(m.version, 1);
    EXPECT_EQ(m.baseX, 256u);
    EXPECT_EQ(m.width, 0xFFFFFF01u);
    ASSERT_EQ(m.walls.size(), 2u);
    EXPECT_EQ(m.walls[0], (Wall{10, 20, 0x85, 3, 4, 100, 0}));
    EXPECT_EQ(m.walls[1], (Wall{254, 0, wallWindowNwSe, 0, 1, 7, 1}));

    auto folded = foldedPut([&](ByteWriter& w) { putWallMap(w, m); });
    EXPECT_EQ(folded.bytes, b.b);
    EXPECT_EQ(writeWallMap(m), b.b);
    // Header in five puts, every wall byte on its own, the end byte.
    EXPECT_EQ(folded.crc, crcOfPuts(b.b, joinPuts({gridHeaderPuts, repeatPuts({1}, 14), {1}})));
}

TEST(WallMapSection, MalformedBytesFailWithLabelAndOffset) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    const Bytes header = gridHeader(7, 0, 0, 1, 1).b;
    auto with = [&](Bytes tail) {
        Bytes b = header;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const Case cases[] = {
        {"no end byte", with({}), "WallMap: unexpected end of data (need 1 bytes, have 0) at offset 18"},
        {"wall cut short", with({1, 2, 3, 4}), "WallMap: unexpected end of data (need 6 bytes, have 3) at offset 19"},
        {"bytes after the end", with({0xFF, 0, 0}), "WallMap: 2 unread trailing bytes at offset 19"},
        {"short header", Bytes(header.begin(), header.begin() + 17),
         "WallMap: unexpected end of data (need 4 bytes, have 3) at offset 14"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { readWallMap(c.bytes); }), c.error) << c.what;
}

TEST(WallMapSection, WallAtXOf255IsKeptInMemoryButNotWritten) {
    WallMap m;
    m.walls = {Wall{1, 1, 0, 0, 0, 0, 0}, Wall{0xFF, 3, 0, 0, 0, 0, 0}};
    ByteWriter w;
    EXPECT_EQ(errorOf([&] { putWallMap(w, m); }), "WallMap: wall x of 0xFF would end the list");
    EXPECT_TRUE(w.bytes.empty());
}

// A floor tile: u8 tile, u16 variation, u8 extra1, u8 extra2, u8 edge count,
// 5 bytes an edge.
TEST(FloorMapSection, ReadsPairsWithEitherHalfAndWritesBackTheSameBytesAndPuts) {
    ByteBuilder b = gridHeader(4, 3, 4, 10, 20);
    b.u16(0x8507);                               // x 5, y 7, first only
    b.u8(9).u16(0x1234).u8(0xAB).u8(0xCD).u8(2); // tile with two edges
    b.u8(1).u16(2).u8(3).u8(4);
    b.u8(5).u16(0x0600).u8(7).u8(8);
    b.u16(0x7F80); // x 127, y 0, second only
    b.u8(1).u16(1).u8(0).u8(0).u8(0);
    b.u16(0x0102); // neither half
    b.u16(0xFFFF);

    FloorMap m = readFloorMap(b.b);
    EXPECT_EQ(m.baseX, 3u);
    EXPECT_EQ(m.height, 20u);
    ASSERT_EQ(m.pairs.size(), 3u);
    EXPECT_EQ(m.pairs[0].x, 5);
    EXPECT_EQ(m.pairs[0].y, 7);
    ASSERT_TRUE(m.pairs[0].first);
    EXPECT_FALSE(m.pairs[0].second);
    EXPECT_EQ(m.pairs[0].first->variation, 0x1234);
    EXPECT_EQ(m.pairs[0].first->extra2, 0xCD);
    EXPECT_EQ(m.pairs[0].first->edges, (std::vector<TileEdge>{{1, 2, 3, 4}, {5, 0x0600, 7, 8}}));
    EXPECT_EQ(m.pairs[1].x, 127);
    EXPECT_TRUE(m.pairs[1].second && !m.pairs[1].first);
    EXPECT_EQ(m.pairs[2].x, 1);
    EXPECT_EQ(m.pairs[2].y, 2);
    EXPECT_FALSE(m.pairs[2].first || m.pairs[2].second);

    auto folded = foldedPut([&](ByteWriter& w) { putFloorMap(w, m); });
    EXPECT_EQ(folded.bytes, b.b);
    const std::vector<std::size_t> tile = {1, 2, 1, 1, 1};
    const std::vector<std::size_t> edge = {1, 2, 1, 1};
    EXPECT_EQ(folded.crc, crcOfPuts(b.b, joinPuts({gridHeaderPuts, {2}, tile, edge, edge, {2}, tile, {2}, {2}})));
}

TEST(FloorMapSection, OnlyVersion4ReadsButTheWriterKeepsTheStoredVersion) {
    ByteBuilder b = gridHeader(3, 0, 0, 0, 0);
    b.u16(0xFFFF);
    EXPECT_EQ(errorOf([&] { readFloorMap(b.b); }), "FloorMap: unsupported version 3 at offset 18");

    FloorMap m;
    m.version = 3;
    EXPECT_EQ(writeFloorMap(m), b.b);
}

TEST(FloorMapSection, MalformedBytesFailWithLabelAndOffset) {
    struct Case {
        const char* what;
        Bytes tail;
        std::string error;
    };
    const Case cases[] = {
        {"no end word", {}, "FloorMap: unexpected end of data (need 2 bytes, have 0) at offset 18"},
        {"edge count past the end",
         {0x07, 0x85, 1, 0, 0, 0, 0, 3, 1, 2, 3, 4, 5},
         "FloorMap: unexpected end of data (need 1 bytes, have 0) at offset 31"},
        {"bytes after the end", {0xFF, 0xFF, 0}, "FloorMap: 1 unread trailing bytes at offset 20"},
    };
    for (const Case& c : cases) {
        ByteBuilder b = gridHeader(4, 0, 0, 0, 0);
        b.put(c.tail);
        EXPECT_EQ(errorOf([&] { readFloorMap(b.b); }), c.error) << c.what;
    }
}

TEST(FloorMapSection, WriterRefusesWhatCannotBeStoredBeforeWritingAnything) {
    FloorTile manyEdges;
    manyEdges.edges.resize(256);
    struct Case {
        const char* what;
        TilePair pair;
        std::string error;
    };
    const Case cases[] = {
        {"x of 0x80", TilePair{0x80, 0, FloorTile{}, std::nullopt},
         "FloorMap: tile pair coordinates must be below 0x80"},
        {"y of 0xFF", TilePair{0, 0xFF, std::nullopt, std::nullopt},
         "FloorMap: tile pair coordinates must be below 0x80"},
        {"256 edges", TilePair{1, 1, std::nullopt, manyEdges}, "FloorMap edges: too many entries (256)"},
        // Its word would be 0xFFFF, the end of the list.
        {"both halves at 127, 127", TilePair{127, 127, FloorTile{}, FloorTile{}},
         "FloorMap: tile pair word 0xFFFF would end the list"},
    };
    for (const Case& c : cases) {
        FloorMap m;
        m.pairs = {TilePair{1, 1, FloorTile{}, std::nullopt}, c.pair};
        ByteWriter w;
        EXPECT_EQ(errorOf([&] { putFloorMap(w, m); }), c.error) << c.what;
        EXPECT_TRUE(w.bytes.empty()) << c.what;
    }
    FloorMap ok;
    manyEdges.edges.resize(255);
    ok.pairs = {TilePair{127, 127, manyEdges, std::nullopt}, TilePair{127, 127, std::nullopt, manyEdges},
                TilePair{0, 0, FloorTile{}, FloorTile{}}};
    EXPECT_EQ(readFloorMap(writeFloorMap(ok)), ok);
}

TEST(FloorMapSection, FloorCellsMergesEntriesPerPositionLastHalfWins) {
    auto tile = [](std::uint8_t kind) {
        FloorTile t;
        t.tile = kind;
        return t;
    };
    FloorMap m;
    m.pairs = {
        TilePair{1, 2, tile(10), std::nullopt},     TilePair{3, 4, std::nullopt, tile(20)},
        TilePair{9, 9, std::nullopt, std::nullopt}, // neither half: skipped
        TilePair{1, 2, tile(11), tile(12)},         TilePair{3, 4, tile(21), std::nullopt},
        TilePair{2, 1, tile(30), std::nullopt}, // (2, 1) is not (1, 2)
    };
    const std::vector<TilePair> expected = {
        TilePair{1, 2, tile(11), tile(12)},
        TilePair{3, 4, tile(21), tile(20)},
        TilePair{2, 1, tile(30), std::nullopt},
    };
    EXPECT_EQ(floorCells(m), expected);

    // Positions outside the lattice exist only in memory; they are refused
    // rather than indexed.
    m.pairs.push_back(TilePair{200, 0, tile(1), std::nullopt});
    EXPECT_EQ(errorOf([&] { floorCells(m); }), "FloorMap: tile pair coordinates must be below 0x80");
}

TEST(SecretWallsSection, RoundTripsAndPutsTheCellAsOneEightBytePut) {
    ByteBuilder b;
    b.u16(9).u16(2);
    b.u32(3).u32(4).u32(5).u8(0x0E).u8(3).u8(23).u32(600).u32(0xFFFFFFFF);
    b.u32(7).u32(8).u32(0).u8(1).u8(0).u8(0).u32(0).u32(1);

    SecretWalls s = readSecretWalls(b.b);
    EXPECT_EQ(s.version, 9);
    ASSERT_EQ(s.walls.size(), 2u);
    EXPECT_EQ(s.walls[0], (SecretWall{3, 4, 5, 0x0E, 3, 23, 600, 0xFFFFFFFF}));
    EXPECT_EQ(s.walls[1].seenBy, 1u);

    auto folded = foldedPut([&](ByteWriter& w) { putSecretWalls(w, s); });
    EXPECT_EQ(folded.bytes, b.b);
    EXPECT_EQ(folded.crc, crcOfPuts(b.b, joinPuts({{2, 2}, repeatPuts({8, 4, 1, 1, 1, 4, 4}, 2)})));

    EXPECT_EQ(writeSecretWalls(SecretWalls{}), (Bytes{2, 0, 0, 0}));
}

TEST(WallListSections, ReadAndWriteEachListWithItsOwnLabel) {
    ByteBuilder two;
    two.u16(5).u16(2).u32(1).u32(2).u32(0xFFFFFFFF).u32(0);
    ByteBuilder countPastEnd;
    countPastEnd.u16(1).u16(2).u32(1).u32(2);
    ByteBuilder trailing;
    trailing.u16(1).u16(0).u8(0);

    const std::vector<WallCell> cells = {{1, 2}, {0xFFFFFFFF, 0}};
    auto destructable = readDestructableWalls(two.b);
    EXPECT_EQ(destructable.version, 5);
    EXPECT_EQ(destructable.walls, cells);
    auto window = readWindowWalls(two.b);
    EXPECT_EQ(window.walls, cells);

    auto d = foldedPut([&](ByteWriter& w) { putDestructableWalls(w, destructable); });
    auto v = foldedPut([&](ByteWriter& w) { putWindowWalls(w, window); });
    EXPECT_EQ(d.bytes, two.b);
    EXPECT_EQ(v.bytes, two.b);
    EXPECT_EQ(d.crc, crcOfPuts(two.b, {2, 2, 8, 8}));
    EXPECT_EQ(v.crc, d.crc);

    EXPECT_EQ(errorOf([&] { readDestructableWalls(countPastEnd.b); }),
              "DestructableWalls: unexpected end of data (need 4 bytes, have 0) at offset 12");
    EXPECT_EQ(errorOf([&] { readWindowWalls(trailing.b); }), "WindowWalls: 1 unread trailing bytes at offset 4");
    EXPECT_EQ(errorOf([&] { readSecretWalls(countPastEnd.b); }),
              "SecretWalls: unexpected end of data (need 4 bytes, have 0) at offset 12");

    EXPECT_EQ(writeDestructableWalls(DestructableWalls{}), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(writeWindowWalls(WindowWalls{}), (Bytes{2, 0, 0, 0}));

    DestructableWalls tooMany;
    tooMany.walls.resize(65536);
    WindowWalls tooManyWindows;
    tooManyWindows.walls.resize(65536);
    SecretWalls tooManySecret;
    tooManySecret.walls.resize(65536);
    EXPECT_EQ(errorOf([&] { writeDestructableWalls(tooMany); }), "DestructableWalls: too many entries (65536)");
    EXPECT_EQ(errorOf([&] { writeWindowWalls(tooManyWindows); }), "WindowWalls: too many entries (65536)");
    EXPECT_EQ(errorOf([&] { writeSecretWalls(tooManySecret); }), "SecretWalls: too many entries (65536)");
}

TEST(WallSectionAccessors, DecodeTheFirstSectionOfTheirNameOrNameTheMissingOne) {
    WallMap walls;
    walls.walls = {Wall{4, 5, 1, 2, 3, 100, 0}};
    WallMap other;
    SecretWalls secret;
    secret.walls = {SecretWall{1, 2, 3, 4, 1, 0, 0, 0}};

    MapFile map;
    map.sections.push_back({"WallMap", writeWallMap(walls)});
    map.sections.push_back({"WallMap", writeWallMap(other)});
    map.sections.push_back({"FloorMap", writeFloorMap(FloorMap{})});
    map.sections.push_back({"SecretWalls", writeSecretWalls(secret)});
    map.sections.push_back({"WindowWalls", writeWindowWalls(WindowWalls{})});

    EXPECT_EQ(map.wallMap(), walls);
    EXPECT_EQ(map.floorMap(), FloorMap{});
    EXPECT_EQ(map.secretWalls(), secret);
    EXPECT_EQ(map.windowWalls(), WindowWalls{});
    EXPECT_EQ(errorOf([&] { map.destructableWalls(); }), "map has no DestructableWalls section");

    map.sections[2].data.pop_back(); // cut the end word of FloorMap short
    EXPECT_EQ(errorOf([&] { map.floorMap(); }), "FloorMap: unexpected end of data (need 2 bytes, have 1) at offset 18");
}

} // namespace
} // namespace qor::map
