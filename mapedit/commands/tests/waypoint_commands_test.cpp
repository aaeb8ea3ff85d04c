// Waypoint commands: their labels, which waypoints change, the map format's
// limits refused before an edit exists, and edits that apply and undo.
#include "marker_fixture.h"

#include "mapedit/commands/waypoint_commands.h"
#include "mapedit/edits/apply_edit.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
using qor::FormatError;
using qor::map::WaypointLink;

// Runs the call and gives the text of the FormatError it throws.
template <class F>
std::string refusal(F&& f) {
    try {
        f();
    } catch (const FormatError& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

MapDocument three() {
    MapDocument doc = MapDocument::blank();
    addWaypoint(doc, 1, 10, 10, {{2, 0x80}}, 1);
    addWaypoint(doc, 2, 20, 10);
    addWaypoint(doc, 3, 30, 10);
    return doc;
}

TEST(WaypointCommands, LinkingAndItsLabels) {
    const MapDocument doc = three();
    EXPECT_TRUE(linkWaypoints(doc, 1, 2, false, 0x80).empty());
    const Edit more = linkWaypoints(doc, 1, 2, false, 0x81);
    EXPECT_EQ(more.label, "Link waypoint 1 to 2");
    ASSERT_EQ(waypointChanges(more).size(), 1u);
    const WaypointChange& c = waypointChanges(more)[0];
    EXPECT_EQ(c.id, 1u);
    EXPECT_EQ(c.index, -1);
    EXPECT_FALSE(c.created);
    EXPECT_EQ(c.waypoint->links, (std::vector<WaypointLink>{{2, 0x81}}));

    EXPECT_TRUE(linkWaypoints(doc, 1, 1, false, 0x80).empty());
    EXPECT_TRUE(linkWaypoints(doc, 1, 9, false, 0x80).empty());
    EXPECT_TRUE(linkWaypoints(doc, 9, 1, true, 0x80).empty());

    // Only the link back is missing: one change, of the to waypoint.
    const Edit back = linkWaypoints(doc, 1, 2, true, 0x80);
    EXPECT_EQ(back.label, "Link both ways waypoint 1 to 2");
    ASSERT_EQ(waypointChanges(back).size(), 1u);
    EXPECT_EQ(waypointChanges(back)[0].id, 2u);
    EXPECT_EQ(waypointChanges(back)[0].waypoint->links, (std::vector<WaypointLink>{{1, 0x80}}));

    const Edit unlink = unlinkWaypoints(doc, 1, 2, false);
    EXPECT_EQ(unlink.label, "Unlink waypoint 1 from 2");
    ASSERT_EQ(waypointChanges(unlink).size(), 1u);
    EXPECT_TRUE(waypointChanges(unlink)[0].waypoint->links.empty());
    EXPECT_TRUE(unlinkWaypoints(doc, 2, 1, false).empty());
    MapDocument both = doc;
    apply(both, back);
    EXPECT_EQ(waypointChanges(unlinkWaypoints(both, 1, 2, false)).size(), 1u); // the link back stays
    EXPECT_EQ(waypointChanges(unlinkWaypoints(both, 1, 2, true)).size(), 2u);
}

TEST(WaypointCommands, TheLinkLimitIsRefused) {
    MapDocument doc = three();
    qor::map::Waypoint& full = doc.wayPoints.waypoints[2];
    for (std::uint32_t t = 100; t < 354; ++t)
        full.links.push_back({t, 0x80});
    full.links.push_back({1, 0x80}); // 255 links, the last to waypoint 1
    const std::string limit = "map editor: a waypoint holds at most 255 links";
    EXPECT_EQ(refusal([&] { linkWaypoints(doc, 3, 2, false, 0x80); }), limit);
    EXPECT_EQ(refusal([&] { placeLinkedWaypoint(doc, 3, false, 0x80, nullptr, 0, 0); }), limit);
    // Re-linking a target it has only sets the classes.
    EXPECT_EQ(waypointChanges(linkWaypoints(doc, 3, 1, false, 0x01)).size(), 1u);

    qor::map::Waypoint tooMany = doc.wayPoints.waypoints[0];
    tooMany.links.assign(256, WaypointLink{2, 0x80});
    EXPECT_EQ(refusal([&] { editWaypoint(doc, tooMany); }), limit);
    EXPECT_EQ(refusal([&] { updateWaypoints(doc, {tooMany}, "Update"); }), limit);
}

TEST(WaypointCommands, FlagsAndTheirLabels) {
    MapDocument doc = three();
    doc.wayPoints.waypoints[0].links.push_back({3, 0x80});
    EXPECT_TRUE(setLinkFlags(doc, 2, 1, 0x80).empty()); // no such link
    EXPECT_TRUE(setLinkFlags(doc, 1, 2, 0x80).empty()); // already so
    for (auto [classes, label] : {std::pair{0x80, "Set link flags 1 to 2 to 0x80"},
                                  {0x01, "Set link flags 1 to 2 to 0x01"},
                                  {0x0A, "Set link flags 1 to 2 to 0x0A"}}) {
        if (classes == 0x80)
            doc.wayPoints.waypoints[0].links[0].classes = 0;
        const Edit e = setLinkFlags(doc, 1, 2, static_cast<std::uint8_t>(classes));
        EXPECT_EQ(e.label, label);
        ASSERT_EQ(waypointChanges(e).size(), 1u);
        EXPECT_EQ(waypointChanges(e)[0].waypoint->links[0].classes, classes);
        EXPECT_EQ(waypointChanges(e)[0].waypoint->links[1].classes, 0x80); // the other link stays
        doc.wayPoints.waypoints[0].links[0].classes = 0x80;
    }

    const Edit enable = enableWaypoints(doc, {1, 2, 3, 9}, true);
    EXPECT_EQ(enable.label, "Enable 2 waypoints");
    ASSERT_EQ(waypointChanges(enable).size(), 2u);
    EXPECT_EQ(waypointChanges(enable)[0].id, 2u);
    EXPECT_EQ(enableWaypoints(doc, {1}, false).label, "Disable 1 waypoint");
    EXPECT_TRUE(enableWaypoints(doc, {1}, true).empty());

    EXPECT_TRUE(setWaypointFlag(doc, {1, 2, 3}, 0x2, false).empty());
    const Edit mark = setWaypointFlag(doc, {1, 2}, 0x2, true);
    EXPECT_EQ(mark.label, "Set flag 0x2 on 2 waypoints");
    EXPECT_EQ(waypointChanges(mark)[0].waypoint->flags, 0x3u);
    MapDocument marked = doc;
    apply(marked, mark);
    EXPECT_EQ(setWaypointFlag(marked, {1}, 0x2, false).label, "Clear flag 0x2 on 1 waypoint");

    // Of two waypoints with one id only the first, which a change reaches, counts.
    addWaypoint(doc, 2, 99, 99);
    EXPECT_EQ(enableWaypoints(doc, {2}, true).label, "Enable 1 waypoint");
}

TEST(WaypointCommands, PlacingAndEditing) {
    const MapDocument doc = three();
    std::uint32_t id = 0;
    const Edit place = placeWaypoint(doc, "gate", &id, -5, 6000);
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(place.label, "Place waypoint 4");
    const qor::map::Waypoint& w = *waypointChanges(place)[0].waypoint;
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 5887);
    EXPECT_EQ(w.flags, 1u);
    EXPECT_EQ(w.name, "gate");
    EXPECT_EQ(placeWaypoint(doc, std::string(255, 'n'), nullptr, 1, 1).ops.size(), 1u);
    EXPECT_EQ(refusal([&] { placeWaypoint(doc, std::string(256, 'n'), nullptr, 1, 1); }),
              "map editor: a waypoint name holds at most 255 bytes");

    const Edit linked = placeLinkedWaypoint(doc, 2, true, 0x81, &id, 50, 50);
    EXPECT_EQ(linked.label, "Place waypoint 4 linked from 2");
    ASSERT_EQ(waypointChanges(linked).size(), 2u);
    EXPECT_EQ(waypointChanges(linked)[0].waypoint->links, (std::vector<WaypointLink>{{2, 0x81}}));
    EXPECT_EQ(waypointChanges(linked)[1].waypoint->links, (std::vector<WaypointLink>{{4, 0x81}}));
    EXPECT_EQ(placeLinkedWaypoint(doc, 9, true, 0x81, &id, 50, 50).label, "Place waypoint 4");

    qor::map::Waypoint named = doc.wayPoints.waypoints[1];
    EXPECT_TRUE(editWaypoint(doc, named).empty());
    named.name = std::string(255, 'a');
    EXPECT_EQ(editWaypoint(doc, named).label, "Edit waypoint 2");
    EXPECT_EQ(editWaypoint(doc, named, "Rename waypoint b").label, "Rename waypoint b");
    named.name.push_back('a');
    EXPECT_EQ(refusal([&] { editWaypoint(doc, named); }), "map editor: a waypoint name holds at most 255 bytes");
    named.name = "b";
    named.links = {{7, 0x80}};
    EXPECT_EQ(refusal([&] { editWaypoint(doc, named); }), "map editor: a link to waypoint 7, which doesn't exist");
    named.links.clear();
    named.x = 9000;
    EXPECT_EQ(waypointChanges(editWaypoint(doc, named))[0].waypoint->x, 5887);
    named.id = 9;
    EXPECT_TRUE(editWaypoint(doc, named).empty());

    // Applied, a linked placement undoes to the document it came from.
    MapDocument live = doc;
    const Edit undo = apply(live, linked);
    EXPECT_EQ(live.wayPoints.waypoints.size(), 4u);
    EXPECT_EQ(live.wayPoints.waypoints[1].links.back().target, 4u);
    apply(live, undo);
    EXPECT_EQ(live.wayPoints, doc.wayPoints);
}

} // namespace
