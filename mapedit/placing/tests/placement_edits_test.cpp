#include "mapedit/placing/placement_edits.h"

#include "mapedit/edits/apply_edit.h"
#include "mapedit/placing/tests/placing_fixture.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace qor::mapedit {
namespace {

using testing::documentWith;
using testing::object;

const AddObjectsOp& addsOf(const Edit& e) {
    static const AddObjectsOp none;
    const auto* op = e.ops.empty() ? nullptr : std::get_if<AddObjectsOp>(&e.ops[0]);
    return op ? *op : none;
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FormatError& e) {
        return e.what();
    }
    return "";
}

TEST(PlaceEdit, PlacesNothingForAnEmptyList) {
    const MapDocument doc = documentWith({object("Crate")});
    Selection sel;
    sel.objects = {1};
    sel.waypoints = {4};
    const Edit e = placeEdit(doc, {}, &sel);
    EXPECT_EQ(e.label, "Place 0 objects");
    EXPECT_TRUE(e.ops.empty());
    EXPECT_TRUE(sel.empty());
    EXPECT_EQ(placeEdit(doc, {}, nullptr, "Paste").label, "Paste");
}

TEST(PlaceEdit, GivesFreshIdsExtentsAndOrdersAndSelectsWhatStandsOnTheMap) {
    DocObject placedBefore = object("Crate", 5, 5, 0, 3);
    placedBefore.header.extent = 40;
    DocObject later = object("Crate", 6, 6, 0, 7);
    later.header.extent = 12;
    MapDocument doc = documentWith({placedBefore, later});
    doc.nextObjectId = 10;

    DocObject chest = object("Chest", 200, 300);
    chest.header.detailsFlag = 255;
    chest.header.details.emplace();
    chest.header.scriptId = 99;
    chest.pad = {1, 2};
    chest.sizeHigh = 5;
    chest.tocId = 3;
    Selection sel;
    const Edit e = placeEdit(doc, {chest, object("Potion", 0, 0, 1, 0), object("Potion", 0, 0, 1, 1)}, &sel);
    EXPECT_EQ(e.label, "Place Chest");
    const AddObjectsOp& op = addsOf(e);
    ASSERT_EQ(op.objects.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(op.objects[i].id, 10 + i);
        EXPECT_EQ(op.objects[i].object.header.extent, 41 + i);
        EXPECT_EQ(op.objects[i].object.header.scriptId, 0u);
        EXPECT_TRUE(op.objects[i].object.pad.empty());
        EXPECT_EQ(op.objects[i].object.sizeHigh, 0u);
        EXPECT_EQ(op.objects[i].object.tocId, 0u);
    }
    EXPECT_EQ(op.objects[0].object.order, 8u);
    EXPECT_EQ(op.objects[0].object.carrier, 0u);
    EXPECT_EQ(op.objects[1].object.carrier, 10u);
    EXPECT_EQ(op.objects[2].object.carrier, 10u);
    EXPECT_EQ(op.objects[2].object.order, 1u); // its place in the chest, as given
    EXPECT_EQ(op.objects[0].object.header.x, 200);
    EXPECT_EQ(sel.objects, (std::set<std::uint32_t>{10}));

    const Edit two = placeEdit(doc, {object("Crate"), object("Crate")});
    EXPECT_EQ(two.label, "Place 2 objects");
    EXPECT_EQ(addsOf(two).objects[0].object.order, 8u);
    EXPECT_EQ(addsOf(two).objects[1].object.order, 9u);
    EXPECT_EQ(addsOf(placeEdit(MapDocument{}, {object("Crate")})).objects[0].object.order, 0u);

    // The edit applies: the carried items find their chest.
    MapDocument applied = doc;
    apply(applied, e);
    EXPECT_EQ(applied.carriedBy(10).size(), 2u);
}

TEST(PlaceEdit, RefusesItemsBeforeTheirOwnerAndIdsOrExtentsThatWouldWrap) {
    const MapDocument doc = documentWith({});
    EXPECT_EQ(errorOf([&] {
                  placeEdit(doc, {object("Potion", 0, 0, 2), object("Chest")});
              }),
              "map editor: an item placed before its owner");
    EXPECT_EQ(errorOf([&] {
                  placeEdit(doc, {object("Chest"), object("Potion", 0, 0, 2)});
              }),
              "map editor: an item placed before its owner");

    MapDocument high = documentWith({});
    high.nextObjectId = 0xFFFFFFFEu;
    EXPECT_EQ(addsOf(placeEdit(high, {object("Crate")})).objects[0].id, 0xFFFFFFFEu);
    EXPECT_EQ(errorOf([&] { placeEdit(high, {object("Crate"), object("Crate")}); }), "map editor: no free object id");

    DocObject top = object("Crate");
    top.header.extent = 0xFFFFFFFEu;
    MapDocument extents = documentWith({top});
    EXPECT_EQ(addsOf(placeEdit(extents, {object("Crate")})).objects[0].object.header.extent, 0xFFFFFFFFu);
    EXPECT_EQ(errorOf([&] { placeEdit(extents, {object("Crate"), object("Crate")}); }), "map editor: no free extent");
    extents.objects[1].header.extent = 0xFFFFFFFFu;
    EXPECT_EQ(errorOf([&] { placeEdit(extents, {object("Crate")}); }), "map editor: no free extent");
}

TEST(RewriteObjects, ReplacesTheRecordsOfObjectsThatExist) {
    const MapDocument doc = documentWith({object("Crate"), object("Door")});
    DocObject turned = doc.objects.at(2);
    turned.xfer = map::xfer::Door{8, 0, 8};
    const Edit e = rewriteObjects(doc, {{2, turned}, {7, turned}}, "Turn 1 object");
    EXPECT_EQ(e.label, "Turn 1 object");
    ASSERT_EQ(e.ops.size(), 1u);
    const auto& op = std::get<ReplaceObjectsOp>(e.ops[0]);
    ASSERT_EQ(op.objects.size(), 1u);
    EXPECT_EQ(op.objects[0].id, 2u);
    EXPECT_TRUE(rewriteObjects(doc, {{7, turned}}, "x").ops.empty());
}

TEST(SnapPlacement, SnapsByTheModeAndDoorsToTheGrid) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int mode;
        bool door;
        float x, y, step;
        WorldPoint want;
    } cases[] = {
        {0, true, 30, 40, 0, {23, 46}},           {0, false, 30, 40, 0, {30, 40}},
        {1, false, 30, 40, 0, {23, 46}},          {2, false, 30, 40, 0, {34.5f, 34.5f}},
        {3, false, 30.4f, 40.6f, 0.5f, {30, 41}}, {3, false, 30.4f, 40.6f, nan, {30, 41}},
        {3, false, 31, 44, 10, {30, 40}},         {7, false, 3, 4, 10, {3, 4}},
        {3, true, 30, 40, 10, {23, 46}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snapPlacement(c.mode, c.door, c.x, c.y, c.step), c.want) << c.mode << " " << c.step;
}

TEST(PlacementHash, IsTheSameEverywhereAndBelowOne) {
    EXPECT_EQ(placementHash(1, 0), 12263381.0f / 16777216.0f);
    EXPECT_EQ(placementHash(0, 0), 2640086.0f / 16777216.0f);
    EXPECT_EQ(placementHash(7, 123456789012ull), 9662615.0f / 16777216.0f);
    for (std::uint64_t c = 0; c < 10000; ++c) {
        const float v = placementHash(3, c);
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
}

TEST(Facing, EachKindStoresItsOwnSteps) {
    DocObject door = object("Door");
    door.xfer = map::xfer::Door{};
    ASSERT_TRUE(door.setFacing(-90));
    EXPECT_EQ(std::get<map::xfer::Door>(door.xfer).current, 24u);
    EXPECT_EQ(std::get<map::xfer::Door>(door.xfer).direction, 24u);

    DocObject sentry = object("Sentry");
    sentry.xfer = map::xfer::Sentry{};
    ASSERT_TRUE(sentry.setFacing(100));
    EXPECT_EQ(std::get<map::xfer::Sentry>(sentry.xfer).angle, static_cast<float>(100 * 3.1415927 / 180));
    EXPECT_EQ(std::get<map::xfer::Sentry>(sentry.xfer).current, static_cast<float>(100 * 3.1415927 / 180));

    DocObject goblin = object("Goblin");
    goblin.xfer = map::xfer::Monster{};
    ASSERT_TRUE(goblin.setFacing(22.5));
    EXPECT_EQ(std::get<map::xfer::Monster>(goblin.xfer).direction, (std::array<std::int32_t, 2>{1, 1}));
    std::get<map::xfer::Monster>(goblin.xfer).direction = {3, 3};
    EXPECT_EQ(goblin.facing(), 0.0);
}

TEST(Facing, TurnsByTheKindsSteps) {
    DocObject door = object("Door");
    door.xfer = map::xfer::Door{};
    ASSERT_TRUE(door.rotateBySteps(1));
    EXPECT_EQ(std::get<map::xfer::Door>(door.xfer), (map::xfer::Door{8, 0, 8}));
    ASSERT_TRUE(door.rotateBySteps(-2));
    EXPECT_EQ(std::get<map::xfer::Door>(door.xfer).current, 24u);

    DocObject goblin = object("Goblin");
    map::xfer::Monster east;
    east.direction = {1, 0};
    goblin.xfer = east;
    ASSERT_TRUE(goblin.rotateBySteps(-1));
    EXPECT_EQ(goblin.facing(), 315.0);

    DocObject sentry = object("Sentry");
    sentry.xfer = map::xfer::Sentry{};
    ASSERT_TRUE(sentry.rotateBySteps(3));
    EXPECT_NEAR(*sentry.facing(), 15.0, 1e-4);

    DocObject crate = object("Crate");
    const DocObject before = crate;
    EXPECT_FALSE(crate.rotateBySteps(1));
    EXPECT_EQ(crate, before);
}

} // namespace
} // namespace qor::mapedit
