#include "mapedit/commands/element_links.h"
#include "mapedit/commands/tests/object_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::mapedit {
namespace {

using testing::object;
using testing::put;

TEST(ElementLinks, TeleportersThatSendToEachOther) {
    MapDocument doc;
    put(doc, 1, object("Teleporter", map::xfer::Transporter{6}), 5);
    put(doc, 2, object("Teleporter", map::xfer::Transporter{5}), 6);
    put(doc, 3, object("Teleporter", map::xfer::Transporter{0}), 7);
    LinkIndex index;
    index.rebuild(doc);
    ASSERT_EQ(index.links().size(), 2u);
    ASSERT_EQ(index.toObject(doc, 1).size(), 1u);
    EXPECT_EQ(index.toObject(doc, 1)[0].source, 2u);
    EXPECT_EQ(std::string(index.toObject(doc, 1)[0].label), "Leads to");
    EXPECT_EQ(index.toObject(doc, 2)[0].source, 1u);
    EXPECT_TRUE(index.toObject(doc, 3).empty());
    EXPECT_TRUE(index.toObject(doc, 99).empty());
}

TEST(ElementLinks, MoverLinksAndObjectReferences) {
    MapDocument doc;
    map::xfer::Mover mover;
    mover.waypoint = 4;
    mover.previous = 2;
    put(doc, 1, object("Mover", mover), 1);
    const std::vector<Link> links = linksOf(doc.objects[1], 1);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(std::string(links[0].role), "starts at");
    EXPECT_EQ(std::string(links[1].role), "came from");
    LinkIndex index;
    index.rebuild(doc);
    ASSERT_EQ(index.toWaypoint(4).size(), 1u);
    EXPECT_EQ(std::string(index.toWaypoint(4)[0].label), "Starts at");
    const auto extentLinks = [](const MapDocument& d) {
        std::vector<Link> out;
        for (const Link& l : allLinks(d))
            if (l.targetKind == LinkToExtent)
                out.push_back(l);
        return out;
    };
    EXPECT_TRUE(extentLinks(doc).empty());

    std::get<map::xfer::Mover>(doc.objects[1].xfer).carries = 9;
    put(doc, 2, object("Elevator", map::xfer::Elevator{3}), 4);
    put(doc, 3, object("Shaft", map::xfer::ElevatorShaft{4}), 3);
    const auto refs = extentLinks(doc);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0].target, 9u);
    EXPECT_EQ(refs[0].source, 1u);
    EXPECT_EQ(std::string(refs[0].role), "carries");
    EXPECT_EQ(std::string(refs[1].role), "shaft");
    EXPECT_EQ(std::string(refs[2].role), "elevator");
}

TEST(ElementLinks, WaypointsAndGroups) {
    MapDocument doc;
    map::Waypoint a;
    a.id = 1;
    a.links = {{2, 0}, {0, 0}};
    doc.wayPoints.waypoints = {a};
    map::Group objects;
    objects.kind = 0;
    objects.members = {5, 5, 0, 6};
    map::Group waypoints;
    waypoints.kind = 1;
    waypoints.members = {2};
    map::Group walls;
    walls.kind = 2;
    map::Group unnamed;
    unnamed.kind = 0;
    unnamed.members = {8};
    doc.groupData.groups = {objects, waypoints, walls, unnamed};
    doc.groupIds = {10, 11, 12};
    put(doc, 1, object("Crate"), 0);

    LinkIndex index;
    index.rebuild(doc);
    const std::vector<Link> all = allLinks(doc);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], (Link{LinkFromWaypoint, 1, LinkToWaypoint, 2, "waypoint link", "Link"}));
    EXPECT_EQ(all[1], (Link{LinkFromGroup, 10, LinkToExtent, 5, "member", "member"}));
    EXPECT_EQ(all[2].target, 6u);
    EXPECT_EQ(all[3], (Link{LinkFromGroup, 11, LinkToWaypoint, 2, "member", "member"}));
    EXPECT_EQ(index.toWaypoint(2).size(), 2u);
    EXPECT_TRUE(index.toExtent(8).empty());
    EXPECT_TRUE(index.toObject(doc, 1).empty()); // extent 0
    EXPECT_EQ(&index.toExtent(1234), &index.toWaypoint(1234));

    // The index keeps what it was built from.
    doc.wayPoints.waypoints.clear();
    EXPECT_EQ(index.toWaypoint(2).size(), 2u);
    index.rebuild(doc);
    EXPECT_EQ(index.toWaypoint(2).size(), 1u);
}

} // namespace
} // namespace qor::mapedit
