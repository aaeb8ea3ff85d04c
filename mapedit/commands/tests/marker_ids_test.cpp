// The marker lookups: completed id lists, free waypoint ids and group
// numbers, the last group of a number, the classes a waypoint offers.
#include "marker_fixture.h"

#include "mapedit/commands/marker_ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

TEST(MarkerIds, IdListsAreCompletedFromTheCounter) {
    struct Case {
        std::vector<std::uint32_t> stored;
        std::size_t records;
        std::uint32_t next;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {{5}, 3, 5, {5, 6, 7}},       {{2, 3}, 3, 0, {2, 3, 1}},
        {{4, 9, 1, 2}, 2, 1, {4, 9}}, {{}, 2, 0xFFFFFFFFu, {0xFFFFFFFFu, 1}},
        {{7, 7}, 3, 7, {7, 7, 8}}, // duplicates stay as stored
    };
    for (const Case& c : cases) {
        MapDocument doc;
        doc.groupData.groups.resize(c.records);
        doc.groupIds = c.stored;
        doc.nextGroupId = c.next;
        EXPECT_EQ(groupIds(doc), c.expected);
        doc.polygons.polygons.resize(c.records);
        doc.polygonIds = c.stored;
        doc.nextPolygonId = c.next;
        EXPECT_EQ(polygonIds(doc), c.expected);
    }
    EXPECT_EQ(idPosition({4, 5, 4}, 4), 0u);
    EXPECT_EQ(idPosition({4, 5, 4}, 6), std::nullopt);
    // An edit's ids never repeat and are never 0.
    EXPECT_EQ(soundIds({7, 7, 0, 8}, 7), (std::vector<std::uint32_t>{7, 9, 10, 8}));
}

TEST(MarkerIds, FreeWaypointIdsAndGroupNumbers) {
    MapDocument doc;
    for (std::uint32_t id : {1u, 2u, 4u})
        addWaypoint(doc, id);
    EXPECT_EQ(nextWaypointId(doc, {3}), 5u);
    EXPECT_EQ(nextWaypointId(doc), 3u);
    EXPECT_EQ(nextWaypointId(MapDocument{}), 1u);

    MapDocument groups;
    EXPECT_EQ(nextGroupNumber(groups), 1u);
    addGroupRecord(groups, "a", 0, 7);
    addGroupRecord(groups, "b", 0, 2);
    EXPECT_EQ(nextGroupNumber(groups), 8u);
    MapDocument negative;
    addGroupRecord(negative, "a", 0, static_cast<std::uint32_t>(-3));
    EXPECT_EQ(nextGroupNumber(negative), 1u);
    // The greatest signed number has no successor: the smallest free one.
    MapDocument top;
    addGroupRecord(top, "a", 0, 0x7FFFFFFF);
    addGroupRecord(top, "b", 0, 1);
    addGroupRecord(top, "c", 0, 2);
    EXPECT_EQ(nextGroupNumber(top), 3u);

    addGroupRecord(groups, "first four", 0, 4);
    addGroupRecord(groups, "last four", 0, 4);
    ASSERT_TRUE(findGroup(groups, 4));
    EXPECT_EQ(findGroup(groups, 4)->name, "last four");
    EXPECT_FALSE(findGroup(groups, 5));
}

TEST(MarkerIds, OfferedClassesAndLinksInto) {
    MapDocument doc;
    addWaypoint(doc, 1, 0, 0, {{2, 0x80}});
    addWaypoint(doc, 2);
    addWaypoint(doc, 3, 0, 0, {{1, 0x01}});
    EXPECT_EQ(offeredClasses(doc, 1), 0x81);
    EXPECT_EQ(offeredClasses(doc, 2), 0x80);
    EXPECT_EQ(offeredClasses(doc, 3), 0x01);
    EXPECT_EQ(offeredClasses(doc, 9), 0);
    EXPECT_EQ(linksInto(doc, 1), (std::vector<IncomingLink>{{3, 0x01}}));
    EXPECT_TRUE(linksInto(doc, 3).empty());
    // Of two waypoints with one id the first is found.
    addWaypoint(doc, 2, 50, 50);
    ASSERT_TRUE(findWaypoint(doc, 2));
    EXPECT_EQ(findWaypoint(doc, 2)->x, 0);
    EXPECT_FALSE(findWaypoint(doc, 4));
}

TEST(MarkerIds, CoordinatesClampIntoTheMap) {
    EXPECT_EQ(clampCoordinate(-5), 0);
    EXPECT_EQ(clampCoordinate(6000), 5887);
    EXPECT_EQ(clampCoordinate(12.5f), 12.5f);
    EXPECT_EQ(clampCoordinate(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(clampCoordinate(std::numeric_limits<float>::infinity()), 5887);
}

} // namespace
