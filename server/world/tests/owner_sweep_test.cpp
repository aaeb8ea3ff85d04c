// The end-of-frame sweep's owned objects and the player list, kept in step
// with the changes themselves rather than walks of the store.
#include "server/rules/seam_overrides.h"
#include "server/tests/map_fixture.h"
#include "server/world/player_record.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

struct OwnerWorld {
    qor::things::ThingDb things = test::makeMapThings();
    World world;
    SeamOverrides seams;
    std::minstd_rand rng{1};
    OwnerWorld() {
        world.readMapSections(qor::testdata::MapBuilder().build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 10,
                              {});
        world.seams = &seams;
    }
    ServerObject& make() { return *world.createObject(things, "Potion", 100, 100); }
    // A frame's sweep with one short-lived object gone, so that the sweep
    // has something to settle.
    void sweepWithAFade() {
        world.deleteObject(make());
        world.sweepDeletedObjects(rng, nullptr, false);
    }
};

TEST(OwnerSweep, WhatARemovedOwnerOwnedPassesOnHoweverLateItWasGiven) {
    OwnerWorld s;
    World& w = s.world;
    ServerObject& elder = s.make();
    ServerObject& owner = s.make();
    ServerObject& early = s.make();
    const std::uint32_t elderId = elder.id, ownerId = owner.id, earlyId = early.id;
    owner.ownerId = elderId;
    early.ownerId = ownerId;
    // The sweep has looked through the store: what it saw then is kept.
    s.sweepWithAFade();
    // Given after the look, taken away after the look, and both.
    ServerObject& late = s.make();
    const std::uint32_t lateId = late.id;
    late.ownerId = ownerId;
    ServerObject& stranger = s.make();
    const std::uint32_t strangerId = stranger.id;
    early.ownerId = strangerId;
    s.sweepWithAFade();
    w.deleteObject(*w.objectById(ownerId));
    w.sweepDeletedObjects(s.rng, nullptr, false);
    ASSERT_NE(w.objectById(lateId), nullptr);
    EXPECT_EQ(w.objectById(lateId)->ownerId, elderId) << "given after the sweep looked";
    EXPECT_EQ(w.objectById(earlyId)->ownerId, strangerId) << "given away before its owner went";
}

TEST(OwnerSweep, AnObjectsFormerOwnerGoingTakesNothingFromIt) {
    OwnerWorld s;
    World& w = s.world;
    ServerObject& first = s.make();
    ServerObject& second = s.make();
    ServerObject& owned = s.make();
    const std::uint32_t firstId = first.id, secondId = second.id, ownedId = owned.id;
    owned.ownerId = firstId;
    s.sweepWithAFade();
    owned.ownerId = secondId;
    w.deleteObject(*w.objectById(firstId));
    w.sweepDeletedObjects(s.rng, nullptr, false);
    EXPECT_EQ(w.objectById(ownedId)->ownerId, secondId);
    // Its present owner going hands it on (to none).
    s.sweepWithAFade();
    w.deleteObject(*w.objectById(secondId));
    w.sweepDeletedObjects(s.rng, nullptr, false);
    EXPECT_EQ(w.objectById(ownedId)->ownerId, 0u);
}

TEST(OwnerSweep, ObjectsComingAndGoingLeaveThePlayerListAlone) {
    OwnerWorld s;
    World& w = s.world;
    ServerObject& hero = *w.createObject(s.things, "Hero", 50, 50);
    resetPlayerRecord(w, hero, 0, 0, 1);
    const auto before = w.playerObjects();
    ASSERT_EQ(before->size(), 1u);
    // A missile's worth of objects made and swept: the same list, not a
    // list made again (one made while this one is held would be new).
    s.sweepWithAFade();
    s.make();
    EXPECT_EQ(w.playerObjects().get(), before.get());
    // A player record made, or an object with one leaving, changes it.
    ServerObject& second = *w.createObject(s.things, "Hero", 60, 60);
    resetPlayerRecord(w, second, 0, 0, 1);
    EXPECT_EQ(w.playerObjects()->size(), 2u);
    w.deleteObject(hero);
    w.sweepDeletedObjects(s.rng, nullptr, false);
    ASSERT_EQ(w.playerObjects()->size(), 1u);
    EXPECT_EQ(w.playerObjects()->front(), &second);
}

} // namespace
} // namespace qor::server
