#include "mapedit/commands/object_extents.h"
#include "mapedit/commands/tests/object_fixture.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using testing::object;
using testing::opOf;
using testing::put;

map::Group objectGroup(std::vector<std::uint32_t> members, std::uint8_t kind = 0) {
    map::Group g;
    g.name = "G";
    g.kind = kind;
    g.members = std::move(members);
    return g;
}

TEST(SetExtent, RewritesLinksAndGroupMembersInOneEdit) {
    MapDocument doc;
    put(doc, 1, object("Teleporter", map::xfer::Transporter{9}), 5);
    put(doc, 2, object("Teleporter", map::xfer::Transporter{5}), 7);
    map::xfer::Mover mover;
    mover.waypoint = 5;
    mover.target = 5;
    put(doc, 3, object("Mover", mover), 8);
    doc.groupData.groups = {objectGroup({5, 7, 5}), objectGroup({5}, 1)};
    doc.groupIds = {11, 12};

    const Edit edit = setExtent(doc, 1, 9);
    EXPECT_EQ(edit.label, "Set extent of Teleporter to 9");
    ASSERT_EQ(edit.ops.size(), 2u);
    const auto& replaced = std::get<ReplaceObjectsOp>(edit.ops[0]).objects;
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[0].object.header.extent, 9u);
    EXPECT_EQ(std::get<map::xfer::Transporter>(replaced[0].object.xfer).target, 9u); // it named 9: untouched
    EXPECT_EQ(std::get<map::xfer::Transporter>(replaced[1].object.xfer).target, 9u);
    const auto& groups = std::get<GroupsOp>(edit.ops[1]);
    EXPECT_EQ(groups.groups[0].members, (std::vector<std::uint32_t>{9, 7, 9}));
    EXPECT_EQ(groups.groups[1].members, (std::vector<std::uint32_t>{5})); // waypoints stay
    EXPECT_EQ(groups.ids, (std::vector<std::uint32_t>{11, 12}));
    EXPECT_FALSE(groups.base);
}

TEST(SetExtent, SharedNumbersZeroAndNumbersInUse) {
    MapDocument doc;
    put(doc, 1, object("Crate"), 5);
    put(doc, 2, object("Crate"), 5);
    put(doc, 3, object("Teleporter", map::xfer::Transporter{5}), 6);
    const Edit edit = setExtent(doc, 1, 9);
    ASSERT_EQ(edit.ops.size(), 1u);
    EXPECT_EQ(std::get<ReplaceObjectsOp>(edit.ops[0]).objects.size(), 1u);

    EXPECT_EQ(setExtent(doc, 3, 6), Edit{});
    EXPECT_EQ(setExtent(doc, 99, 6), Edit{});
    try {
        setExtent(doc, 3, 0);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: extent 0 means \"none\"; pick another");
    }
    try {
        setExtent(doc, 3, 5);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: extent 5 is in use");
    }
    EXPECT_EQ(objectsWithExtent(doc, 5), (std::vector<std::uint32_t>{1, 2}));
}

TEST(ReorderExtents, NumbersInInventoryOrder) {
    MapDocument doc;
    put(doc, 1, object("Chest"), 30, 0, 1);
    put(doc, 2, object("Crate"), 20, 0, 0);
    put(doc, 3, object("Sword"), 10, 1, 1);
    put(doc, 4, object("Crate"), 40, 1, 0);
    put(doc, 5, object("Teleporter", map::xfer::Transporter{30}), 50, 0, 2);
    const Edit edit = reorderExtents(doc, 0);
    EXPECT_EQ(edit.label, "Reorder extents from 1");
    std::map<std::uint32_t, std::uint32_t> extents;
    for (const auto& e : std::get<ReplaceObjectsOp>(edit.ops[0]).objects)
        extents[e.id] = e.object.header.extent;
    EXPECT_EQ(extents, (std::map<std::uint32_t, std::uint32_t>{{1, 2}, {2, 1}, {3, 4}, {4, 3}, {5, 5}}));
    const auto& objects = std::get<ReplaceObjectsOp>(edit.ops[0]).objects;
    EXPECT_EQ(std::get<map::xfer::Transporter>(objects.back().object.xfer).target, 2u);

    MapDocument ordered;
    put(ordered, 1, object("Chest"), 1, 0, 0);
    put(ordered, 2, object("Crate"), 2, 1, 0);
    const Edit none = reorderExtents(ordered, 1);
    EXPECT_EQ(none.label, "Reorder extents from 1");
    EXPECT_TRUE(none.ops.empty());
}

TEST(ReorderExtents, UnreachedObjectsFollowAndNumbersDontWrap) {
    MapDocument doc;
    put(doc, 1, object("Crate"), 1, 0, 0);
    put(doc, 2, object("Crate"), 2, 0, 1);
    put(doc, 3, object("Crate"), 1, 99, 0); // carrier missing
    const Edit edit = reorderExtents(doc, 2);
    std::map<std::uint32_t, std::uint32_t> extents{{1, 1}, {2, 2}, {3, 1}};
    for (const auto& e : std::get<ReplaceObjectsOp>(edit.ops[0]).objects)
        extents[e.id] = e.object.header.extent;
    EXPECT_EQ(extents, (std::map<std::uint32_t, std::uint32_t>{{1, 2}, {2, 3}, {3, 4}}));

    try {
        reorderExtents(doc, 0xFFFFFFFEu);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: extents from 4294967294 run past 4294967295");
    }
    EXPECT_NO_THROW(reorderExtents(doc, 0xFFFFFFFDu));
}

TEST(ReorderExtents, ACarryingCycleEnds) {
    MapDocument doc;
    put(doc, 1, object("Chest"), 7, 0, 0);
    put(doc, 2, object("Chest"), 8, 3);
    put(doc, 3, object("Chest"), 9, 2);
    const Edit edit = reorderExtents(doc, 1);
    EXPECT_EQ(std::get<ReplaceObjectsOp>(edit.ops[0]).objects.size(), 3u);
}

TEST(RenumberExtents, LinksNamingUnknownNumbersStay) {
    MapDocument doc;
    put(doc, 1, object("Lamp", map::xfer::InvisibleLight{}), 1);
    std::get<map::xfer::InvisibleLight>(doc.objects[1].xfer).target = 44;
    const Edit edit = renumberExtents(doc, {}, {{3, 4}}, "Label");
    EXPECT_EQ(edit.label, "Label");
    EXPECT_TRUE(edit.ops.empty());
}

} // namespace
} // namespace qor::mapedit
