#include "server/tests/world_fixture.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using test::makeThings;
using test::testOptions;

class RegistryTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeThings();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type = "Barrel", float x = 100, float y = 100) {
        return *w().createObject(things, type, x, y);
    }
};

TEST_F(RegistryTest, ObjectByIdRules) {
    ServerObject& a = make();
    EXPECT_EQ(w().objectById(0), nullptr);
    EXPECT_EQ(w().objectById(a.id), &a);
    EXPECT_EQ(w().objectById(60000), nullptr);
    a.deleted = 1;
    EXPECT_EQ(w().objectById(a.id), &a); // deleted objects are still found
    a.flags |= object_flag::DESTROYED;
    EXPECT_EQ(w().objectById(a.id), nullptr);
    // A large id lives only in the ordered map.
    auto [big, made] = w().objectSlot(70000);
    EXPECT_TRUE(made);
    EXPECT_EQ(w().objectById(70000), big);
    EXPECT_LT(w().objectIndex.size(), 70001u);
}

// A loose entry is filled apart from the store, then filed under its
// object's id with the index pointing at it; an entry for a taken id hands
// its object to the stored one, which stays where it is.
TEST_F(RegistryTest, LooseEntriesAreFiledUnderTheirObjectsIds) {
    const ServerObject& barrel = make();
    World::ObjectEntry entry = World::looseEntry(barrel);
    EXPECT_EQ(entry.mapped().typeAtom, barrel.typeAtom);
    entry.mapped().id = 500;
    entry.mapped().x = 7;
    ServerObject& filed = w().storeEntry(std::move(entry));
    EXPECT_EQ(w().objectById(500), &filed);
    EXPECT_EQ(&w().objects.at(500), &filed);
    EXPECT_EQ(filed.x, 7);
    EXPECT_EQ(w().objectById(barrel.id), &barrel); // the copy's source stays

    const std::size_t count = w().objects.size();
    World::ObjectEntry again = World::looseEntry();
    again.mapped().id = 500;
    again.mapped().x = 9;
    ServerObject& same = w().storeEntry(std::move(again));
    EXPECT_EQ(&same, &filed);
    EXPECT_EQ(filed.x, 9);
    EXPECT_EQ(filed.typeAtom, nullptr);
    EXPECT_EQ(w().objects.size(), count);
    EXPECT_EQ(w().objectById(500), &filed);

    // An id past the index is found through the store alone.
    World::ObjectEntry big = World::looseEntry();
    big.mapped().id = 70001;
    ServerObject& large = w().storeEntry(std::move(big));
    EXPECT_EQ(w().objectById(70001), &large);
    EXPECT_LT(w().objectIndex.size(), 70002u);
}

// A script id found once is remembered, but never past the object's removal
// or a change of its script id.
TEST_F(RegistryTest, ObjectByScriptIdNeverAnswersStale) {
    ServerObject& a = make();
    ServerObject& b = make();
    a.scriptId = 500;
    b.scriptId = 501;
    EXPECT_EQ(w().objectByScriptId(500), &a);
    EXPECT_EQ(w().objectByScriptId(500), &a);
    a.scriptId = 502;
    b.scriptId = 500;
    EXPECT_EQ(w().objectByScriptId(500), &b);
    EXPECT_EQ(w().objectByScriptId(502), &a);
    b.deleted = 1;
    EXPECT_EQ(w().objectByScriptId(500), nullptr);
    a.flags |= object_flag::DESTROYED;
    EXPECT_EQ(w().objectByScriptId(502), nullptr);
}

TEST_F(RegistryTest, IdsCountUpThenReuseOneRunLate) {
    EXPECT_EQ(w().newObjectId(), 16384u);
    EXPECT_EQ(w().newObjectId(), 16385u);
    w().reservedIds = {16386};
    EXPECT_EQ(w().newObjectId(), 16387u);
    w().nextObjectId = 32767;
    ServerObject& last = make(); // takes 32767
    EXPECT_EQ(last.id, 32767u);
    const std::uint32_t freed = last.id;
    w().deleteObject(last);
    w().removeDeletedObjects(nullptr); // collected now, given back at the next run
    EXPECT_TRUE(w().freeObjectIds.empty());
    EXPECT_EQ(w().newObjectId(),
              32768u); // the queue is empty: the counter goes on
    w().removeDeletedObjects(nullptr);
    ASSERT_EQ(w().freeObjectIds.size(), 1u);
    w().reservedIds = {};
    EXPECT_EQ(w().newObjectId(), freed);
    EXPECT_EQ(w().newObjectId(), 32769u);
    // An id above 32767 is never given back; neither is an id in use.
    ServerObject& high = make();
    EXPECT_GT(high.id, 32767u);
    w().deleteObject(high);
    w().removeDeletedObjects(nullptr);
    w().removeDeletedObjects(nullptr);
    EXPECT_TRUE(w().freeObjectIds.empty());
    ServerObject& used = *w().objectSlot(20000).first;
    w().releaseObjectId(used.id);
    w().releaseObjectId(100);
    EXPECT_TRUE(w().freeObjectIds.empty());
    w().releaseObjectId(20001);
    EXPECT_EQ(w().freeObjectIds.size(), 1u);
}

TEST_F(RegistryTest, IdsHeldByMapObjectsAreNotHandedOut) {
    ServerObject& mapObject = *w().objectSlot(16384).first;
    mapObject.scriptId = 5;
    ServerObject& made = *w().createObject(things, "Barrel", 0, 0);
    EXPECT_EQ(made.id, 16385u);
    EXPECT_EQ(mapObject.scriptId, 5u);
}

TEST_F(RegistryTest, ReservedIdSkippedInTheFreeQueueToo) {
    w().nextObjectId = 40000;
    w().freeObjectIds = {20000, 20001};
    w().reservedIds = {20000};
    EXPECT_EQ(w().newObjectId(), 20001u);
}

TEST_F(RegistryTest, LiveObjectAnswersForExtents) {
    ServerObject& own = make();
    w().setLinkId(own, own.id); // answers for itself
    w().frame = 5;
    w().updateGrid();
    EXPECT_EQ(w().liveObject(own.id), &own);
    // Held in an inventory: the earliest-created free linked object answers.
    own.holderId = 1;
    EXPECT_EQ(w().liveObject(own.id), nullptr);
    w().frame = 6;
    ServerObject& later = make();
    w().frame = 7;
    ServerObject& latest = make();
    w().setLinkId(latest, own.id);
    w().setLinkId(later, own.id);
    // Created this frame and not yet placed: not a candidate.
    EXPECT_EQ(w().liveObject(own.id), nullptr);
    w().updateGrid();
    EXPECT_EQ(w().liveObject(own.id), &later);
    EXPECT_EQ(w().objectByRef(0x8000 | own.id), w().liveObject(own.id));
    EXPECT_EQ(w().objectByPlainRef(0x8000 | own.id), nullptr);
    EXPECT_EQ(w().objectByRef(0), nullptr);
}

TEST_F(RegistryTest, LinkedObjectsOfOneFrameLaterEntryWins) {
    ServerObject& a = make();
    ServerObject& b = make();
    w().frame = 1;
    w().updateGrid();
    w().setLinkId(a, 5);
    w().setLinkId(b, 5);
    EXPECT_EQ(w().liveObject(5), &b);
    EXPECT_EQ(w().objectByRef(0x8005), &b);
}

TEST_F(RegistryTest, ObjectByNameMapParts) {
    ServerObject& a = make();
    ServerObject& b = make();
    ServerObject& c = make();
    a.name = handlerAtom("Castle:Gate");
    b.name = handlerAtom("Tower:Gate");
    c.name = handlerAtom("Lever");
    EXPECT_EQ(w().objectByName("Gate"), &a); // lowest id wins
    EXPECT_EQ(w().objectByName("Tower:Gate"), &b);
    EXPECT_EQ(w().objectByName("Castle:Lever"), nullptr);
    EXPECT_EQ(w().objectByName("Lever"), &c);
    EXPECT_EQ(w().objectByName(""), nullptr);
    a.deleted = 1;
    EXPECT_EQ(w().objectByName("Gate"), &b);
    a.flags |= object_flag::ACTIVE; // deleted but active on the ground still answers
    EXPECT_EQ(w().objectByName("Gate"), &a);
}

// Lookups by name between changes to the store answer as a walk of it in
// id order would: objects taking ids after a lookup (a lower id than the
// one answered too), objects leaving, names changed in place.
TEST_F(RegistryTest, ObjectByNameFollowsTheStoreBetweenLookups) {
    ServerObject& a = make();
    ServerObject& b = make();
    a.name = handlerAtom("Castle:Gate");
    EXPECT_EQ(w().objectByName("Gate"), &a);
    EXPECT_EQ(w().objectByName("Well"), nullptr);
    b.name = handlerAtom("Well"); // named after the lookups, before any other
    EXPECT_EQ(w().objectByName("Well"), &b);

    ServerObject& c = make();
    c.name = handlerAtom("Tower:Gate");
    EXPECT_EQ(w().objectByName("Tower:Gate"), &c);
    ServerObject& low = *w().objectSlot(1).first; // below every id taken
    low.name = handlerAtom("Tower:Gate");
    EXPECT_EQ(w().objectByName("Tower:Gate"), &low);
    EXPECT_EQ(w().objectByName("Gate"), &low);

    w().eraseObject(low.id);
    EXPECT_EQ(w().objectByName("Gate"), &a);
    w().eraseObject(a.id);
    EXPECT_EQ(w().objectByName("Gate"), &c);
    EXPECT_EQ(w().objectByName("Castle:Gate"), nullptr);

    // Renamed in place: the old name no longer answers, the new one does.
    b.name = handlerAtom("Spring");
    EXPECT_EQ(w().objectByName("Well"), nullptr);
    EXPECT_EQ(w().objectByName("Spring"), &b);
    // A lower id renamed to a name a higher one holds, told to the world.
    ServerObject& d = make();
    d.name = handlerAtom("Shrine");
    EXPECT_EQ(w().objectByName("Shrine"), &d);
    b.name = handlerAtom("Shrine");
    w().noteObjectRenamed();
    EXPECT_EQ(w().objectByName("Shrine"), &b);
}

TEST(NameMatches, MapPartsIgnoreCaseLocalPartsDoNot) {
    EXPECT_TRUE(nameMatches("Castle:Gate", "castle:Gate"));
    EXPECT_FALSE(nameMatches("Castle:Gate", "Castle:gate"));
    EXPECT_TRUE(nameMatches("Gate", "Any:Gate"));
    EXPECT_TRUE(nameMatches(std::string_view("Gate\0junk", 9), "Gate"));
    EXPECT_FALSE(nameMatches("Ab:Gate", "Abc:Gate"));
}

TEST_F(RegistryTest, GroupsAndTheirKinds) {
    w().groups = {{1, "Walls", 2, {}, {}}, {2, "Loop", 3, {2}, {}}, {3, "Outer", 3, {1}, {}}, {4, "Walls", 0, {}, {}}};
    EXPECT_FALSE(w().groupKind(w().groups[1]).has_value());
    EXPECT_EQ(w().groupKind(w().groups[2]), std::optional<std::uint8_t>(2));
    EXPECT_EQ(w().groupById(1), &w().groups[0]);
    EXPECT_EQ(w().groupByName("Walls", 2),
              &w().groups[0]); // the newer "Walls" has kind 0
    EXPECT_EQ(w().groupByName("Outer", 2),
              &w().groups[2]); // kind through its first member
}

TEST_F(RegistryTest, PolygonsWithHints) {
    MapPolygon square;
    // No vertex lies on a line from an inner test point to a map corner
    // (a ray through a vertex counts it twice).
    square.points = {{10, 20}, {100, 10}, {90, 100}, {20, 90}};
    square.minX = square.minY = 10;
    square.maxX = square.maxY = 100;
    MapPolygon scripted = square;
    scripted.enterHandler = "OnEnter";
    w().polygons = {square, scripted};
    EXPECT_EQ(w().polygonAt(50, 50, 0xDEADFACE, false), 1u);
    EXPECT_EQ(w().polygonAt(50, 50, 2, false), 2u);
    EXPECT_EQ(w().polygonAt(50, 50, 0, true), 2u);
    EXPECT_EQ(w().polygonAt(150, 50, 0, false), 0u);
    // Every test turns the ray: the answer must not depend on the corner.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(w().polygonAt(30, 70, 0, false), 1u);
    EXPECT_GE(w().polygonRayTurn, 8u);
}

TEST_F(RegistryTest, RefreshReferenceFollowsOwner) {
    ServerObject& owner = make();
    ServerObject& missile = make();
    ServerObject& follower = make();
    missile.ownerId = owner.id;
    follower.referenceId = missile.id;
    w().refreshReference(follower);
    EXPECT_EQ(follower.referenceId, missile.id);
    missile.deleted = 1;
    w().refreshReference(follower);
    EXPECT_EQ(follower.referenceId, owner.id);
    follower.referenceId = 12345; // nothing by that id
    w().refreshReference(follower);
    EXPECT_EQ(follower.referenceId, 0u);
}

TEST_F(RegistryTest, GameNumberWithoutTableIsZero) {
    EXPECT_EQ(w().gameNumber("Anything"), 0.0f);
}

} // namespace
} // namespace qor::server
