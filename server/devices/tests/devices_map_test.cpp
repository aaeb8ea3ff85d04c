// Map devices on maps written by the project's writer, run frame by frame
// through the objects pass: steam pipes, clouds and obelisks.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "testdata/map_builder.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

qor::things::ThingDb deviceThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("PipeEast", "OBSTACLE", {"EXTENT = CIRCLE 5", "UPDATE = BlowUpdate", "INIT = DirectionInit 1 0"});
    b.addTypeOfClass("PipeSouth", "OBSTACLE", {"EXTENT = CIRCLE 5", "UPDATE = BlowUpdate", "INIT = DirectionInit 0 1"});
    b.addTypeOfClass("PipeDiagonal", "OBSTACLE",
                     {"EXTENT = CIRCLE 5", "UPDATE = BlowUpdate", "INIT = DirectionInit 1 1"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = CIRCLE 5", "MASS = 1"});
    b.addType("ToxicCloud", {"UPDATE = ToxicCloudUpdate"});
    b.addTypeOfClass("PowderBarrel", "OBSTACLE", {"EXTENT = CIRCLE 10", "UPDATE = BlackPowderBarrelUpdate"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 900", "EXTENT = CIRCLE 10", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Obelisk", "OBSTACLE", {"EXTENT = CIRCLE 20", "UPDATE = ObeliskUpdate", "CREATE = ObeliskCreate"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    return b.parsed();
}

// Notes and takes up the pushes every object carries when the contact step
// runs (after the update handlers of the frame, before anything moves).
class PushSeams : public SeamOverrides {
public:
    std::map<std::uint32_t, std::pair<float, float>> pushes;
    void contactStep(Fight& ctx, std::vector<ContactEvent>&) override {
        pushes.clear();
        for (auto& [id, o] : ctx.world.objects)
            if (o.pushX != 0 || o.pushY != 0) {
                pushes[id] = {o.pushX, o.pushY};
                o.pushX = o.pushY = 0; // taken up, as the contact step does
            }
    }
};

class DevicesMapTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = deviceThings();
    PushSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    qor::testdata::MapBuilder b;
    void enabled(qor::testdata::MapBuilder::Object& o) {
        o.details = qor::map::ObjectDetails{};
        o.details->flags = ENABLED;
    }
};

TEST_F(DevicesMapTest, SteamPipesPushAlongXAndAlongYButNotDiagonally) {
    enabled(b.addObject("PipeEast", 10, 500, 500));
    enabled(b.addObject("PipeSouth", 11, 1500, 500));
    enabled(b.addObject("PipeDiagonal", 12, 2500, 500));
    b.addObject("Crate", 20, 700, 530);   // 8.5 degrees off the east pipe's axis
    b.addObject("Crate", 21, 1530, 700);  // 8.5 degrees off the south pipe's axis: its cone lies elsewhere
    b.addObject("Crate", 22, 2650, 640);  // 43 degrees: a diagonal pipe pushes nothing
    b.addObject("Crate", 23, 1650, 530);  // 11 degrees off the x axis, south of the south pipe: pushed
    b.addObject("Crate", 24, 2650, 520);  // 8 degrees off the diagonal pipe's x axis
    b.addObject("Crate", 25, 300, 500);   // behind the east pipe
    b.addObject("Crate", 26, 1500, 1000); // 500 units on: out of reach
    sim.loadMap(b.build(), "pipes");
    ASSERT_EQ(w().objectById(10)->facing, 0);
    ASSERT_EQ(w().objectById(11)->facing, 64);
    ASSERT_EQ(w().objectById(12)->facing, 32);

    sim.run(1);
    std::vector<std::uint32_t> pushed;
    for (const auto& [id, p] : seams.pushes)
        pushed.push_back(id);
    EXPECT_EQ(pushed, (std::vector<std::uint32_t>{20, 23}));
    const auto& east = seams.pushes[20];
    EXPECT_GT(east.first, 0);
    EXPECT_EQ(east.second, 0);
    const auto& south = seams.pushes[23]; // pushed along the pipe's own facing
    EXPECT_NEAR(south.first, 0, 1e-6f);
    EXPECT_GT(south.second, 0);

    // Switched off by its record, a pipe pushes nothing.
    w().objectById(10)->flags &= ~ENABLED;
    sim.run(1);
    EXPECT_EQ(seams.pushes.count(20), 0u);
    EXPECT_EQ(seams.pushes.count(23), 1u);

    // A blinded pipe perceives nothing.
    w().enchant(*w().objectById(11), 2, 300, 1); // ENCHANT_BLINDED
    sim.run(1);
    EXPECT_EQ(seams.pushes.count(23), 0u);
}

TEST_F(DevicesMapTest, ABarrelsBlastIsWholeWithinThirtyAndNothingBeyondAHundred) {
    b.addObject("PowderBarrel", 10, 500, 500);
    b.addObject("Ghoul", 20, 520, 500); // 20 units: the whole 30
    b.addObject("Ghoul", 21, 500, 430); // 70 units: a share
    b.addObject("Ghoul", 22, 500, 599); // 99 units: a sliver at most
    b.addObject("Ghoul", 23, 620, 500); // 120 units: nothing
    sim.loadMap(b.build(), "barrel");
    int frames = 0;
    while (w().objectById(20)->health == 900 && frames < 10) {
        sim.run(1);
        ++frames;
    }
    EXPECT_GE(frames, 2); // the first update only sets the fuse: 1 to 5 frames
    EXPECT_LE(frames, 6);
    EXPECT_EQ(w().objectById(20)->health, 870);
    EXPECT_EQ(w().objectById(21)->health, 900 - 30 * 30 / 70);
    EXPECT_GE(w().objectById(22)->health, 899);
    EXPECT_EQ(w().objectById(23)->health, 900);
    // Pushed away from the barrel within its reach.
    EXPECT_GT(seams.pushes[20].first, 0);
    EXPECT_LT(seams.pushes[21].second, 0);
    EXPECT_EQ(seams.pushes.count(23), 0u);
    // The barrel itself goes once it is older than 29 frames.
    int more = 0;
    while (w().objectById(10) != nullptr && more < 40) {
        sim.run(1);
        ++more;
    }
    EXPECT_EQ(frames + more, 30); // removed at age 30
}

TEST_F(DevicesMapTest, AnObeliskFeedsAPlayerFrameByFrameAndStopsAtZero) {
    b.addObject("Obelisk", 10, 500, 500);
    sim.loadMap(b.build(), "obelisk");
    ServerObject& ob = *w().objectById(10);
    ASSERT_EQ(ob.param, 50);
    ServerObject& hero = *w().createObject(things, "Hero", 530, 500);
    PlayerData& pd = hero.playerData.make();
    pd.maxMana = 200;
    ++w().playerListRevision;
    w().updateGrid();
    std::vector<std::int32_t> store;
    for (int f = 0; f < 60; ++f) {
        sim.run(1);
        store.push_back(ob.param);
    }
    EXPECT_EQ(store.front(), 49);
    EXPECT_EQ(store[48], 1);
    EXPECT_EQ(store[49], 0);
    EXPECT_EQ(store.back(), 0);
    EXPECT_EQ(pd.mana, 50);
}

TEST_F(DevicesMapTest, AToxicCloudPoisonsAndLivesItsParamUpdates) {
    b.addObject("Ghoul", 20, 530, 500);
    sim.loadMap(b.build(), "cloud");
    ServerObject& ghoul = *w().objectById(20);
    ServerObject& cloud = *w().spawnObject(things, "ToxicCloud", w().frame, 500, 500);
    cloud.param = 12;
    ServerObject& hero = *w().createObject(things, "Hero", 2000, 2000); // its owner, far off
    cloud.ownerId = hero.id;
    const std::uint32_t cloudId = cloud.id;
    w().updateGrid();
    int updates = 0;
    while (w().objectById(cloudId) != nullptr && updates < 100) {
        sim.run(1);
        ++updates;
    }
    EXPECT_EQ(updates, 12);
    EXPECT_LT(ghoul.health, 900);
    EXPECT_GT(ghoul.poison, 0);
}

} // namespace
} // namespace qor::server
