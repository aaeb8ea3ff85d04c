#include "mapedit/commands/inventory_edits.h"
#include "mapedit/commands/tests/object_fixture.h"
#include "mapedit/edits/apply_edit.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using testing::FakeMaker;
using testing::object;
using testing::opOf;
using testing::put;

std::vector<std::uint64_t> slotsAfter(MapDocument doc, const Edit& edit, std::uint32_t owner) {
    apply(doc, edit);
    std::vector<std::uint64_t> slots;
    for (std::uint32_t id : doc.carriedBy(owner))
        slots.push_back(doc.objects.at(id).order);
    return slots;
}

TEST(AddToInventory, OwnerWithoutDetailsGainsThemFirst) {
    const things::ThingDb db = testing::objectThings();
    FakeMaker maker(db);
    MapDocument doc;
    put(doc, 1, object("Chest", map::xfer::Default{}, false), 4);
    std::uint32_t made = 0;
    const Edit edit = addToInventory(doc, maker, 1, "Sword", &made);
    EXPECT_EQ(edit.label, "Add Sword to Chest's inventory");
    ASSERT_EQ(edit.ops.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<ReplaceObjectsOp>(edit.ops[0]));
    EXPECT_TRUE(std::get<ReplaceObjectsOp>(edit.ops[0]).objects[0].object.header.details);
    const auto& added = std::get<AddObjectsOp>(edit.ops[1]).objects;
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(made, 2u);
    EXPECT_EQ(added[0].id, 2u);
    EXPECT_EQ(added[0].object.carrier, 1u);
    EXPECT_EQ(added[0].object.header.extent, 5u);
    EXPECT_EQ(added[0].object.header.x, 100.0f);

    MapDocument after = doc;
    apply(after, edit);
    EXPECT_EQ(after.carriedBy(1), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(addToInventory(after, maker, 1, "Sword").ops.size(), 1u);
    EXPECT_EQ(addToInventory(doc, maker, 77, "Sword"), Edit{});
}

TEST(AddToInventory, PlacesBeforeTheIndexOrAtTheEnd) {
    const things::ThingDb db = testing::objectThings();
    FakeMaker maker(db);
    MapDocument doc;
    put(doc, 1, object("Chest"), 1);
    put(doc, 2, object("Crate"), 2, 1, 3);
    put(doc, 3, object("Crate"), 3, 1, 7);
    struct Case {
        const char* name;
        std::size_t index;
        bool atIndex;
        std::uint64_t newSlot;
        std::vector<std::uint64_t> slots;
    };
    for (const Case& c : {Case{"at 0", 0, true, 0, {0, 1, 2}}, Case{"no index", 0, false, 8, {3, 7, 8}},
                          Case{"at the count", 2, true, 8, {3, 7, 8}}, Case{"past the end", 9, true, 8, {3, 7, 8}},
                          Case{"at 1", 1, true, 1, {0, 1, 2}}}) {
        SCOPED_TRACE(c.name);
        std::uint32_t made = 0;
        const Edit edit = addToInventory(doc, maker, 1, "Sword", &made, c.index, c.atIndex);
        EXPECT_EQ(std::get<AddObjectsOp>(edit.ops.back()).objects[0].object.order, c.newSlot);
        EXPECT_EQ(slotsAfter(doc, edit, 1), c.slots);
    }
}

TEST(AddToInventory, RefusesAFullInventoryAndExtentsPastTheLast) {
    const things::ThingDb db = testing::objectThings();
    FakeMaker maker(db);
    MapDocument doc;
    put(doc, 1, object("Chest"), 1);
    for (std::uint32_t i = 0; i < 255; ++i)
        put(doc, 2 + i, object("Crate"), 2 + i, 1, i);
    try {
        addToInventory(doc, maker, 1, "Sword");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: an inventory holds at most 255 items");
    }

    MapDocument top;
    put(top, 1, object("Chest"), 0xFFFFFFFFu);
    put(top, 2, object("Crate"), 3, 1);
    try {
        addToInventory(top, maker, 1, "Sword");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: no free extent");
    }
    EXPECT_THROW(cloneItem(top, 2), FormatError);
}

TEST(CloneItem, OpensAPlaceRightAfterTheItem) {
    MapDocument doc;
    put(doc, 1, object("Chest"), 1);
    put(doc, 2, object("Crate"), 2, 1, 0);
    put(doc, 3, object("Sword", map::xfer::Weapon{}), 3, 1, 1);
    put(doc, 4, object("Crate"), 4, 1, 2);
    std::uint32_t made = 0;
    const Edit edit = cloneItem(doc, 3, &made);
    EXPECT_EQ(edit.label, "Clone Sword");
    const auto* moved = opOf<ReplaceObjectsOp>(edit);
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(moved->objects.size(), 1u);
    EXPECT_EQ(moved->objects[0].id, 4u);
    EXPECT_EQ(moved->objects[0].object.order, 3u);
    const auto& copy = opOf<AddObjectsOp>(edit)->objects;
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(made, 5u);
    EXPECT_EQ(copy[0].object.order, 2u);
    EXPECT_EQ(copy[0].object.header.extent, 5u);
    EXPECT_EQ(cloneItem(doc, 1), Edit{});
    EXPECT_EQ(cloneItem(doc, 99), Edit{});
}

TEST(CloneItem, CopiesAChestWithItsLootUnderFreshNumbers) {
    MapDocument doc;
    put(doc, 1, object("Goblin", map::xfer::Monster{}), 1);
    DocObject chest = object("Chest");
    chest.header.scriptId = 40;
    chest.tocId = 6;
    put(doc, 2, chest, 2, 1, 0);
    put(doc, 3, object("Sword", map::xfer::Weapon{}), 3, 2, 5);
    put(doc, 4, object("Chest"), 4, 2, 9);
    put(doc, 5, object("Crate"), 5, 4, 0);
    const Edit edit = cloneItem(doc, 2);
    const auto& copies = opOf<AddObjectsOp>(edit)->objects;
    ASSERT_EQ(copies.size(), 4u);
    // Carriers before what they carry, depth first in inventory order.
    EXPECT_EQ(copies[0].object.typeName, "Chest");
    EXPECT_EQ(copies[1].object.typeName, "Sword");
    EXPECT_EQ(copies[2].object.typeName, "Chest");
    EXPECT_EQ(copies[3].object.typeName, "Crate");
    EXPECT_EQ(copies[0].id, 6u);
    EXPECT_EQ(copies[0].object.carrier, 1u);
    EXPECT_EQ(copies[0].object.order, 1u);
    EXPECT_EQ(copies[0].object.header.scriptId, 0u);
    EXPECT_EQ(copies[0].object.tocId, 0u);
    EXPECT_EQ(copies[1].object.carrier, 6u);
    EXPECT_EQ(copies[1].object.order, 0u);
    EXPECT_EQ(copies[2].object.carrier, 6u);
    EXPECT_EQ(copies[2].object.order, 1u);
    EXPECT_EQ(copies[3].object.carrier, copies[2].id);
    for (std::size_t k = 0; k < copies.size(); ++k)
        EXPECT_EQ(copies[k].object.header.extent, 6u + k);
    MapDocument after = doc;
    EXPECT_NO_THROW(apply(after, edit));
    EXPECT_EQ(after.objects.size(), 9u);
}

TEST(CloneItem, ACarryingCycleEnds) {
    MapDocument doc;
    put(doc, 1, object("Chest"), 1);
    put(doc, 2, object("Chest"), 2, 1);
    put(doc, 3, object("Chest"), 3, 4);
    put(doc, 4, object("Chest"), 4, 3);
    doc.objects[2].carrier = 3; // 2 in 3, 3 in 4, 4 in 3
    const Edit edit = cloneItem(doc, 2);
    EXPECT_EQ(opOf<AddObjectsOp>(edit)->objects.size(), 1u);
    const Edit loop = cloneItem(doc, 3);
    EXPECT_EQ(opOf<AddObjectsOp>(loop)->objects.size(), 3u);
}

TEST(MoveToSlot, MovesAndRenumbers) {
    MapDocument doc;
    put(doc, 1, object("Chest"), 1);
    put(doc, 2, object("Crate"), 2, 1, 0);
    put(doc, 3, object("Sword", map::xfer::Weapon{}), 3, 1, 1);
    put(doc, 4, object("Crate"), 4, 1, 2);
    const Edit last = moveToSlot(doc, 2, 40);
    EXPECT_EQ(last.label, "Move Crate to slot 3");
    MapDocument after = doc;
    apply(after, last);
    EXPECT_EQ(after.carriedBy(1), (std::vector<std::uint32_t>{3, 4, 2}));
    EXPECT_EQ(moveToSlot(doc, 4, 2), Edit{});
    EXPECT_EQ(moveToSlot(doc, 1, 0), Edit{});
    EXPECT_EQ(moveToSlot(doc, 4, 0).label, "Move Crate to slot 1");
}

TEST(SetEquipped, SetsTheBitGivingDetailsFirst) {
    const things::ThingDb db = testing::objectThings();
    FakeMaker maker(db);
    MapDocument doc;
    put(doc, 1, object("Sword", map::xfer::Weapon{}, false), 1);
    DocObject worn = object("Sword", map::xfer::Weapon{});
    worn.header.details->flags = 0x1000100u | 0x4u;
    put(doc, 2, worn, 2);

    const Edit unequip = setEquipped(doc, 1, false, &maker);
    EXPECT_EQ(unequip.label, "Unequip Sword");
    EXPECT_EQ(opOf<ReplaceObjectsOp>(unequip)->objects[0].object.header.details->flags, 0x1000000u);
    EXPECT_EQ(setEquipped(doc, 2, true, nullptr), Edit{});
    const Edit off = setEquipped(doc, 2, false, nullptr);
    EXPECT_EQ(off.label, "Unequip Sword");
    EXPECT_EQ(opOf<ReplaceObjectsOp>(off)->objects[0].object.header.details->flags, 0x1000004u);
    EXPECT_EQ(setEquipped(doc, 9, true, nullptr), Edit{});
}

} // namespace
} // namespace qor::mapedit
