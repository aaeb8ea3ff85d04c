#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/devices/blasts.h"
#include "server/devices/die_handlers.h"
#include "server/devices/update_dispatch.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

qor::things::ThingDb blastThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("PowderBarrel", "OBSTACLE", {"EXTENT = CIRCLE 10", "UPDATE = BlackPowderBarrelUpdate"});
    b.addTypeOfClass("SmallFlame", "FIRE", {"EXTENT = CIRCLE 3"});
    b.addTypeOfClass("MediumFlame", "FIRE", {"EXTENT = CIRCLE 5"});
    b.addType("ToxicCloud", {"UPDATE = ToxicCloudUpdate"});
    b.addType("SmallToxicCloud", {"UPDATE = SmallToxicCloudUpdate"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 900", "EXTENT = CIRCLE 10", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 150", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Polyp", "MONSTER", {"HEALTH = 10", "DIE = PolypDie"});
    b.addType("Egg", {"DIE = ImpEggDie"});
    b.addType("Spawner", {"DIE = SpawnObjectDie SmallFlame BigBell"});
    b.addType("Maker", {"DIE = CreateObjectDie SmallFlame"});
    b.addType("Boulder", {"DIE = BoulderDie"});
    b.addType("Marker", {"DIE = MarkerDie"});
    b.addType("Plain");
    for (const char* rock : {"BigRock", "MediumRock", "SmallRock"})
        b.addTypeOfClass(rock, "OBSTACLE", {"EXTENT = CIRCLE 3"});
    for (const char* mark : {"ScorchMarkFloorSmallA", "ScorchMarkFloorMediumA", "ScorchMarkFloorLargeB"})
        b.addType(mark);
    return b.parsed();
}

class RaySeams : public SeamOverrides {
public:
    bool clear = true;
    bool traceRay(World&, std::uint32_t, float, float, float, float) override { return clear; }
};

class BlastsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = blastThings();
    RaySeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type, float x = 500, float y = 500, std::uint32_t frame = 100) {
        ServerObject* o = w().spawnObject(things, type, frame, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    Fight at(std::uint32_t frame) {
        w().frame = frame;
        return sim.fight(frame);
    }
    std::vector<ServerObject*> ofType(std::string_view type) {
        std::vector<ServerObject*> out;
        for (auto& [id, o] : w().objects)
            if (atomName(o.typeAtom) == type && !o.deleted)
                out.push_back(&o);
        return out;
    }
};

TEST_F(BlastsTest, ABarrelBlastsWholeWithinThirtyAndNothingBeyondAHundred) {
    ServerObject& barrel = make("PowderBarrel");
    ServerObject& close = make("Ghoul", 520, 500);
    ServerObject& middle = make("Ghoul", 500, 565);
    ServerObject& far = make("Ghoul", 380, 500);
    w().updateGrid();
    Fight first = at(100);
    blackPowderBarrelUpdate(first, barrel);
    ASSERT_GE(barrel.timer, 101u);
    ASSERT_LE(barrel.timer, 105u);
    for (std::uint32_t f = 101; f < barrel.timer; ++f) {
        Fight ctx = at(f);
        blackPowderBarrelUpdate(ctx, barrel);
    }
    EXPECT_EQ(close.health, 900);
    Fight blast = at(barrel.timer);
    blackPowderBarrelUpdate(blast, barrel);
    EXPECT_EQ(close.health, 870);
    EXPECT_LT(middle.health, 900);
    EXPECT_GT(middle.health, 870);
    EXPECT_EQ(far.health, 900);
    // Its flames land 10 to 25 units away.
    const auto flames = ofType("SmallFlame").size() + ofType("MediumFlame").size();
    EXPECT_EQ(flames, 4u);
    for (const char* type : {"SmallFlame", "MediumFlame"})
        for (ServerObject* f : ofType(type)) {
            const float d = std::hypot(f->x - barrel.x, f->y - barrel.y);
            EXPECT_GE(d, 9.99f);
            EXPECT_LE(d, 25.01f);
            EXPECT_GE(f->decayFrame, barrel.timer + 150);
            EXPECT_LE(f->decayFrame, barrel.timer + 600);
        }
    Fight later = at(129);
    blackPowderBarrelUpdate(later, barrel);
    EXPECT_FALSE(barrel.deleted);
    Fight gone = at(130);
    blackPowderBarrelUpdate(gone, barrel);
    EXPECT_TRUE(barrel.deleted);
}

TEST_F(BlastsTest, NoFlameLandsBehindAWall) {
    seams.clear = false;
    ServerObject& barrel = make("PowderBarrel");
    Fight first = at(100);
    blackPowderBarrelUpdate(first, barrel);
    Fight blast = at(barrel.timer);
    blackPowderBarrelUpdate(blast, barrel);
    EXPECT_TRUE(ofType("SmallFlame").empty());
    EXPECT_TRUE(ofType("MediumFlame").empty());
}

TEST_F(BlastsTest, AToxicCloudPoisonsItsOwnersEnemiesAndLivesParamUpdates) {
    ServerObject& owner = make("Hero", 100, 100);
    owner.playerData.make();
    ServerObject& cloud = make("ToxicCloud");
    cloud.ownerId = owner.id;
    cloud.param = 4;
    ServerObject& inside = make("Ghoul", 540, 500);
    ServerObject& outside = make("Ghoul", 580, 500);
    w().updateGrid();
    int updates = 0;
    for (std::uint32_t f = 101; !cloud.deleted && f < 200; ++f) {
        Fight ctx = at(f);
        toxicCloudUpdate(ctx, cloud, true, 75);
        ++updates;
    }
    EXPECT_EQ(updates, 4);
    EXPECT_LE(inside.health, 897);
    EXPECT_GE(inside.health, 890);
    EXPECT_GT(inside.poison, 0);
    EXPECT_EQ(outside.health, 900);
    EXPECT_EQ(outside.poison, 0);

    // A small cloud hurts by 0 and still poisons; one of param 0 goes at once.
    ServerObject& small = make("SmallToxicCloud", 520, 500);
    small.ownerId = owner.id;
    small.param = 0;
    ServerObject& victim = make("Ghoul", 530, 500);
    w().updateGrid();
    Fight ctx = at(300);
    toxicCloudUpdate(ctx, small, false, 35);
    EXPECT_TRUE(small.deleted);
    EXPECT_EQ(victim.health, 900);
    EXPECT_GT(victim.poison, 0);
}

TEST_F(BlastsTest, DieHandlers) {
    qor::things::GameData rules{"ToxicCloudLifetime = 0;\n"};
    w().gameData = &rules;
    ServerObject& polyp = make("Polyp");
    Fight ctx = at(100);
    die(ctx, polyp);
    EXPECT_TRUE(polyp.deleted);
    ASSERT_EQ(ofType("ToxicCloud").size(), 1u);
    ServerObject& cloud = *ofType("ToxicCloud")[0];
    EXPECT_EQ(cloud.param, 0);
    toxicCloudUpdate(ctx, cloud, true, 75);
    EXPECT_TRUE(cloud.deleted); // gone at its first update

    // A lifetime out of the 32-bit range gives the least integer.
    qor::things::GameData huge{"ToxicCloudLifetime = 1e30;\n"};
    w().gameData = &huge;
    die(ctx, make("Polyp"));
    EXPECT_EQ(ofType("ToxicCloud").back()->param, INT_MIN);

    ServerObject& egg = make("Egg");
    die(ctx, egg);
    EXPECT_FALSE(egg.deleted);
    EXPECT_TRUE(egg.hasFlag(NO_COLLIDE));

    const std::size_t flamesBefore = ofType("SmallFlame").size();
    ServerObject& spawner = make("Spawner");
    die(ctx, spawner);
    EXPECT_FALSE(spawner.deleted);
    EXPECT_TRUE(spawner.hasFlag(DEAD));
    ServerObject& maker = make("Maker");
    die(ctx, maker);
    EXPECT_TRUE(maker.deleted);
    EXPECT_EQ(ofType("SmallFlame").size(), flamesBefore + 2);

    ServerObject& plain = make("Plain");
    die(ctx, plain);
    EXPECT_TRUE(plain.deleted);

    ServerObject& player = make("Hero");
    player.playerData.make();
    ServerObject& marker = make("Marker");
    marker.ownerId = player.id;
    player.playerData->markerIds = {7, marker.id, marker.id, 0};
    die(ctx, marker);
    EXPECT_EQ(player.playerData->markerIds, (std::array<std::uint32_t, 4>{7, 0, marker.id, 0}));
    EXPECT_TRUE(marker.deleted);
}

TEST_F(BlastsTest, BouldersLeavePiecesContinuingTheCycle) {
    Fight ctx = at(100);
    std::vector<std::string> pieces;
    std::size_t seen = 0;
    for (int i = 0; i < 2; ++i) {
        ServerObject& boulder = make("Boulder");
        die(ctx, boulder);
        EXPECT_TRUE(boulder.deleted);
        std::vector<std::pair<std::uint32_t, std::string>> made;
        for (auto& [id, o] : w().objects)
            if (o.hasFlag(BOUNCY))
                made.emplace_back(id, std::string(atomName(o.typeAtom)));
        const std::size_t n = made.size() - seen;
        EXPECT_GE(n, 20u);
        EXPECT_LE(n, 30u);
        seen = made.size();
    }
    // Together, in id order, the pieces follow the table round.
    static const char* const table[12] = {"BigRock",   "MediumRock", "SmallRock",  "MediumRock",
                                          "SmallRock", "SmallRock",  "MediumRock", "SmallRock",
                                          "SmallRock", "SmallRock",  "SmallRock",  "SmallRock"};
    std::size_t i = 0;
    for (auto& [id, o] : w().objects)
        if (o.hasFlag(BOUNCY)) {
            EXPECT_EQ(atomName(o.typeAtom), table[i % 12]) << i;
            EXPECT_GE(o.z, 10);
            EXPECT_LE(o.z, 70);
            ++i;
        }
    EXPECT_EQ(w().rockIndex, i % 12);
}

TEST_F(BlastsTest, ScorchMarksFadeSoonerInQuests) {
    std::minstd_rand rng(3);
    spawnScorchMark(w(), things, 3, rng, 100, 10, 10);
    EXPECT_TRUE(w().objects.empty());
    spawnScorchMark(w(), things, 2, rng, 100, 10, 10);
    ASSERT_EQ(ofType("ScorchMarkFloorLargeB").size(), 1u);
    const std::uint32_t decay = ofType("ScorchMarkFloorLargeB")[0]->decayFrame;
    EXPECT_GE(decay, 400u);
    EXPECT_LE(decay, 700u);
    w().flags |= world_flag::Quest;
    spawnScorchMark(w(), things, 0, rng, 100, 10, 10);
    const std::uint32_t quest = ofType("ScorchMarkFloorSmallA")[0]->decayFrame;
    EXPECT_GE(quest, 250u);
    EXPECT_LE(quest, 340u);
}

} // namespace
} // namespace qor::server
