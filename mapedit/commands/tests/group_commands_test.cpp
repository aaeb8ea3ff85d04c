// Group commands and checks: the new group's number and id, edits that keep
// only the kind's member list, selections in and out of groups, the walk
// that refuses cycles, deletes, and the problems the group windows list.
#include "marker_fixture.h"

#include "mapedit/commands/group_checks.h"
#include "mapedit/commands/group_commands.h"
#include "mapedit/commands/marker_ids.h"
#include "mapedit/edits/apply_edit.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;
namespace gk = qor::map;

std::vector<std::uint32_t> members(const Edit& edit, std::size_t position) {
    return groupsOp(edit).groups.at(position).members;
}

TEST(GroupCommands, AddingAndEditing) {
    MapDocument doc = MapDocument::blank();
    doc.nextGroupId = 0;
    std::uint32_t id = 0;
    const Edit add = addGroup(doc, "guards", gk::groupOfObjects, &id);
    EXPECT_EQ(add.label, "Add group guards");
    EXPECT_EQ(id, 1u);
    const GroupsOp& op = groupsOp(add);
    ASSERT_EQ(op.groups.size(), 1u);
    EXPECT_EQ(op.groups[0].id, 1u);
    EXPECT_TRUE(op.groups[0].nameHasNul);
    EXPECT_EQ(op.ids, std::vector<std::uint32_t>{1});
    EXPECT_FALSE(op.base);
    apply(doc, add);

    gk::Group record = doc.groupData.groups[0];
    EXPECT_TRUE(editGroup(doc, id, record).empty());
    EXPECT_TRUE(editGroup(doc, 77, record).empty());
    record.nameHasNul = false;
    EXPECT_EQ(editGroup(doc, id, record).label, "Edit group guards");
    EXPECT_EQ(editGroup(doc, id, record, "Rename group g").label, "Rename group g");

    // A waypoint group made a wall group keeps only its wall members.
    record = doc.groupData.groups[0];
    record.kind = gk::groupOfWaypoints;
    record.members = {1, 2};
    record.wallMembers = {{3, 4}};
    const Edit waypoints = editGroup(doc, id, record);
    EXPECT_TRUE(groupsOp(waypoints).groups[0].wallMembers.empty());
    apply(doc, waypoints);
    record = doc.groupData.groups[0];
    record.kind = gk::groupOfWalls;
    record.wallMembers = {{3, 4}};
    const Edit toWalls = editGroup(doc, id, record);
    const gk::Group& walls = groupsOp(toWalls).groups[0];
    EXPECT_TRUE(walls.members.empty());
    EXPECT_EQ(walls.wallMembers, (std::vector<gk::GroupWall>{{3, 4}}));

    EXPECT_EQ(groupKindName(0), "Objects");
    EXPECT_EQ(groupKindName(3), "Groups");
    EXPECT_EQ(groupKindName(4), "?");
}

TEST(GroupCommands, SelectionsInAndOut) {
    MapDocument doc = MapDocument::blank();
    addWaypoint(doc, 1);
    addWaypoint(doc, 2);
    addGroupRecord(doc, "route", gk::groupOfWaypoints, 1, {1});
    addGroupRecord(doc, "all", gk::groupOfGroups, 2);
    doc.groupIds = {10, 11};
    const Selection sel{.waypoints = {1, 2}};
    const Edit add = addSelectionToGroup(doc, 10, sel);
    EXPECT_EQ(add.label, "Add members to group route");
    EXPECT_EQ(members(add, 0), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(groupsOp(add).ids, (std::vector<std::uint32_t>{10, 11}));
    MapDocument added = doc;
    apply(added, add);
    EXPECT_TRUE(addSelectionToGroup(added, 10, sel).empty());
    EXPECT_TRUE(addSelectionToGroup(doc, 11, sel).empty()); // a selection holds no groups
    const Edit out = removeSelectionFromGroup(added, 10, Selection{.waypoints = {1}});
    EXPECT_EQ(out.label, "Remove members from group route");
    EXPECT_EQ(members(out, 0), std::vector<std::uint32_t>{2});

    // An object group's selection is of objects on the map only.
    DocObject chest;
    chest.header.extent = 12;
    doc.objects[1] = chest;
    DocObject potion;
    potion.header.extent = 13;
    potion.carrier = 1;
    doc.objects[2] = potion;
    gk::Group objects;
    objects.kind = gk::groupOfObjects;
    objects.members = {12, 13, 14};
    EXPECT_EQ(groupSelection(doc, objects).objects, std::set<std::uint32_t>{1});
    EXPECT_EQ(selectionMembers(doc, gk::groupOfObjects, Selection{.objects = {1, 2, 3}}).numbers,
              (std::vector<std::uint32_t>{12, 13}));
    gk::Group route;
    route.kind = gk::groupOfWaypoints;
    route.members = {2, 5};
    EXPECT_EQ(groupSelection(doc, route).waypoints, std::set<std::uint32_t>{2});
    doc.walls[Cell{3, 4}] = gk::Wall{};
    gk::Group walls;
    walls.kind = gk::groupOfWalls;
    walls.wallMembers = {{3, 4}, {5, 5}, {300, 4}, {-1, 4}};
    EXPECT_EQ(groupSelection(doc, walls).walls, (std::set<Cell>{Cell{3, 4}}));
}

// A group made while three Ogres are selected holds them; a kind the
// selection has none of starts empty.
TEST(GroupCommands, ANewGroupTakesTheSelectionOfItsKind) {
    MapDocument doc = MapDocument::blank();
    addWaypoint(doc, 4);
    for (std::uint32_t id : {1u, 2u, 3u}) {
        DocObject ogre;
        ogre.typeName = "Ogre";
        ogre.header.extent = 20 + id;
        doc.objects[id] = ogre;
    }
    const Selection sel{.objects = {1, 2, 3}, .waypoints = {4}};
    const Edit ogres = addGroup(doc, "ogres", gk::groupOfObjects, sel);
    EXPECT_EQ(ogres.label, "Add group ogres of 3 members");
    EXPECT_EQ(members(ogres, 0), (std::vector<std::uint32_t>{21, 22, 23}));
    const Edit route = addGroup(doc, "route", gk::groupOfWaypoints, sel);
    EXPECT_EQ(members(route, 0), std::vector<std::uint32_t>{4});
    const Edit walls = addGroup(doc, "walls", gk::groupOfWalls, sel);
    EXPECT_EQ(walls.label, "Add group walls");
    EXPECT_TRUE(groupsOp(walls).groups[0].wallMembers.empty());
    EXPECT_TRUE(members(addGroup(doc, "all", gk::groupOfGroups, sel), 0).empty());
    MapDocument made = doc;
    apply(made, ogres);
    EXPECT_EQ(made.groupData.groups.at(0).members, (std::vector<std::uint32_t>{21, 22, 23}));
}

TEST(GroupCommands, GroupsOfGroupsRefuseCycles) {
    MapDocument doc = MapDocument::blank();
    addGroupRecord(doc, "one", gk::groupOfGroups, 1, {2});
    addGroupRecord(doc, "two", gk::groupOfGroups, 2, {3});
    addGroupRecord(doc, "three", gk::groupOfGroups, 3);
    addGroupRecord(doc, "walls", gk::groupOfWalls, 4);
    const std::vector<std::uint32_t> ids = groupIds(doc);
    EXPECT_TRUE(groupReaches(doc, 3, 1));
    EXPECT_FALSE(groupReaches(doc, 1, 3));
    EXPECT_TRUE(groupReaches(doc, 3, 3));
    EXPECT_TRUE(addGroupMembers(doc, ids[2], {1}).empty());
    EXPECT_TRUE(addGroupMembers(doc, ids[2], {3}).empty());
    const Edit seven = addGroupMembers(doc, ids[2], {7, 1, 7});
    EXPECT_EQ(members(seven, 2), std::vector<std::uint32_t>{7});
    EXPECT_TRUE(addGroupMembers(doc, ids[3], {1}).empty()); // walls are not members by number
    EXPECT_TRUE(addGroupMembers(doc, ids[0], {2}).empty()); // a member already

    // A cycle stored in a map still ends every walk.
    doc.groupData.groups[2].members = {1};
    EXPECT_TRUE(groupReaches(doc, 2, 3));
    EXPECT_FALSE(groupReaches(doc, 4, 1));
}

TEST(GroupCommands, Deleting) {
    MapDocument doc = MapDocument::blank();
    addGroupRecord(doc, "only", gk::groupOfObjects, 1);
    const Edit del = deleteGroup(doc, groupIds(doc)[0]);
    EXPECT_EQ(del.label, "Delete group only");
    EXPECT_TRUE(groupsOp(del).groups.empty());
    EXPECT_TRUE(groupsOp(del).ids.empty());
    EXPECT_TRUE(deleteGroup(doc, 999).empty());
    const MapDocument before = doc;
    const Edit undo = apply(doc, del);
    EXPECT_TRUE(doc.groupData.groups.empty());
    apply(doc, undo);
    EXPECT_EQ(doc.groupData, before.groupData);
}

TEST(GroupChecks, TheProblemsListed) {
    MapDocument doc = MapDocument::blank();
    addGroupRecord(doc, std::string(75, 'a'), gk::groupOfObjects, 1);
    addGroupRecord(doc, std::string(76, 'a'), gk::groupOfObjects, 2);
    addGroupRecord(doc, "", gk::groupOfObjects, 3).nameHasNul = false;
    EXPECT_TRUE(checkGroup(doc, 0).empty());
    EXPECT_EQ(checkGroup(doc, 1), std::vector<std::string>{"Its name is longer than the game's 75-byte buffer."});
    EXPECT_EQ(
        checkGroup(doc, 2),
        (std::vector<std::string>{"It has no name (scripts find groups by name).",
                                  "Its name was stored without its terminator (the game reads on into its buffer)."}));
    EXPECT_TRUE(checkGroup(doc, 3).empty());

    MapDocument same = MapDocument::blank();
    for (std::uint32_t n : {1u, 2u, 3u})
        addGroupRecord(same, "door", gk::groupOfObjects, n);
    addGroupRecord(same, "x", gk::groupOfObjects, static_cast<std::uint32_t>(-4));
    addGroupRecord(same, "y", gk::groupOfObjects, static_cast<std::uint32_t>(-4));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(checkGroup(same, i),
                  std::vector<std::string>{"Another group has the same name (a script finds only one of them)."});
    EXPECT_EQ(checkGroup(same, 3),
              std::vector<std::string>{"Another group has the same id -4 (scripts reach only the last of them)."});

    MapDocument m = MapDocument::blank();
    DocObject o;
    o.header.extent = 12;
    m.objects[1] = o;
    m.objects[2] = o;
    o.header.extent = 5;
    o.carrier = 1;
    m.objects[3] = o;
    addGroupRecord(m, "things", gk::groupOfObjects, 1, {12, 5, 6, 12, 0xFFFFFFF9u});
    EXPECT_EQ(checkGroup(m, 0), (std::vector<std::string>{
                                    "Member extent 12: 2 objects share it.", "Member extent 6: no object has it.",
                                    "Member extent 12: 2 objects share it.", "Member extent -7: no object has it."}));
    m.walls[Cell{3, 4}] = gk::Wall{};
    addGroupRecord(m, "walls", gk::groupOfWalls, 2).wallMembers = {{3, 4}, {300, 4}, {-1, 2}};
    EXPECT_EQ(checkGroup(m, 1),
              (std::vector<std::string>{"Member wall 300,4: no wall there.", "Member wall -1,2: no wall there."}));
    addWaypoint(m, 1);
    addGroupRecord(m, "route", gk::groupOfWaypoints, 3, {1, 8, 0x80000000u});
    EXPECT_EQ(checkGroup(m, 2), (std::vector<std::string>{"Member waypoint 8 doesn't exist.",
                                                          "Member waypoint -2147483648 doesn't exist."}));

    addGroupRecord(m, "self", gk::groupOfGroups, 4, {4, 9, 5, static_cast<std::uint32_t>(-2)});
    addGroupRecord(m, "back", gk::groupOfGroups, 5, {4});
    addGroupRecord(m, "empty", gk::groupOfGroups, 6);
    EXPECT_EQ(checkGroup(m, 3),
              (std::vector<std::string>{"Member group id 4 leads back to this group (the walk never ends).",
                                        "Member group id 9: no group has it.",
                                        "Member group id 5 leads back to this group (the walk never ends).",
                                        "Member group id -2: no group has it."}));
    EXPECT_EQ(checkGroup(m, 5),
              std::vector<std::string>{
                  "A group of groups with no members: the game's for-each crashes on it (add a member or delete it)."});
    EXPECT_TRUE(checkGroup(m, 99).empty());
}

} // namespace
