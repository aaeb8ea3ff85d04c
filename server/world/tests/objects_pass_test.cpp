#include "server/tests/world_fixture.h"

#include "server/world/mode_hooks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor::server {
namespace {

using test::makeThings;
using test::RecordingSeams;
using test::testOptions;
using namespace object_flag;

class ObjectsPassTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeThings();
    RecordingSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type, float x = 100, float y = 100) {
        return *w().createObject(things, type, x, y);
    }
};

TEST_F(ObjectsPassTest, NoUpdatePlayerInSoloWithTwoPlayersIsResent) {
    w().flags = world_flag::Solo;
    ServerObject& a = make("Hero");
    ServerObject& b = make("Hero");
    a.playerData.make().slot = 1;
    b.playerData.make().slot = 0;
    a.flags |= NO_UPDATE;
    a.updating = b.updating = 1;
    sim.step(); // the refresh files both
    a.resendMask = 0;
    seams.calls.clear();
    sim.step();
    EXPECT_EQ(a.resendMask, -1);
    EXPECT_EQ(seams.count("updatePlayer"), 1u); // only b
    EXPECT_EQ(sim.playerList, (std::vector<ServerObject*>{&b, &a}));
}

TEST_F(ObjectsPassTest, DecayDeletesAtItsFrameButNotWhenHeld) {
    ServerObject& decaying = make("Barrel");
    ServerObject& held = make("Barrel");
    decaying.decayFrame = 2;
    held.decayFrame = 2;
    held.holderId = 1;
    const std::uint32_t decayingId = decaying.id, heldId = held.id;
    sim.step(); // frame 1
    EXPECT_NE(w().objectById(decayingId), nullptr);
    sim.step(); // frame 2: deleted at the end of it
    EXPECT_EQ(w().objectById(decayingId), nullptr);
    EXPECT_NE(w().objectById(heldId), nullptr);
    EXPECT_EQ(seams.lastRemovalList, (std::vector<std::uint32_t>{decayingId}));
}

TEST_F(ObjectsPassTest, FreeMotionByVelocityAndNaN) {
    ServerObject& still = make("Plain", 100, 100);
    ServerObject& moving = make("Plain", 100, 100);
    ServerObject& nan = make("Plain", 100, 100);
    moving.vx = 5;
    nan.vy = std::nanf("");
    const std::uint32_t nanId = nan.id;
    sim.step();
    EXPECT_EQ(still.x, 100.0f);
    EXPECT_EQ(moving.x, 105.0f);
    EXPECT_EQ(moving.frameStartX, 105.0f);
    EXPECT_EQ(moving.resendMask, -1);
    // NaN does not compare equal to 0: the object is moved, to NaN, which
    // lies in no cell of the grid, so it is deleted (and may be swept away
    // at the end of the frame, so it is looked up again by id).
    const auto it = w().objects.find(nanId);
    EXPECT_TRUE(it == w().objects.end() || it->second.deleted || std::isnan(it->second.frameStartY));
}

// Objects at rest off the update lists are not walked each frame: one that
// a rule gives a time to decay or a velocity from outside the pass is walked
// from the next frame on, and keeps being walked while it drifts or waits.
TEST_F(ObjectsPassTest, ARestingObjectGivenATimeOrAVelocityIsWalkedAgain) {
    ServerObject& fading = make("Plain", 100, 100);
    ServerObject& pushed = make("Plain", 200, 100);
    const std::uint32_t fadingId = fading.id;
    for (int i = 0; i < 3; ++i)
        sim.step();
    ASSERT_TRUE(w().objectGrid.restless.empty()) << "nothing moves or waits";
    fading.decayFrame = w().frame + 3;
    w().objectGrid.noteRestless(fading);
    pushed.vx = 5;
    w().objectGrid.noteRestless(pushed);
    for (int k = 1; k <= 6; ++k) {
        sim.step();
        EXPECT_EQ(pushed.x, 200.0f + 5.0f * static_cast<float>(k)) << k;
        EXPECT_EQ(pushed.frameStartX, pushed.x) << k;
        if (k == 1) {
            EXPECT_NE(w().objectById(fadingId), nullptr);
        }
    }
    EXPECT_EQ(w().objectById(fadingId), nullptr);
}

TEST_F(ObjectsPassTest, SpeedFromSlowSteps) {
    ServerObject& o = make("Barrel");
    o.updating = 1;
    o.baseSpeed = 2;
    o.speedBonus = 3;
    o.slowSteps = 7;
    sim.step();
    EXPECT_EQ(o.slowSteps, 4);
    EXPECT_FLOAT_EQ(o.speed, 1.0f);
    o.enchantments = 1u << enchant::SLOWED;
    sim.step();
    EXPECT_FLOAT_EQ(o.speed, 0.5f);
    EXPECT_GE(seams.count("statusEffects"), 2u);
}

TEST_F(ObjectsPassTest, RequestedFacingIsCommitted) {
    ServerObject& c = make("Ghoul");
    c.updating = 1;
    c.monsterData.make().wantedDirection = 77;
    sim.step();
    EXPECT_EQ(c.facing, 77);
    EXPECT_EQ(c.monsterData->wantedDirection, -1);
}

TEST_F(ObjectsPassTest, DeletionScanSkippedWhenNothingWasDeleted) {
    ServerObject& o = make("Barrel");
    sim.step();
    w().deleteObject(o);
    sim.step();
    EXPECT_TRUE(seams.lastRemovalHadList);
    EXPECT_EQ(seams.lastRemovalList.size(), 1u);
    EXPECT_TRUE(seams.lastRemovalFlag);
    sim.step();
    EXPECT_TRUE(seams.lastRemovalHadList);
    EXPECT_TRUE(seams.lastRemovalList.empty());
    EXPECT_TRUE(seams.lastRemovalFlag);
}

TEST_F(ObjectsPassTest, WatchedDestructionToldOnceAndTeamsLeft) {
    struct Hooks : ModeHooks {
        std::vector<std::uint32_t> destroyed;
        void objectDestroyed(World&, ServerObject& o) override { destroyed.push_back(o.id); }
    } hooks;
    sim.modeHooks = &hooks;
    ServerObject& watched = make("Barrel");
    ServerObject& unwatched = make("Barrel");
    watched.watchBits = watch_bit::Destroyed;
    const std::uint32_t id = watched.id;
    w().deleteObject(watched);
    w().deleteObject(unwatched);
    sim.step();
    EXPECT_FALSE(seams.lastRemovalFlag); // a watched object went: flag 0
    sim.step();
    EXPECT_EQ(hooks.destroyed, (std::vector<std::uint32_t>{id}));
    EXPECT_TRUE(seams.lastRemovalFlag);
    sim.modeHooks = nullptr;
}

TEST_F(ObjectsPassTest, ObjectDeletedByItsOwnUpdateStaysForTheContacts) {
    struct SelfDeleting : RecordingSeams {
        std::uint32_t seenInContacts = 0;
        void runUpdateHandler(Fight& f, ServerObject& o) override { f.world.deleteObject(o); }
        void contactStep(Fight& f, std::vector<ContactEvent>&) override {
            for (auto& [id, o] : f.world.objects)
                seenInContacts += o.deleted;
        }
    } deleting;
    Simulation s(things, testOptions(1, &deleting));
    ServerObject& o = *s.world->createObject(things, "Barrel", 100, 100);
    o.updating = 1;
    o.updateAtom = handlerAtom("ToggleUpdate");
    const std::uint32_t id = o.id;
    s.step();
    EXPECT_EQ(deleting.seenInContacts, 1u);
    EXPECT_EQ(s.world->objectById(id), nullptr);
}

TEST_F(ObjectsPassTest, SubStepsAreUndoneAtTheNextFrame) {
    Simulation s(things, testOptions(2, &seams));
    ServerObject& o = *s.world->createObject(things, "Barrel", 100, 100);
    s.step();
    o.x = 140; // a sub-step moved it
    s.subStepMoved.push_back(o.id);
    s.step();
    s.step();
    EXPECT_EQ(o.x, 100.0f);
    EXPECT_TRUE(s.subStepMoved.empty());
}

} // namespace
} // namespace qor::server
