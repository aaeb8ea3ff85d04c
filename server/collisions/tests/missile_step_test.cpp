#include "server/motion/wall_grid.h"
#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/world/fight.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

constexpr std::uint32_t soundDetonate = 84;

qor::things::ThingDb stepThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Dart", "MISSILE", {"EXTENT = CENTER", "COLLIDE = ProjectileCollide 5"});
    b.addTypeOfClass("Spark", "MISSILE", {"EXTENT = CENTER", "COLLIDE = BoomCollide"});
    b.addTypeOfClass("Homer", "MISSILE",
                     {"EXTENT = CENTER", "COLLIDE = BoomCollide", "UPDATE = HomingProjectileUpdate"});
    b.addTypeOfClass("MagicMissile", "MISSILE",
                     {"SUBCLASS = MAGIC", "EXTENT = CENTER", "COLLIDE = BoomCollide", "UPDATE = MagicMissileUpdate"});
    b.addTypeOfClass("Fragment", "MISSILE",
                     {"EXTENT = CENTER", "COLLIDE = DeathBallFragmentCollide", "UPDATE = DeathBallFragmentUpdate"});
    b.addTypeOfClass("Bouncer", "MISSILE", {"EXTENT = CENTER", "COLLIDE = WallReflectCollide 5"});
    b.addTypeOfClass("Fireball", "MISSILE", {"EXTENT = CIRCLE 3", "COLLIDE = SparkExplosionCollide 30"});
    b.addTypeOfClass("Peg", "OBSTACLE", {"EXTENT = CIRCLE 1", "COLLIDE = DamageCollide"});
    b.addTypeOfClass("SmallFist", "OBSTACLE", {"EXTENT = CIRCLE 10", "COLLIDE = DamageCollide"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 100", "EXTENT = CIRCLE 5", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40", "COLLIDE = DoorCollide"});
    b.addTypeOfClass("Gate", "DOOR", {"SUBCLASS = GATE", "EXTENT = BOX 10 40", "COLLIDE = DoorCollide"});
    return b.parsed();
}

// Records what the missile pass reaches outside itself.
class Recorder : public SeamOverrides {
public:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> touched; // object, other
    std::vector<std::uint32_t> sounds;
    std::vector<std::uint32_t> hooked;
    bool hooksHandle = false;
    void collide(Fight&, ServerObject& object, ServerObject* other) override {
        touched.emplace_back(object.id, other ? other->id : 0);
    }
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    bool missileUpdate(Fight&, ServerObject& missile) override {
        hooked.push_back(missile.id);
        return hooksHandle;
    }
};

// One world with the pass run by hand, frame by frame.
struct Flight {
    qor::things::ThingDb things = stepThings();
    Recorder seams;
    Simulation sim{things, testOptions(1, &seams)};
    Flight() { sim.world->seams = &seams; }
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type, float x, float y, std::uint32_t frame = 100) {
        ServerObject* o = w().spawnObject(things, type, frame, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& shoot(std::string_view type, float x, float y, float vx, float vy, std::uint32_t frame = 100) {
        ServerObject& m = make(type, x, y, frame);
        m.vx = vx;
        m.vy = vy;
        return m;
    }
    void pass(std::uint32_t frame) {
        w().updateGrid();
        w().frame = frame;
        Fight ctx = sim.fight(frame);
        w().missilePass(ctx);
    }
    bool touched(const ServerObject& object) const {
        for (const auto& [a, b] : seams.touched)
            if (a == object.id)
                return true;
        return false;
    }
    // A diagonal wall in cell (cx, cy) of the given shape.
    void wall(std::int32_t cx, std::int32_t cy, std::uint8_t shape) {
        w().wallMaterialFlags = {0};
        WallCell& c = *w().makeWallCell(cx, cy).first;
        c.facing = shape;
        c.material = 0;
    }
};

TEST(MissileStep, LongMovesAreTestedInSubStepsOfAtMostSixUnits) {
    struct Case {
        float move, pegX;
        bool hit;
    };
    // A move of 6 is tested at its end only; 12.1 at the ends of three thirds.
    const Case cases[] = {
        {6.0f, 103.0f, false},   {6.0f, 106.0f, true},  {12.1f, 100.0f + 12.1f / 3.0f, true},
        {12.1f, 106.05f, false}, {12.1f, 112.1f, true},
    };
    for (const Case& c : cases) {
        Flight f;
        ServerObject& peg = f.make("Peg", c.pegX, 100);
        ServerObject& m = f.shoot("Dart", 100, 100, c.move, 0);
        f.pass(101);
        EXPECT_EQ(f.touched(peg), c.hit) << c.move << " " << c.pegX;
        EXPECT_FLOAT_EQ(m.x, 100 + c.move); // a peg that takes no damage does not stop it
        EXPECT_FLOAT_EQ(m.prevX, 100);
    }
}

TEST(MissileStep, TheHitHandlerGetsTheStartOfTheSubStepThatMetTheTarget) {
    Flight f;
    ServerObject& ghoul = f.make("Ghoul", 111, 100);
    ServerObject& m = f.shoot("Dart", 100, 100, 12.1f, 0);
    f.pass(101);
    // The second third ends inside the ghoul: the dart deals its 5 and stops.
    EXPECT_EQ(ghoul.health, 95);
    EXPECT_TRUE(m.deleted);
    EXPECT_TRUE(f.touched(ghoul));
}

TEST(MissileStep, MissilesAgeOutUnlessTheirKindRulesTheirLife) {
    struct Case {
        const char* type;
        bool hookHandles;
        std::uint32_t frame;
        bool burst;
    };
    const Case cases[] = {
        {"Spark", false, 140, false},        // age 40 lives
        {"Spark", false, 141, true},         // age 41 bursts with no target
        {"Homer", false, 1000, false},       // homing projectiles have no age limit here
        {"MagicMissile", true, 1000, false}, // its hook rules its life
        {"MagicMissile", false, 141, true},  // without its hook the age rule holds
    };
    for (const Case& c : cases) {
        Flight f;
        f.seams.hooksHandle = c.hookHandles;
        ServerObject& m = f.shoot(c.type, 100, 100, 3, 0);
        f.pass(c.frame);
        const bool burst = !f.seams.sounds.empty() && f.seams.sounds.back() == soundDetonate;
        EXPECT_EQ(burst, c.burst) << c.type << " " << c.frame;
        EXPECT_EQ(m.deleted != 0, c.burst) << c.type;
        // It still moves in the frame it ends.
        EXPECT_FLOAT_EQ(m.x, 103) << c.type;
    }
}

TEST(MissileStep, ADeathBallFragmentHurtsAroundItFromAge11AndGoesAt61) {
    Flight f;
    ServerObject& fragment = f.shoot("Fragment", 500, 500, 0, 0);
    ServerObject& ghoul = f.make("Ghoul", 510, 500);
    f.pass(110);
    EXPECT_EQ(ghoul.health, 100);
    f.pass(111);
    EXPECT_EQ(ghoul.health, 88); // 20 weakened over 25 units: 12 at 10
    f.pass(112);
    EXPECT_EQ(ghoul.health, 76);
    for (std::uint32_t frame = 113; frame <= 160; ++frame)
        f.pass(frame);
    EXPECT_FALSE(fragment.deleted);
    f.pass(161);
    EXPECT_TRUE(fragment.deleted);
    EXPECT_TRUE(f.seams.sounds.empty()); // gone without its hit handler
}

TEST(MissileStep, HeldStillOrDeletedMissilesAreNotStepped) {
    Flight f;
    ServerObject& held = f.shoot("Dart", 100, 100, 5, 0);
    held.flags |= NO_UPDATE;
    ServerObject& gone = f.shoot("Dart", 200, 100, 5, 0);
    ServerObject& destroyed = f.shoot("Dart", 300, 100, 5, 0);
    destroyed.flags |= DESTROYED;
    ServerObject& flying = f.shoot("Dart", 400, 100, 5, 0);
    f.w().updateGrid();
    f.w().deleteObject(gone);
    f.pass(101);
    EXPECT_EQ(held.x, 100);
    EXPECT_EQ(gone.x, 200);
    EXPECT_EQ(destroyed.x, 300);
    EXPECT_EQ(flying.x, 405);
    EXPECT_EQ(flying.resendMask, -1);
}

TEST(MissileStep, HugeOrNonFiniteVelocitiesLeaveTheMapAtOnce) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [vx, vy] : {std::pair{1e30f, 0.0f}, {inf, 0.0f}, {nan, 1.0f}, {-9000.0f, -9000.0f}}) {
        Flight f;
        ServerObject& m = f.shoot("Dart", 100, 100, vx, vy);
        f.pass(101);
        EXPECT_TRUE(m.deleted) << vx;
        EXPECT_EQ(m.x, 100) << vx;
        EXPECT_EQ(m.y, 100) << vx;
    }
    // A long but finite move is walked whole and leaves the grid there.
    Flight f;
    ServerObject& m = f.shoot("Dart", 100, 100, 6000, 0);
    f.pass(101);
    EXPECT_TRUE(m.deleted);
}

TEST(MissileStep, MissilesFlyThroughGatesAndStopAtDoors) {
    for (const char* type : {"Door", "Gate"}) {
        Flight f;
        // The leaf runs from (200, 90) to (200, 122), across the path.
        ServerObject& door = f.make(type, 200, 90);
        door.doorCurrentSwing = 20;
        ServerObject& m = f.shoot("Dart", 195, 100, 10, 0);
        f.pass(101);
        const bool gate = std::string_view(type) == "Gate";
        EXPECT_EQ(f.touched(door), !gate) << type;
        EXPECT_FLOAT_EQ(m.x, 205) << type;
    }
}

TEST(MissileStep, FistsAreNeverTouched) {
    Flight f;
    ServerObject& fist = f.make("SmallFist", 106, 100);
    ServerObject& m = f.shoot("Dart", 100, 100, 6, 0);
    f.pass(101);
    EXPECT_FALSE(f.touched(fist));
    EXPECT_FLOAT_EQ(m.x, 106);
}

TEST(MissileStep, AWallStopsTheMissileWhereItIsAndBouncesIt) {
    Flight f;
    f.wall(10, 4, 0);
    RayHit hit;
    ASSERT_FALSE(f.w().traceRay(5, &hit, 220, 103.5f, 250, 103.5f));
    ServerObject& m = f.shoot("Bouncer", 220, 103.5f, 30, 0);
    f.pass(101);
    EXPECT_FLOAT_EQ(m.x, 220); // it does not move in the frame it hits
    EXPECT_FLOAT_EQ(m.y, 103.5f);
    EXPECT_FLOAT_EQ(m.vx, 0); // mirrored in the wall of normal (-, -)
    EXPECT_FLOAT_EQ(m.vy, -30);
    EXPECT_FALSE(m.deleted);
}

TEST(MissileStep, AnObjectCountsBeforeAWallOnlyWhenStrictlyNearer) {
    RayHit hit;
    {
        Flight f;
        f.wall(10, 4, 0);
        ASSERT_FALSE(f.w().traceRay(5, &hit, 220, 103.5f, 250, 103.5f));
    }
    const float wallDistance = hit.x - 220;
    ASSERT_GT(wallDistance, 5.0f);
    struct Case {
        float ghoulX;
        bool objectWins;
    };
    // The ghoul's centre nearer than the wall's hit point, or farther; the
    // ghoul's circle of 5 holds the end of the second or last sub-step.
    for (const Case& c : {Case{226, true}, Case{hit.x + 2.0f, false}}) {
        Flight f;
        f.wall(10, 4, 0);
        ServerObject& ghoul = f.make("Ghoul", c.ghoulX, 103.5f);
        ServerObject& m = f.shoot("Bouncer", 220, 103.5f, 30, 0);
        f.pass(101);
        EXPECT_EQ(ghoul.health < 100, c.objectWins) << c.ghoulX;
        EXPECT_EQ(f.touched(ghoul), c.objectWins) << c.ghoulX;
        EXPECT_FLOAT_EQ(m.x, 220); // the wall stopped the move either way
    }
}

TEST(MissileStep, AFireballFliesIntoAGroupAndBurstsOnTheFirst) {
    Flight f;
    f.w().flags = world_flag::Solo;
    ServerObject& first = f.make("Ghoul", 530, 500);
    ServerObject& second = f.make("Ghoul", 513, 508);
    ServerObject& third = f.make("Ghoul", 545, 500);
    ServerObject& fireball = f.shoot("Fireball", 500, 500, 13, 0);
    f.pass(101);
    EXPECT_FALSE(fireball.deleted);
    EXPECT_EQ(first.health, 100);
    f.pass(102); // 513 to 526: the first ghoul holds the end of the second half
    EXPECT_TRUE(fireball.deleted);
    EXPECT_EQ(first.health, 85); // half the burst's 30
    // The others take their share of 15 over 10 units from where the
    // fireball was when it struck.
    EXPECT_EQ(second.health, 98); // 15 x (1 - 8 / 10) falls just short of 3
    EXPECT_EQ(third.health, 100);
    EXPECT_EQ(f.seams.sounds, (std::vector<std::uint32_t>{42}));
}

TEST(MissileStep, TheFrameRunsThePassAfterTheObjectUpdates) {
    qor::things::ThingDb things = stepThings();
    Recorder seams;
    Simulation sim{things, testOptions(1, &seams)};
    sim.world->seams = &seams;
    ServerObject& m = *sim.world->spawnObject(things, "Dart", 0, 100, 100);
    m.vx = 4;
    sim.step();
    sim.step();
    EXPECT_GT(m.x, 100);
    EXPECT_EQ(m.frameStartX, m.x);
}

} // namespace
} // namespace qor::server
