#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/devices/elevators.h"
#include "server/devices/movers.h"

#include "testdata/map_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

qor::things::ThingDb liftThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Lift", "ELEVATOR",
                     {"EXTENT = BOX 40 40", "XFER = ElevatorXfer", "UPDATE = ElevatorUpdate", "MATERIAL = METAL"});
    b.addTypeOfClass(
        "LiftShaft", "ELEVATOR_SHAFT",
        {"EXTENT = BOX 40 40", "XFER = ElevatorShaftXfer", "UPDATE = ElevatorShaftUpdate", "MATERIAL = METAL"});
    // A mover is an unseen carrier: nothing collides with it.
    b.addType("Mover", {"XFER = MoverXfer", "UPDATE = MoverUpdate", "FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ogre", "MONSTER", {"EXTENT = CIRCLE 30"});
    b.addTypeOfClass("Rock", "OBSTACLE", {"EXTENT = CIRCLE 5"});
    b.addTypeOfClass("SpikeBlock", "IMMOBILE", {"EXTENT = BOX 20 20", "FLAGS = SHADOW"});
    return b.parsed();
}

// Stands in for the contact rules of elevators: what rides a platform
// stands at its height (the lower platform at the level, the shaft 64
// below it), and a point lies in a platform's square box.
class PlatformSeams : public SeamOverrides {
public:
    bool boxCrossesSegment(const ServerObject& box, float cx, float cy, float px, float py) override {
        return std::abs(px - cx) <= box.shapeWidth / 2 && std::abs(py - cy) <= box.shapeHeight / 2;
    }
    void runContacts(Fight& ctx, std::vector<ContactEvent>&) override {
        World& w = ctx.world;
        for (auto& [id, e] : w.objects) {
            if (!e.hasClass(ELEVATOR))
                continue;
            ServerObject* shaft = w.objectById(e.partnerId);
            for (auto& [rid, r] : w.objects) {
                if (!r.hasFlag(ON_OBJECT))
                    continue;
                if (boxCrossesSegment(e, e.x, e.y, r.x, r.y))
                    r.z = static_cast<float>(e.elevatorLevel);
                else if (shaft && boxCrossesSegment(*shaft, shaft->x, shaft->y, r.x, r.y))
                    r.z = static_cast<float>(e.elevatorLevel - 64);
            }
        }
    }
};

class ElevatorsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = liftThings();
    PlatformSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    std::vector<std::uint32_t> soundsAt(std::uint32_t id) const {
        std::vector<std::uint32_t> out;
        for (const SoundEvent& e : sim.world->soundEvents)
            if (e.objectId == id)
                out.push_back(e.sound);
        return out;
    }
};

TEST_F(ElevatorsTest, AnElevatorLiftsARiderToTheTopAndBack) {
    qor::testdata::MapBuilder b;
    auto& lift = b.addObject("Lift", 10, 500, 500);
    lift.data =
        qor::testdata::MapBuilder::kindData(qor::map::xfer::Elevator{11, 0, 0}, lift.version, ELEVATOR, 0, lift);
    auto& shaft = b.addObject("LiftShaft", 11, 900, 500);
    shaft.data =
        qor::testdata::MapBuilder::kindData(qor::map::xfer::ElevatorShaft{10}, shaft.version, ELEVATOR_SHAFT, 0, shaft);
    sim.loadMap(b.build(), "lift");
    ServerObject& e = *w().objectById(10);
    ServerObject& s = *w().objectById(11);
    ASSERT_EQ(e.partnerId, s.id);
    ASSERT_EQ(s.partnerId, e.id);

    ServerObject& rider = *w().createObject(things, "Hero", 505, 500);
    rider.flags |= ON_OBJECT;
    ServerObject& ogre = *w().createObject(things, "Ogre", 495, 500); // too wide for the shaft
    ogre.flags |= ON_OBJECT;

    // Waits 31 frames at the bottom, then rises 2 a frame.
    int frames = 0;
    while (e.elevatorState != 3 && frames < 100) {
        sim.run(1);
        ++frames;
    }
    ASSERT_EQ(e.elevatorState, 3);
    EXPECT_EQ(soundsAt(e.id), (std::vector<std::uint32_t>{251})); // "ElevWoodUp": metal without a kind
    while (e.elevatorState != 2 && frames < 200) {
        sim.run(1);
        ++frames;
    }
    ASSERT_EQ(e.elevatorLevel, 64);
    EXPECT_EQ(rider.x, 900); // carried over to the shaft
    EXPECT_EQ(rider.z, 0);
    EXPECT_EQ(ogre.x, 495); // left behind at the floor
    EXPECT_EQ(ogre.z, 0);
    EXPECT_FALSE(ogre.hasFlag(ON_OBJECT));
    EXPECT_EQ(soundsAt(s.id), (std::vector<std::uint32_t>{251}));
    EXPECT_FALSE(e.hasFlag(SHORT));

    // And back down.
    while (e.elevatorState != 0 && frames < 400) {
        sim.run(1);
        ++frames;
    }
    EXPECT_EQ(soundsAt(e.id), (std::vector<std::uint32_t>{251, 252}));
    EXPECT_EQ(e.elevatorLevel, 0);
    EXPECT_EQ(rider.x, 500);
    EXPECT_EQ(rider.z, 0);
    EXPECT_TRUE(e.hasFlag(SHORT));
}

TEST_F(ElevatorsTest, AnElevatorWithoutAShaftRisesAndFallsCarryingNobody) {
    ServerObject& e = *w().createObject(things, "Lift", 500, 500);
    ServerObject& rider = *w().createObject(things, "Hero", 500, 500);
    rider.flags |= ON_OBJECT;
    e.elevatorSince = 0;
    std::vector<std::uint8_t> states;
    for (std::uint32_t f = 1; f < 135; ++f) {
        w().frame = f;
        Fight ctx = sim.fight(f);
        elevatorUpdate(ctx, e);
        if (states.empty() || states.back() != e.elevatorState)
            states.push_back(e.elevatorState);
        rider.z = static_cast<float>(e.elevatorLevel);
    }
    EXPECT_EQ(states, (std::vector<std::uint8_t>{0, 3, 2, 1, 0}));
    EXPECT_EQ(rider.x, 500);
}

TEST_F(ElevatorsTest, ElevatorSoundsByMaterial) {
    ServerObject& o = *w().createObject(things, "Rock", 0, 0);
    struct Case {
        std::uint16_t material;
        std::uint32_t subclasses;
        std::uint32_t down;
    };
    for (const Case& c : {Case{0x8, 0, 258}, Case{0x10, 0x20, 254}, Case{0x10, 0x40, 260}, Case{0x10, 0, 252},
                          Case{0x20, 0x2, 256}, Case{0x20, 0, 250}, Case{0x1, 0, 0}}) {
        w().soundEvents.clear();
        o.material = c.material;
        o.subclasses = c.subclasses;
        playElevatorSound(w(), o, false);
        playElevatorSound(w(), o, true);
        if (c.down == 0) {
            EXPECT_TRUE(w().soundEvents.empty());
            continue;
        }
        ASSERT_EQ(w().soundEvents.size(), 2u);
        EXPECT_EQ(w().soundEvents[0].sound, c.down);
        EXPECT_EQ(w().soundEvents[1].sound, c.down - 1);
    }
}

TEST_F(ElevatorsTest, HeightFallingLandingAndBouncing) {
    ServerObject& o = *w().createObject(things, "Rock", 100, 100);
    ServerObject& p = *w().createObject(things, "Hero", 200, 100);
    // A falling player lands with a thud when faster than 10 a frame.
    p.z = 30;
    p.vz = -5;
    std::uint32_t f = 10;
    while (p.z > 0 || p.vz != 0)
        verticalStep(w(), p, f++);
    EXPECT_FALSE(p.hasFlag(FALLING));
    EXPECT_TRUE(w().soundEvents.empty()); // landed at -8: no thud
    p.z = 200;
    p.vz = 0;
    while (p.z > 0 || p.vz != 0)
        verticalStep(w(), p, f++);
    ASSERT_EQ(w().soundEvents.size(), 1u);
    EXPECT_EQ(w().soundEvents[0].sound, 280u);
    // Nothing rises from the floor by itself.
    o.vz = 5;
    verticalStep(w(), o, f);
    EXPECT_EQ(o.z, 0);
    EXPECT_EQ(o.vz, 0);
    // Bouncing with factor 1: only a floor hit faster than 20 a frame bounces.
    struct Case {
        float vz, after;
    };
    for (const Case& c : {Case{-25, 2.5f}, Case{-20, 2}, Case{-19, 0}}) {
        o.flags |= BOUNCY;
        o.bounce = 1;
        o.z = 1;
        o.vz = c.vz;
        verticalStep(w(), o, f);
        EXPECT_EQ(o.z, 0);
        EXPECT_FLOAT_EQ(o.vz, c.after) << c.vz;
    }
}

class MoversTest : public ElevatorsTest {};

TEST_F(MoversTest, AMoverFollowsAWaypointLoopAtItsSpeedAndNeverTurnsBack) {
    qor::testdata::MapBuilder b;
    // A diamond of four waypoints, each linked both ways to its neighbours.
    b.addWaypoint(1, 1000, 500);
    b.addWaypoint(2, 1500, 1000);
    b.addWaypoint(3, 1000, 1500);
    b.addWaypoint(4, 500, 1000);
    for (std::uint32_t i = 1; i <= 4; ++i) {
        b.linkWaypoints(i, i % 4 + 1);
        b.linkWaypoints(i % 4 + 1, i);
    }
    b.addObject("Rock", 20, 990, 480); // off its first waypoint: a mover heads for it
    auto& mover = b.addObject("Mover", 21, 990, 480);
    mover.version = 60; // the newest version of its record
    qor::map::xfer::Mover m;
    m.speed = 16; // quarter units: 4 a frame
    m.waypoint = 1;
    m.carries = 20;
    mover.data = qor::testdata::MapBuilder::kindData(m, mover.version, 0, 0, mover);
    sim.loadMap(b.build(), "loop");
    ASSERT_NE(w().objectById(20), nullptr);
    ASSERT_NE(w().objectById(21), nullptr);
    ServerObject& rock = *w().objectById(20);
    ServerObject& mv = *w().objectById(21);
    rock.flags |= ACTIVE;
    ASSERT_TRUE(mv.moverData);

    std::vector<std::uint32_t> visited;
    float step = 0;
    for (int i = 0; i < 1200; ++i) {
        const float x = mv.x, y = mv.y;
        sim.run(1);
        if (i == 100)
            step = std::hypot(mv.x - x, mv.y - y);
        const std::uint32_t current = mv.moverData->values[2];
        if (visited.empty() || visited.back() != current)
            visited.push_back(current);
    }
    // Its velocity is 4 a frame; the contact step integrates it over five
    // sub-steps with the mover's damping.
    double expected = 0, v = 4;
    for (int i = 0; i < 5; ++i) {
        v += -v * mv.damping * 0.2;
        expected += v * 0.2;
    }
    EXPECT_NEAR(step, expected, 0.01);
    ASSERT_GE(visited.size(), 6u); // more than once round the loop
    for (std::size_t i = 2; i < visited.size(); ++i)
        EXPECT_NE(visited[i], visited[i - 2]) << "turned back at " << i;
    // The load rides along.
    EXPECT_NEAR(rock.x, mv.x, 5);
    EXPECT_NEAR(rock.y, mv.y, 5);
}

TEST_F(MoversTest, AMoverWhosePathEndsOrNamesNothingStops) {
    qor::testdata::MapBuilder b;
    b.addWaypoint(1, 1000, 500);
    b.addWaypoint(2, 1200, 700); // no links: the end of the path
    b.linkWaypoints(1, 2);
    b.addObject("Rock", 20, 990, 480); // off its first waypoint: a mover heads for it
    auto& mover = b.addObject("Mover", 21, 990, 480);
    mover.version = 60; // the newest version of its record
    qor::map::xfer::Mover m;
    m.speed = 40;
    m.waypoint = 1;
    m.carries = 20;
    mover.data = qor::testdata::MapBuilder::kindData(m, mover.version, 0, 0, mover);
    auto& lost = b.addObject("Mover", 22, 1000, 500);
    lost.version = 60;
    m.waypoint = 99; // names no waypoint
    lost.data = qor::testdata::MapBuilder::kindData(m, lost.version, 0, 0, lost);
    sim.loadMap(b.build(), "line");
    ServerObject& rock = *w().objectById(20);
    rock.flags |= ACTIVE;
    for (int i = 0; i < 200; ++i)
        sim.run(1);
    ServerObject& mv = *w().objectById(21);
    EXPECT_EQ(mv.moverData->state, 3);
    EXPECT_EQ(rock.x, 1200);
    EXPECT_EQ(rock.y, 700);
    EXPECT_EQ(mv.updating, 0);
    EXPECT_EQ(w().objectById(22)->moverData->state, 3);
    EXPECT_EQ(w().objectById(22)->updating, 0);
}

// A crusher's block is immobile (it casts a shadow, so it is an object of
// the world, not scenery), and still its mover carries it.
TEST_F(MoversTest, AMoverCarriesAnImmobileBlock) {
    qor::testdata::MapBuilder b;
    b.addWaypoint(1, 1000, 500);
    b.addWaypoint(2, 1200, 700);
    b.linkWaypoints(1, 2);
    b.addObject("SpikeBlock", 20, 990, 480);
    auto& mover = b.addObject("Mover", 21, 990, 480);
    mover.version = 60;
    qor::map::xfer::Mover m;
    m.speed = 40;
    m.waypoint = 1;
    m.carries = 20;
    mover.data = qor::testdata::MapBuilder::kindData(m, mover.version, 0, 0, mover);
    sim.loadMap(b.build(), "crusher");
    // An immobile object answers for its extent under an id of its own.
    ServerObject* found = nullptr;
    for (auto& [id, o] : w().objects)
        if (atomName(o.typeAtom) == "SpikeBlock")
            found = &o;
    ASSERT_NE(found, nullptr);
    ASSERT_NE(w().objectById(21), nullptr);
    ServerObject& block = *found;
    block.flags |= ACTIVE;
    for (int i = 0; i < 200; ++i)
        sim.run(1);
    EXPECT_EQ(w().objectById(21)->moverData->state, 3);
    EXPECT_EQ(block.x, 1200);
    EXPECT_EQ(block.y, 700);
}

TEST_F(MoversTest, CreateMoverStopsAtOnceAndMoveRestartsMovers) {
    ServerObject& rock = *w().createObject(things, "Rock", 300, 300);
    w().setLinkId(rock, 77);
    const std::uint32_t scriptId = createMover(w(), things, rock, 5, 10, 12.9f);
    ServerObject* made = nullptr;
    for (auto& [id, o] : w().objects)
        if (o.moverData)
            made = &o;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(scriptId, made->scriptId);
    EXPECT_EQ(made->moverData->values[0], 12u);
    EXPECT_EQ(made->moverData->more, 0u);
    Fight ctx = sim.fight(11);
    moverUpdate(ctx, *made);
    EXPECT_EQ(made->updating, 0);
    EXPECT_EQ(made->updateAtom, nullptr);

    // Move on the object starts the movers that carry it.
    made->moverData->more = 77;
    startMovers(w(), rock, 3);
    EXPECT_EQ(made->updating, 1);
    EXPECT_EQ(atomName(made->updateAtom), "MoverUpdate");
    EXPECT_EQ(made->moverData->values[1], 3u);
    // Nothing for a monster or a dead object.
    ServerObject& ogre = *w().createObject(things, "Ogre", 0, 0);
    made->moverData->values[1] = 0;
    w().setLinkId(ogre, 77);
    startMovers(w(), ogre, 4);
    EXPECT_EQ(made->moverData->values[1], 0u);
}

} // namespace
} // namespace qor::server
