#include "qor/map/group_data.h"
#include "qor/map/map_file.h"
#include "qor/map/polygons.h"
#include "qor/map/waypoints.h"

#include "qor/map/tests/section_bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace qor::map {
namespace {

using qor::testing::ByteBuilder;
using qor::testing::Bytes;
using qor::testing::crcOfPuts;
using qor::testing::errorOf;
using qor::testing::foldedPut;
using qor::testing::joinPuts;
using qor::testing::repeatPuts;

TEST(WayPointsSection, RoundTripsWaypointsAndLinksWithTheirPuts) {
    ByteBuilder b;
    b.u16(4).u32(3);
    b.u32(1).f32(10.5f).f32(-3.25f).str8("Start").u32(waypoint_flags::enabled).u8(2);
    b.u32(2).u8(0x80).u32(99).u8(0);                                              // a link to no waypoint is kept
    b.u32(2).f32(0).f32(0).str8("").u32(0).u8(0);                                 // the smallest: 18 bytes
    b.u32(7).u32(0x7FC12345u).u32(0xFF800000u).str8("nan").u32(0xFFFFFFFE).u8(0); // bit patterns kept

    WayPoints p = readWayPoints(b.b);
    ASSERT_EQ(p.waypoints.size(), 3u);
    const Waypoint& start = p.waypoints[0];
    EXPECT_EQ(start.id, 1u);
    EXPECT_EQ(start.x, 10.5f);
    EXPECT_EQ(start.y, -3.25f);
    EXPECT_EQ(start.name, "Start");
    EXPECT_EQ(start.links, (std::vector<WaypointLink>{{2, 0x80}, {99, 0}}));
    EXPECT_TRUE(p.waypoints[1].name.empty() && p.waypoints[1].links.empty());
    EXPECT_TRUE(std::isnan(p.waypoints[2].x));

    auto folded = foldedPut([&](ByteWriter& w) { putWayPoints(w, p); });
    EXPECT_EQ(folded.bytes, b.b);
    EXPECT_EQ(writeWayPoints(p), b.b);
    EXPECT_EQ(folded.crc, crcOfPuts(b.b, {2, 4,                            //
                                          4, 4, 4, 1, 5, 4, 1, 4, 1, 4, 1, // Start
                                          4, 4, 4, 1, 0, 4, 1,             // the smallest
                                          4, 4, 4, 1, 3, 4, 1}));
    WayPoints one;
    one.waypoints.resize(1);
    EXPECT_EQ(writeWayPoints(one).size(), 2u + 4u + 18u);
}

TEST(WayPointsSection, MalformedBytesFailWithLabelAndOffset) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    ByteBuilder thirty;
    thirty.u16(4).u32(10).zeros(24);
    const Case cases[] = {
        {"version 3", ByteBuilder().u16(3).u32(0).b, "WayPoints: unsupported version 3 at offset 2"},
        {"version 5", ByteBuilder().u16(5).u32(0).b, "WayPoints: unsupported version 5 at offset 2"},
        {"count of 10 in 30 bytes", thirty.b, "WayPoints: count 10 runs past the end of the data at offset 6"},
        {"links past the end", ByteBuilder().u16(4).u32(1).u32(1).f32(0).f32(0).str8("").u32(0).u8(1).u32(2).b,
         "WayPoints: unexpected end of data (need 1 bytes, have 0) at offset 28"},
        {"trailing byte", ByteBuilder().u16(4).u32(0).u8(0).b, "WayPoints: 1 unread trailing bytes at offset 6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { readWayPoints(c.bytes); }), c.error) << c.what;
}

TEST(WayPointsSection, WriterRefusesWhatAByteLengthCannotHold) {
    WayPoints p;
    p.waypoints.resize(1);
    p.waypoints[0].links.resize(256);
    EXPECT_EQ(errorOf([&] { writeWayPoints(p); }), "waypoint links: too many entries (256)");
    p.waypoints[0].links.resize(255);
    EXPECT_EQ(readWayPoints(writeWayPoints(p)), p);
    p.waypoints[0].name = std::string(256, 'n');
    EXPECT_EQ(errorOf([&] { writeWayPoints(p); }), "string too long for a u8 length: " + std::string(32, 'n') + "...");
}

// A handler as stored: i16 version, u32 name length, the name, u32 flags.
ByteBuilder& handler(ByteBuilder& b, std::uint16_t version, const std::string& name, std::uint32_t flags) {
    return b.u16(version).u32(static_cast<std::uint32_t>(name.size())).put(name).u32(flags);
}

ByteBuilder polygonsBytes(std::uint16_t version) {
    ByteBuilder b;
    b.u16(version).u32(2);
    b.u32(10).f32(0).f32(0).u32(11).f32(46).f32(23);
    b.u32(2);
    b.str8("Hall").put(Bytes{255, 128, 0}).u8(3).u16(3).u32(10).u32(11).u32(500); // 500 names no point
    handler(b, 1, "OnEnter", 0);
    handler(b, 0xFFFF, "", 0xDEADBEEF);
    if (version == 4)
        b.u32(mapedit::polygon_flags::secretArea);
    b.str8("").put(Bytes{0, 0, 0}).u8(100).u16(0);
    handler(b, 1, "", 0);
    handler(b, 1, "", 0);
    if (version == 4)
        b.u32(0);
    return b;
}

TEST(PolygonsSection, BothVersionsRoundTripWithTheirPuts) {
    for (std::uint16_t version : {3, 4}) {
        SCOPED_TRACE(version);
        ByteBuilder b = polygonsBytes(version);
        Polygons p = readPolygons(b.b);
        EXPECT_EQ(p.version, version);
        EXPECT_EQ(p.points, (std::vector<PolygonPoint>{{10, 0, 0}, {11, 46, 23}}));
        ASSERT_EQ(p.polygons.size(), 2u);
        const mapedit::Polygon& hall = p.polygons[0];
        EXPECT_EQ(hall.name, "Hall");
        EXPECT_EQ(hall.ambient, (std::array<std::uint8_t, 3>{255, 128, 0}));
        EXPECT_EQ(hall.minimapGroup, 3);
        EXPECT_EQ(hall.corners, (std::vector<std::uint32_t>{10, 11, 500}));
        EXPECT_EQ(hall.playerEnter, (ScriptHandler{1, "OnEnter", 0}));
        EXPECT_EQ(hall.monsterEnter.version, -1); // stored 0xFFFF passes
        EXPECT_EQ(hall.flags, version == 4 ? 1u : 0u);

        auto folded = foldedPut([&](ByteWriter& w) { putPolygons(w, p); });
        EXPECT_EQ(folded.bytes, b.b);
        std::vector<std::size_t> flags = version == 4 ? std::vector<std::size_t>{4} : std::vector<std::size_t>{};
        EXPECT_EQ(folded.crc, crcOfPuts(b.b, joinPuts({{2, 4},
                                                       repeatPuts({4, 4, 4}, 2),
                                                       {4},
                                                       {1, 4, 1, 1, 1, 1, 2, 12},
                                                       {2, 4, 7, 4},
                                                       {2, 4, 4},
                                                       flags,
                                                       // no corners: a put of nothing; empty names: no put
                                                       {1, 0, 1, 1, 1, 1, 2, 0},
                                                       {2, 4, 4},
                                                       {2, 4, 4},
                                                       flags})));
    }
}

TEST(PolygonsSection, VersionThreeBecomesFourWithZeroFlags) {
    Polygons p = readPolygons(polygonsBytes(3).b);
    p.version = 4;
    p.polygons[0].flags = mapedit::polygon_flags::secretArea;
    EXPECT_EQ(writePolygons(p), polygonsBytes(4).b);

    mapedit::Polygon fresh;
    EXPECT_EQ(fresh.playerEnter.version, 1);
    EXPECT_EQ(fresh.monsterEnter.version, 1);
    EXPECT_EQ(fresh.flags, 0u);
}

TEST(PolygonsSection, MalformedBytesFailWithLabelAndOffset) {
    auto oneHandler = [](std::uint16_t version, std::size_t nameLength) {
        ByteBuilder b;
        b.u16(4).u32(0).u32(1).str8("").put(Bytes{0, 0, 0}).u8(0).u16(0);
        handler(b, version, std::string(nameLength, 'f'), 0);
        handler(b, 1, "", 0);
        b.u32(0);
        return b.b;
    };
    // The polygon's fixed part ends at offset 17, where its first handler starts.
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    const Case cases[] = {
        {"version 2", ByteBuilder().u16(2).u32(0).u32(0).b, "Polygons: unsupported version 2 at offset 2"},
        {"version 5", ByteBuilder().u16(5).u32(0).u32(0).b, "Polygons: unsupported version 5 at offset 2"},
        {"handler version 2", oneHandler(2, 0), "Polygons: unsupported script handler version 2 at offset 19"},
        {"handler name of 1024", oneHandler(1, 1024), "Polygons: script handler name too long at offset 23"},
        {"points past the end", ByteBuilder().u16(4).u32(2).zeros(12).u32(0).b,
         "Polygons: count 2 runs past the end of the data at offset 6"},
        {"polygons past the end", ByteBuilder().u16(4).u32(0).u32(1).b,
         "Polygons: count 1 runs past the end of the data at offset 10"},
        {"corners past the end", ByteBuilder().u16(4).u32(0).u32(1).str8("").put(Bytes{0, 0, 0}).u8(0).u16(2).u32(1).b,
         "Polygons: unexpected end of data (need 4 bytes, have 0) at offset 21"},
        {"version 3 with flags",
         [] {
             Bytes b = polygonsBytes(3).b;
             b.insert(b.end(), 4, 0);
             return b;
         }(),
         "Polygons: 4 unread trailing bytes at offset " + std::to_string(polygonsBytes(3).size())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { readPolygons(c.bytes); }), c.error) << c.what;

    Polygons longest = readPolygons(oneHandler(1, 1023));
    EXPECT_EQ(longest.polygons[0].playerEnter.name.size(), 1023u);
    EXPECT_EQ(writePolygons(longest), oneHandler(1, 1023));
}

TEST(PolygonsSection, WriterRefusesWhatTheGameCannotLoad) {
    auto withPolygon = [](auto change) {
        Polygons p;
        p.polygons.resize(1);
        change(p);
        return p;
    };
    struct Case {
        const char* what;
        Polygons polygons;
        std::string error;
    };
    const Case cases[] = {
        {"version 5", withPolygon([](Polygons& p) { p.version = 5; }), "Polygons: can only write versions 3 and 4"},
        {"handler version 2", withPolygon([](Polygons& p) { p.polygons[0].monsterEnter.version = 2; }),
         "script handler the game can't load"},
        {"handler name of 1024", withPolygon([](Polygons& p) { p.polygons[0].playerEnter.name.assign(1024, 'x'); }),
         "script handler the game can't load"},
        {"65536 corners", withPolygon([](Polygons& p) { p.polygons[0].corners.resize(65536); }),
         "polygon points: too many entries (65536)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { writePolygons(c.polygons); }), c.error) << c.what;
}

TEST(GroupDataSection, NamesKeepWhetherTheyEndedWithANul) {
    struct Case {
        const char* what;
        std::string stored;
        std::string name;
        bool hasNul;
    };
    const Case cases[] = {
        {"abc and NUL", std::string("abc\0", 4), "abc", true},
        {"abc", "abc", "abc", false},
        {"two NULs", std::string("\0\0", 2), std::string("\0", 1), true},
        {"empty", "", "", false},
        {"NUL inside", std::string("a\0b", 3), std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteBuilder b;
        b.u16(3).u32(1).str8(c.stored).u8(groupOfObjects).u32(5).u32(0);
        GroupData d = readGroupData(b.b);
        ASSERT_EQ(d.groups.size(), 1u);
        EXPECT_EQ(d.groups[0].name, c.name);
        EXPECT_EQ(d.groups[0].nameHasNul, c.hasNul);
        EXPECT_EQ(writeGroupData(d), b.b);
    }
    Group fresh;
    EXPECT_TRUE(fresh.nameHasNul);
    fresh.name.assign(255, 'g'); // 255 bytes and the NUL make 256
    EXPECT_EQ(errorOf([&] {
                  writeGroupData(GroupData{3, {fresh}});
              }),
              "string too long for a u8 length: " + std::string(32, 'g') + "...");
    fresh.nameHasNul = false;
    EXPECT_EQ(readGroupData(writeGroupData(GroupData{3, {fresh}})).groups[0], fresh);
}

TEST(GroupDataSection, MembersFollowTheKindAndRoundTripWithTheirPuts) {
    ByteBuilder b;
    b.u16(3).u32(3);
    b.str8(std::string("walls\0", 6)).u8(groupOfWalls).u32(7).u32(2).i32(-1).i32(5).i32(200).i32(0);
    b.str8(std::string("spots\0", 6)).u8(groupOfWaypoints).u32(8).u32(1).u32(42);
    b.str8(std::string("all\0", 4)).u8(groupOfGroups).u32(9).u32(0);

    GroupData d = readGroupData(b.b);
    ASSERT_EQ(d.groups.size(), 3u);
    EXPECT_EQ(d.groups[0].wallMembers, (std::vector<GroupWall>{{-1, 5}, {200, 0}}));
    EXPECT_TRUE(d.groups[0].members.empty());
    EXPECT_EQ(d.groups[1].members, (std::vector<std::uint32_t>{42}));
    EXPECT_EQ(d.groups[2].id, 9u);

    auto folded = foldedPut([&](ByteWriter& w) { putGroupData(w, d); });
    EXPECT_EQ(folded.bytes, b.b);
    EXPECT_EQ(folded.crc, crcOfPuts(b.b, {2, 4,                      //
                                          1, 6, 1, 4, 4, 4, 4, 4, 4, // walls
                                          1, 6, 1, 4, 4, 4,          // spots
                                          1, 4, 1, 4, 4}));

    // Only the list of the group's kind is written.
    d.groups[1].wallMembers = {{1, 1}};
    d.groups[0].members = {1, 2, 3};
    EXPECT_EQ(writeGroupData(d), b.b);
}

TEST(GroupDataSection, MalformedBytesFailWithLabelAndOffset) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    const Case cases[] = {
        {"version 2", ByteBuilder().u16(2).u32(0).b, "GroupData: unsupported version 2 at offset 2"},
        {"kind 4", ByteBuilder().u16(3).u32(1).str8("g").u8(4).u32(1).u32(0).b,
         "GroupData: unknown group kind 4 at offset 9"},
        {"negative size", ByteBuilder().u16(3).u32(1).str8("g").u8(0).u32(1).u32(0xFFFFFFFF).b,
         "GroupData: negative group size at offset 17"},
        {"wall members past the end", ByteBuilder().u16(3).u32(1).str8("g").u8(2).u32(1).u32(2).zeros(12).b,
         "GroupData: unexpected end of data (need 4 bytes, have 0) at offset 29"},
        {"huge member count, no members", ByteBuilder().u16(3).u32(1).str8("g").u8(0).u32(1).u32(0x7FFFFFFF).b,
         "GroupData: unexpected end of data (need 4 bytes, have 0) at offset 17"},
        {"groups past the end", ByteBuilder().u16(3).u32(5).zeros(4).b,
         "GroupData: count 5 runs past the end of the data at offset 6"},
        {"trailing byte", ByteBuilder().u16(3).u32(0).u8(1).b, "GroupData: 1 unread trailing bytes at offset 6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { readGroupData(c.bytes); }), c.error) << c.what;
}

TEST(MarkerSectionAccessors, DecodeTheirSectionsOrNameTheMissingOne) {
    MapFile map;
    EXPECT_EQ(errorOf([&] { map.polygons(); }), "map has no Polygons section");
    EXPECT_EQ(errorOf([&] { map.wayPoints(); }), "map has no WayPoints section");
    EXPECT_EQ(errorOf([&] { map.groupData(); }), "map has no GroupData section");
    map.sections.push_back({"Polygons", polygonsBytes(4).b});
    map.sections.push_back({"WayPoints", writeWayPoints(WayPoints{})});
    map.sections.push_back({"GroupData", writeGroupData(GroupData{})});
    EXPECT_EQ(map.polygons().polygons.size(), 2u);
    EXPECT_EQ(map.wayPoints(), WayPoints{});
    EXPECT_EQ(map.groupData(), GroupData{});
}

} // namespace
} // namespace qor::map
