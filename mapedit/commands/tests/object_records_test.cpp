#include "mapedit/commands/object_records.h"
#include "mapedit/commands/tests/object_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qor::mapedit {
namespace {

using testing::FakeMaker;
using testing::object;
using testing::opOf;
using testing::put;

TEST(ReplaceObjects, KeepsOnlyRecordsThatChangeOfObjectsThatExist) {
    MapDocument doc;
    put(doc, 1, object("Crate"), 1);
    put(doc, 2, object("Crate"), 2);
    EXPECT_EQ(replaceObjects(doc, {{1, doc.objects[1]}, {2, doc.objects[2]}}, "Anything"), Edit{});

    DocObject moved = doc.objects[2];
    moved.header.x = 5;
    const Edit edit = replaceObjects(doc, {{1, doc.objects[1]}, {9, moved}, {2, moved}}, "Move it");
    EXPECT_EQ(edit.label, "Move it");
    ASSERT_EQ(edit.ops.size(), 1u);
    const auto* op = opOf<ReplaceObjectsOp>(edit);
    ASSERT_EQ(op->objects.size(), 1u);
    EXPECT_EQ(op->objects[0].id, 2u);
}

TEST(ChangeType, SkipsObjectsOfTheTypeAndKeepsPlaceNumbersAndDetails) {
    const things::ThingDb db = testing::objectThings();
    FakeMaker maker(db);
    MapDocument doc;
    DocObject chest = object("Chest");
    chest.header.scriptId = 77;
    chest.header.details->scriptName = "Loot";
    chest.header.details->team = 2;
    chest.header.details->flags = 0x40;
    chest.header.details->xStatus = 9;
    chest.header.details->ownedObjects = {4, 5};
    chest.header.details->onPickup = map::ScriptHandler{1, "OnTake", 3};
    chest.pad = {1, 2};
    chest.sizeHigh = 8;
    chest.tocId = 4;
    put(doc, 1, chest, 5);
    put(doc, 2, object("Crate"), 6);
    put(doc, 3, object("Sword"), 7, 1, 4);

    const Edit edit = changeType(doc, maker, {1, 2, 3, 99}, "Crate");
    EXPECT_EQ(edit.label, "Change 2 objects to Crate");
    const auto* op = opOf<ReplaceObjectsOp>(edit);
    ASSERT_NE(op, nullptr);
    ASSERT_EQ(op->objects.size(), 2u);
    const DocObject& c = op->objects[0].object;
    EXPECT_EQ(c.typeName, "Crate");
    EXPECT_EQ(c.header.extent, 5u);
    EXPECT_EQ(c.header.scriptId, 77u);
    EXPECT_EQ(c.pad, chest.pad);
    EXPECT_EQ(c.sizeHigh, 8u);
    EXPECT_EQ(c.tocId, 0u);
    EXPECT_EQ(c.header.details->scriptName, "Loot");
    EXPECT_EQ(c.header.details->team, 2);
    EXPECT_EQ(c.header.details->flags, 0x40u);
    EXPECT_EQ(c.header.details->xStatus, 9u);
    EXPECT_EQ(c.header.details->ownedObjects, (std::vector<std::uint32_t>{4, 5}));
    EXPECT_EQ(c.header.details->onPickup, (map::ScriptHandler{1, "OnTake", 3}));
    // A carried item stays in its inventory place.
    EXPECT_EQ(op->objects[1].id, 3u);
    EXPECT_EQ(op->objects[1].object.carrier, 1u);
    EXPECT_EQ(op->objects[1].object.order, 4u);

    EXPECT_EQ(changeType(doc, maker, {2}, "Crate"), Edit{});
    const Edit one = changeType(doc, maker, {1, 2}, "Crate");
    EXPECT_EQ(one.label, "Change 1 object to Crate");
    EXPECT_EQ(opOf<ReplaceObjectsOp>(one)->objects.size(), 1u);
}

TEST(ChangeType, PickupHandlerSurvivesOnlyWhereTheFreshRecordHasOne) {
    const things::ThingDb db = testing::objectThings();
    FakeMaker maker(db);
    MapDocument doc;
    DocObject chest = object("Chest");
    chest.header.details->onPickup = map::ScriptHandler{1, "OnTake", 0};
    put(doc, 1, chest, 1);
    // This maker's records have header version 64: the handler is kept.
    EXPECT_EQ(opOf<ReplaceObjectsOp>(changeType(doc, maker, {1}, "Crate"))->objects[0].object.header.details->onPickup,
              (map::ScriptHandler{1, "OnTake", 0}));

    struct OldMaker final : NewObjects {
        explicit OldMaker(FakeMaker& m) : inner(m) {}
        DocObject newObject(std::string_view type, float x, float y) override {
            DocObject o = inner.newObject(type, x, y);
            o.header.version = 62;
            o.header.details->onPickup.reset();
            o.header.details->decay.reset();
            return o;
        }
        std::uint32_t defaultFlags(std::string_view type) override { return inner.defaultFlags(type); }
        const things::ThingDb& things() const override { return inner.things(); }
        FakeMaker& inner;
    } old(maker);
    const DocObject made = opOf<ReplaceObjectsOp>(changeType(doc, old, {1}, "Crate"))->objects[0].object;
    EXPECT_FALSE(made.header.details->onPickup);
    EXPECT_FALSE(made.header.details->decay);
}

TEST(ChangeType, KeepsTheFacingRoundedToTheNewKind) {
    const things::ThingDb db = testing::objectThings();
    FakeMaker maker(db);
    MapDocument doc;
    map::xfer::Monster goblin;
    goblin.direction = {0, 1}; // 90 degrees
    put(doc, 1, object("Goblin", goblin), 1);
    const DocObject door = opOf<ReplaceObjectsOp>(changeType(doc, maker, {1}, "Door"))->objects[0].object;
    ASSERT_TRUE(door.isDoor());
    EXPECT_EQ(std::get<map::xfer::Door>(door.xfer).current, 8u);
}

TEST(ChangeType, MakerErrorsPassThrough) {
    const things::ThingDb db = testing::objectThings();
    FakeMaker maker(db);
    MapDocument doc;
    put(doc, 1, object("Crate"), 1);
    EXPECT_THROW(changeType(doc, maker, {1}, "Nothing"), FormatError);
}

TEST(ResetTypeData, TakesTheFreshKindDataAndKeepsTheRest) {
    const things::ThingDb db = testing::objectThings();
    FakeMaker maker(db);
    MapDocument doc;
    put(doc, 1, object("Sword", map::xfer::Weapon{}, true, 64), 1);
    EXPECT_EQ(resetTypeData(doc, maker, {1}), Edit{});

    map::xfer::Weapon worn;
    worn.durability = 3;
    DocObject sword = object("Sword", worn, true, 63);
    sword.header.x = 40;
    put(doc, 2, sword, 2);
    const Edit edit = resetTypeData(doc, maker, {1, 2, 3});
    EXPECT_EQ(edit.label, "Reset type data");
    const auto* op = opOf<ReplaceObjectsOp>(edit);
    ASSERT_EQ(op->objects.size(), 1u);
    EXPECT_EQ(op->objects[0].object.recordVersion, 64u);
    EXPECT_EQ(std::get<map::xfer::Weapon>(op->objects[0].object.xfer).durability, 0u);
    EXPECT_EQ(op->objects[0].object.header.x, 40.0f);
}

TEST(WithHeaderDetails, AddsTheOptionalPartsItsVersionCallsFor) {
    struct Case {
        std::uint16_t version;
        bool handler;
        bool decay;
    };
    for (const Case c : {Case{62, false, false}, Case{63, true, false}, Case{64, true, true}}) {
        DocObject o = object("Crate", map::xfer::Default{}, false);
        o.header.version = c.version;
        const DocObject d = withHeaderDetails(o, 0x77);
        SCOPED_TRACE(c.version);
        ASSERT_TRUE(d.header.details);
        EXPECT_EQ(d.header.detailsFlag, 255);
        EXPECT_EQ(d.header.details->flags, 0x77u);
        EXPECT_EQ(d.header.details->onPickup.has_value(), c.handler);
        EXPECT_EQ(d.header.details->decay.has_value(), c.decay);
    }
    DocObject kept = object("Crate");
    kept.header.details->flags = 5;
    kept.header.detailsFlag = 3;
    const DocObject d = withHeaderDetails(kept, 0x77);
    EXPECT_EQ(d.header.details->flags, 5u);
    EXPECT_EQ(d.header.detailsFlag, 3);
}

TEST(SetHeaderDetails, AddsAndRemovesAndRefusesToStripACarrier) {
    const things::ThingDb db = testing::objectThings();
    FakeMaker maker(db);
    MapDocument doc;
    put(doc, 1, object("Sword", map::xfer::Weapon{}, false), 1);
    put(doc, 2, object("Chest"), 2);
    put(doc, 3, object("Crate"), 3, 2);

    const Edit plain = setHeaderDetails(doc, 1, true, nullptr);
    EXPECT_EQ(plain.label, "Add header details of Sword");
    EXPECT_EQ(opOf<ReplaceObjectsOp>(plain)->objects[0].object.header.details->flags, 0x1000000u);
    EXPECT_EQ(opOf<ReplaceObjectsOp>(setHeaderDetails(doc, 1, true, &maker))->objects[0].object.header.details->flags,
              0x1000100u);
    EXPECT_EQ(setHeaderDetails(doc, 1, false, nullptr), Edit{});
    EXPECT_EQ(setHeaderDetails(doc, 2, true, nullptr), Edit{});
    EXPECT_EQ(setHeaderDetails(doc, 9, true, nullptr), Edit{});

    try {
        setHeaderDetails(doc, 2, false, nullptr);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: it carries items, which need the header's details");
    }
    const Edit off = setHeaderDetails(doc, 3, false, nullptr);
    EXPECT_EQ(off.label, "Remove header details of Crate");
    const DocObject& bare = opOf<ReplaceObjectsOp>(off)->objects[0].object;
    EXPECT_FALSE(bare.header.details);
    EXPECT_EQ(bare.header.detailsFlag, 0);
}

TEST(RequireMaker, RefusesWithoutOne) {
    try {
        requireMaker(nullptr);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "map editor: no object maker in this build");
    }
}

TEST(Facing, EachKindStoresItsOwnSteps) {
    DocObject door = object("Door", map::xfer::Door{});
    EXPECT_TRUE(door.setFacing(-90));
    EXPECT_EQ(std::get<map::xfer::Door>(door.xfer).current, 24u);
    EXPECT_EQ(std::get<map::xfer::Door>(door.xfer).direction, 24u);
    EXPECT_EQ(door.facing(), 270.0);
    EXPECT_EQ(door.facingKind(), 1);

    DocObject sentry = object("Sentry", map::xfer::Sentry{});
    EXPECT_TRUE(sentry.setFacing(100));
    EXPECT_FLOAT_EQ(std::get<map::xfer::Sentry>(sentry.xfer).angle, static_cast<float>(100 * 3.1415927 / 180));
    EXPECT_FLOAT_EQ(std::get<map::xfer::Sentry>(sentry.xfer).current, static_cast<float>(100 * 3.1415927 / 180));
    EXPECT_NEAR(*sentry.facing(), 100.0, 1e-4);

    DocObject goblin = object("Goblin", map::xfer::Monster{});
    EXPECT_TRUE(goblin.setFacing(22.5));
    EXPECT_EQ(std::get<map::xfer::Monster>(goblin.xfer).direction, (std::array<std::int32_t, 2>{1, 1}));
    EXPECT_EQ(goblin.facing(), 45.0);
    std::get<map::xfer::Monster>(goblin.xfer).direction = {0, 0};
    EXPECT_EQ(goblin.facing(), 0.0);

    DocObject crate = object("Crate");
    EXPECT_FALSE(crate.setFacing(90));
    EXPECT_FALSE(crate.facing());
}

TEST(Facing, AnAngleThatIsNotANumberChangesNothing) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        DocObject door = object("Door", map::xfer::Door{8, 0, 8});
        const DocObject before = door;
        EXPECT_FALSE(door.setFacing(bad));
        EXPECT_EQ(door, before);
        DocObject sentry = object("Sentry", map::xfer::Sentry{1, 0, 1});
        EXPECT_FALSE(sentry.setFacing(bad));
        EXPECT_EQ(std::get<map::xfer::Sentry>(sentry.xfer).angle, 1.0f);
    }
}

} // namespace
} // namespace qor::mapedit
