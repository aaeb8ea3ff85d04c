#include "server/tests/world_fixture.h"

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using test::makeThings;
using test::testOptions;
using namespace object_class;

class ServicesTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeThings();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }
    ServerObject& make(std::uint32_t classes, std::uint32_t linkId, std::uint32_t recordLink) {
        ServerObject& o = *w().createObject(things, "Plain", 0, 0);
        o.classes = classes;
        o.linkId = linkId;
        o.recordLink = recordLink;
        return o;
    }
};

TEST_F(ServicesTest, ElevatorsPairWithTheirShafts) {
    ServerObject& shaft = make(ELEVATOR_SHAFT, 7, 0);
    ServerObject& other = make(ELEVATOR_SHAFT, 8, 0);
    ServerObject& lift = make(ELEVATOR, 0, 7);
    w().pairObjects({lift.id});
    EXPECT_EQ(lift.partnerId, shaft.id);
    EXPECT_EQ(shaft.partnerId, lift.id);
    EXPECT_EQ(other.partnerId, 0u);
    // A shaft of the batch finds an earlier elevator by its record link.
    ServerObject& lift2 = make(ELEVATOR, 0, 8);
    w().pairObjects({other.id});
    EXPECT_EQ(other.partnerId, lift2.id);
}

TEST_F(ServicesTest, TransportersTargetEachOther) {
    ServerObject& a = make(TRANSPORTER, 3, 4);
    ServerObject& b = make(TRANSPORTER, 4, 3);
    a.transporterData.make();
    b.transporterData.make();
    w().pairObjects({a.id});
    EXPECT_EQ(a.transporterData->target, b.id);
    EXPECT_EQ(b.transporterData->target, a.id);
}

TEST_F(ServicesTest, ColoursAndStatusBitsReport) {
    ServerObject npc;
    npc.classes = MONSTER;
    npc.subclasses = monster_subclass::NPC;
    npc.knownTo = 0x5;
    npc.monsterData.make();
    npc.setColour(2, 1, 2, 3);
    EXPECT_EQ(npc.monsterData->colours[2], (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(npc.lookDirty, 0x5u);
    EXPECT_EQ(npc.lookChanged, 1);
    ServerObject crate;
    crate.knownTo = 0x2;
    crate.lookDirty = 0x8;
    crate.lookChanged = 1;
    crate.setColour(0, 1, 1, 1);
    EXPECT_EQ(crate.lookDirty, 0x2u);
    EXPECT_EQ(crate.lookChanged, 0);
    crate.resendMask = 0;
    crate.setStatusBits(0x1);
    EXPECT_EQ(crate.resendMask, 0);
    crate.setStatusBits(0x4);
    EXPECT_EQ(crate.resendMask, -1);
    EXPECT_EQ(crate.stateBits, 0x5u);
}

TEST_F(ServicesTest, ManaRules) {
    ServerObject unit;
    unit.playerData.make().maxMana = 50;
    unit.addMana(80);
    EXPECT_EQ(unit.mana(), 50);
    unit.addMana(-200);
    EXPECT_EQ(unit.mana(), 0);
    ServerObject creature;
    creature.classes = MONSTER;
    EXPECT_EQ(creature.mana(), 1000);
    creature.addMana(5);
    EXPECT_EQ(creature.mana(), 1000);
}

TEST_F(ServicesTest, ResetFriendsTellsTheClientFirst) {
    ServerObject& hero = *w().createObject(things, "Hero", 0, 0);
    hero.playerData.make().slot = 4;
    ServerObject& rat = *w().createObject(things, "Rat", 0, 0);
    rat.friendlyTo = 1u << 4;
    w().resetFriends(hero);
    ASSERT_FALSE(w().clientMessages.empty());
    EXPECT_EQ(w().clientMessages[0].bytes, (std::vector<std::uint8_t>{0x36}));
    EXPECT_EQ(w().clientMessages[0].target, hero.id);
    EXPECT_EQ(rat.friendlyTo & (1u << 4), 0u); // a creature without an owner is the player's enemy
}

TEST_F(ServicesTest, DetachedObjectsStayOutOfTheWorld) {
    auto detached = makeDetachedObject(w(), things, "Barrel");
    EXPECT_EQ(detached->id, 0u);
    EXPECT_EQ(detached->shapeKind, 2);
    EXPECT_TRUE(w().objects.empty());
}

TEST_F(ServicesTest, ProfilingCountsPhasesAndTypes) {
    ServerObject& barrel = *w().createObject(things, "Barrel", 10, 10);
    barrel.updating = 1;
    sim.profiling = true;
    sim.step();
    sim.step();
    EXPECT_EQ(sim.profile[0].count, 2u);
    EXPECT_EQ(sim.profile[21].count, 2u);
    EXPECT_EQ(sim.typeProfile[barrel.typeAtom].count, 2u); // on the update list from the first refresh
    sim.profiling = false;
    sim.step();
    EXPECT_EQ(sim.profile[0].count, 2u);
}

} // namespace
} // namespace qor::server
