#include "server/rules/seam_overrides.h"
#include "server/world/world.h"

#include "testdata/thing_db_builder.h"

#include "qor/core/random.h"
#include "qor/things/thing_db.h"

#include <limits>
#include <set>

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using namespace object_class;
using namespace object_flag;

qor::things::ThingDb placementThings(bool withWake = true) {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Merchant", "MONSTER", {"SUBCLASS = SHOPKEEPER", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Pixie", "MISSILE", {"EXTENT = CIRCLE 3"});
    b.addTypeOfClass("Harpoon", "MISSILE", {"UPDATE = HarpoonUpdate", "EXTENT = CIRCLE 2"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Statue", "IMMOBILE", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Flag", "FLAG", {"UPDATE = FlagUpdate", "EXTENT = CIRCLE 5"});
    if (withWake)
        b.addTypeOfClass("TeleportWake", "OBSTACLE", {"EXTENT = CIRCLE 5"});
    b.addWall("Stone", 1);
    return b.parsed();
}

class HarpoonSeams : public SeamOverrides {
public:
    std::vector<std::pair<std::uint32_t, bool>> released;
    std::vector<std::uint32_t> queued;
    void releaseHarpoon(World&, ServerObject& holder, bool broken) override {
        released.emplace_back(holder.id, broken);
    }
    void queueContact(World&, ServerObject& o) override { queued.push_back(o.id); }
};

class PlacementTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = placementThings();
    HarpoonSeams seams;
    World w;
    PlacementTest() {
        w.seams = &seams;
        w.flags = 0x100; // a multiplayer game
    }
    ServerObject& make(std::string_view type, float x, float y) {
        ServerObject* o = w.createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& hero(float x, float y) {
        ServerObject& p = make("Hero", x, y);
        p.playerData.make();
        return p;
    }
};

TEST_F(PlacementTest, PlacingSetsEveryPositionAndResendsOnlyAcrossWholeUnits) {
    ServerObject& crate = make("Crate", 100.2f, 100.2f);
    w.updateGrid();
    crate.resendMask = 0;
    crate.collides = 1;
    seams.queued.clear();
    w.placeObject(crate, 10, 100.6f, 100.9f);
    EXPECT_EQ(crate.resendMask, 0);
    EXPECT_EQ(seams.queued, std::vector<std::uint32_t>{crate.id});
    for (float v : {crate.x, crate.newX, crate.frameStartX, crate.prevX})
        EXPECT_FLOAT_EQ(v, 100.6f);
    for (float v : {crate.y, crate.newY, crate.frameStartY, crate.prevY})
        EXPECT_FLOAT_EQ(v, 100.9f);
    w.placeObject(crate, 10, 101.1f, 100.9f);
    EXPECT_EQ(crate.resendMask, -1);
    EXPECT_NEAR(w.objectGrid.boxOf(crate)->minX, 101.1f - 14.142f, 0.001f);
    EXPECT_EQ(w.changeFrame, 0u); // only creatures mark the change

    ServerObject& statue = make("Statue", 50, 50);
    w.placeObject(statue, 10, 300, 300);
    EXPECT_EQ(statue.x, 50);

    // A point that is no point leaves the object where it is.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ServerObject& ghoul = make("Ghoul", 200, 200);
    w.updateGrid();
    for (float v : {nan, inf, -inf}) {
        w.placeObject(ghoul, 11, v, 200);
        EXPECT_FALSE(w.teleportObject(ghoul, 11, 200, v));
    }
    EXPECT_EQ(ghoul.x, 200);
    EXPECT_EQ(ghoul.y, 200);
    EXPECT_FALSE(ghoul.deleted);
}

TEST_F(PlacementTest, ATeleportedUnitBringsItsPixiesInOrder) {
    ServerObject& unit = hero(100, 100);
    ServerObject& first = make("Pixie", 110, 100);
    ServerObject& second = make("Pixie", 90, 100);
    ServerObject& homing = make("Pixie", 100, 110);
    ServerObject& dead = make("Pixie", 100, 90);
    ServerObject& stranger = make("Pixie", 120, 120);
    for (ServerObject* p : {&first, &second, &homing, &dead})
        p->ownerId = unit.id;
    first.ownerSeq = 7;
    second.ownerSeq = 3; // arrives before the first
    homing.homingTargetId = 99;
    dead.flags |= DEAD;
    w.updateGrid();                              // the pixies are in the missile list now
    ServerObject& fresh = make("Pixie", 80, 80); // made this frame: not in the grid yet
    fresh.ownerId = unit.id;
    fresh.ownerSeq = 5;

    ASSERT_TRUE(w.teleportObject(unit, 40, 1000, 1200));
    for (ServerObject* p : {&first, &second, &fresh}) {
        EXPECT_EQ(p->x, 1000);
        EXPECT_EQ(p->prevY, 1200);
    }
    EXPECT_EQ(homing.x, 100);
    EXPECT_EQ(dead.x, 100);
    EXPECT_EQ(stranger.x, 120);
    EXPECT_EQ(w.changeFrame, 41u);
    EXPECT_FLOAT_EQ(unit.playerData->viewX, 1000);
    EXPECT_FLOAT_EQ(unit.playerData->viewY, 1200);
    // The centre list of the cell holds the last one moved first: first
    // (ownerSeq 7), then fresh (5), then second (3).
    std::vector<std::uint32_t> order;
    w.objectGrid.query(GridBox{999, 1199, 1001, 1201}, ObjectGrid::CellList::Centre, [&](ServerObject& o) {
        if (&o != &unit)
            order.push_back(o.id);
        return true;
    });
    EXPECT_EQ(order, (std::vector<std::uint32_t>{first.id, fresh.id, second.id}));
}

TEST_F(PlacementTest, HarpoonsRoutesViewsAndArenaNotes) {
    ServerObject& holder = hero(100, 100);
    ServerObject& victim = hero(200, 100);
    holder.playerData->harpoonTarget = victim.id;
    w.updateGrid();
    w.placeObject(victim, 5, 300, 100);
    EXPECT_TRUE(seams.released.empty()); // no harpoon in flight
    ServerObject& bolt = make("Harpoon", 150, 100);
    w.placeObject(victim, 5, 320, 100);
    EXPECT_EQ(seams.released, (std::vector<std::pair<std::uint32_t, bool>>{{holder.id, true}}));
    (void)bolt;

    // A creature walking a route forgets it.
    ServerObject& ghoul = make("Ghoul", 400, 400);
    ghoul.monsterData.make();
    ghoul.monsterData->localCount = 5;
    ghoul.monsterData->routeLength = 3;
    w.placeObject(ghoul, 6, 420, 400);
    EXPECT_EQ(ghoul.monsterData->localCount, 0u);
    EXPECT_EQ(ghoul.monsterData->routeLength, 0u);

    // An observer keeps its view centre; so does a player whose input is locked.
    victim.playerData->viewX = 1;
    victim.playerData->watchedId = holder.id;
    w.placeObject(victim, 7, 340, 100);
    EXPECT_EQ(victim.playerData->viewX, 1);
    victim.playerData->watchedId = 0;
    victim.playerData->inputLock = 2;
    w.placeObject(victim, 7, 350, 100);
    EXPECT_EQ(victim.playerData->viewX, 1);
    victim.playerData->inputLock = 0;
    w.placeObject(victim, 7, 360, 100);
    EXPECT_EQ(victim.playerData->viewX, 360);

    // In an arena game a placed player is noted and its client told.
    EXPECT_TRUE(w.clientMessages.empty());
    w.flags |= world_flag::Arena;
    w.placeObject(victim, 0x01020304, 370, 100);
    EXPECT_EQ(w.forgetQueue, std::vector<std::uint32_t>{victim.id});
    ASSERT_EQ(w.clientMessages.size(), 1u);
    EXPECT_EQ(w.clientMessages[0].bytes, (std::vector<std::uint8_t>{0xEA, 4, 3, 2, 1}));
    EXPECT_EQ(w.clientMessages[0].reliable, 1);
    EXPECT_EQ(w.clientMessages[0].target, victim.id);
}

TEST_F(PlacementTest, WhoMayBeTeleported) {
    ServerObject& crate = make("Crate", 100, 100);
    ServerObject& player = hero(200, 200);
    ServerObject& merchant = make("Merchant", 300, 300);
    w.updateGrid();
    EXPECT_FALSE(w.teleportObject(crate, 1, 150, 150));
    EXPECT_EQ(crate.x, 100);
    w.flags = world_flag::Solo;
    EXPECT_TRUE(w.teleportObject(crate, 1, 150, 150));
    EXPECT_EQ(crate.x, 150);
    player.enchantments |= 1u << 14; // anchored
    EXPECT_FALSE(w.teleportObject(player, 1, 250, 250));
    player.enchantments = 0;
    player.flags |= NO_UPDATE;
    EXPECT_FALSE(w.teleportObject(player, 1, 250, 250));
    player.flags &= ~NO_UPDATE;
    EXPECT_TRUE(w.teleportObject(player, 1, 250, 250));
    EXPECT_TRUE(w.teleportObject(merchant, 1, 350, 350));
    w.flags = world_flag::Solo | world_flag::Quest;
    EXPECT_FALSE(w.teleportObject(merchant, 1, 360, 360));
    EXPECT_EQ(merchant.x, 350);

    w.placeAtObject(crate, merchant);
    EXPECT_EQ(crate.prevX, 350);
    EXPECT_EQ(crate.frameStartY, 350);
}

TEST_F(PlacementTest, TeleportWakesAndMovers) {
    ServerObject& caster = hero(100, 120);
    w.spawnTeleportWake(things, caster, 50, 700, 800);
    ASSERT_EQ(w.newObjectIds.size(), 2u);
    const ServerObject* wake = w.objectById(w.newObjectIds.back());
    ASSERT_NE(wake, nullptr);
    EXPECT_EQ(atomName(wake->typeAtom), "TeleportWake");
    EXPECT_EQ(wake->x, 100);
    EXPECT_EQ(wake->y, 120);
    EXPECT_EQ(wake->createdFrame, 50u);
    EXPECT_EQ(wake->timer, 80u);
    EXPECT_EQ(wake->ownerId, caster.id);
    EXPECT_TRUE(wake->flags & ACTIVE);
    EXPECT_EQ(wake->destX, 700);
    EXPECT_EQ(wake->destY, 800);
    const auto without = placementThings(false);
    const std::size_t before = w.objects.size();
    w.spawnTeleportWake(without, caster, 50, 700, 800);
    EXPECT_EQ(w.objects.size(), before);

    ServerObject& other = hero(300, 300);
    ServerObject& ghoul = make("Ghoul", 400, 400);
    w.recordMover(&caster, &other, 77);
    EXPECT_EQ(other.playerData->movedBy, (std::array<std::uint32_t, 2>{caster.id, 77}));
    w.recordMover(&ghoul, &other, 78);
    w.recordMover(&other, &other, 79);
    w.recordMover(nullptr, &other, 80);
    w.recordMover(&caster, nullptr, 81);
    EXPECT_EQ(other.playerData->movedBy[1], 77u);
}

// A capture-the-flag map: the enemy flag at (115, 115) west of a wall
// between x = 230 and 276; waypoints 1 and 2 lie in the flag's view, 3 and 4
// behind the wall, 5 is off and 6 lacks the teleport flag.
struct FlagMap {
    qor::things::ThingDb things = placementThings();
    World w;
    ServerObject* flag = nullptr;
    ServerObject* player = nullptr;
    FlagMap() {
        w.flags = world_flag::CaptureTheFlag;
        w.wallMaterialFlags = {1};
        for (std::int32_t y = 0; y < 30; y += 2) { // a zig-zag of crosses: an unbroken wall
            w.makeWallCell(10, y).first->facing = 2;
            w.makeWallCell(11, y + 1).first->facing = 2;
        }
        auto waypoint = [&](float x, float y, std::uint8_t enabled, std::uint8_t roam) {
            Waypoint p;
            p.id = static_cast<std::uint32_t>(w.waypoints.size() + 1);
            p.x = x;
            p.y = y;
            p.enabled = enabled;
            p.roamClasses = roam;
            w.waypoints.push_back(p);
        };
        waypoint(150, 200, 1, 0x80);
        waypoint(60, 300, 1, 0x81);
        waypoint(400, 150, 1, 0x80);
        waypoint(500, 300, 1, 0x80);
        waypoint(420, 200, 0, 0x80);
        waypoint(450, 250, 1, 0x01);
        flag = w.createObject(things, "Flag", 115, 115);
        flag->flagData->homeX = 115;
        flag->flagData->homeY = 115;
        flag->team = 2;
        player = w.createObject(things, "Hero", 600, 600);
        player->team = 1;
    }
};

TEST(RandomTeleport, AvoidsTheEnemyFlagsViewAndDrawsOverTheKeptPoints) {
    FlagMap m;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        std::minstd_rand rng(seed), copy(seed);
        float x = -1, y = -1;
        ASSERT_EQ(m.w.randomTeleportPoint(rng, m.player, x, y), 1) << seed;
        // One draw over the two kept points.
        const int n = qor::uniformInt(copy, 0, 1);
        EXPECT_EQ(x, n == 0 ? 400 : 500) << seed;
        EXPECT_EQ(rng(), copy());
    }
    // Its own team's flag does not count; without an object neither.
    m.flag->team = 1;
    std::minstd_rand rng(9);
    std::set<float> seen;
    for (int i = 0; i < 40; ++i) {
        float x = 0, y = 0;
        ASSERT_EQ(m.w.randomTeleportPoint(rng, m.player, x, y), 1);
        seen.insert(x);
        ASSERT_EQ(m.w.randomTeleportPoint(rng, nullptr, x, y), 1);
        seen.insert(x);
    }
    EXPECT_EQ(seen, (std::set<float>{150, 60, 400, 500}));
}

TEST(RandomTeleport, FailsOnlyWhenNoWaypointIsLeft) {
    FlagMap m;
    float x = -1, y = -1;
    std::minstd_rand rng(3);
    // With one point hidden from the flag, every teleport lands there.
    m.w.waypoints[3].enabled = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(m.w.randomTeleportPoint(rng, m.player, x, y), 1);
        EXPECT_EQ(x, 400);
        EXPECT_EQ(y, 150);
    }
    // All in view: none is left, and the outputs stay as they were.
    m.w.waypoints[2].enabled = 0;
    x = y = -1;
    EXPECT_EQ(m.w.randomTeleportPoint(rng, m.player, x, y), 0);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    // A carried or destroyed flag is no enemy flag.
    m.flag->holderId = m.player->id;
    EXPECT_EQ(m.w.randomTeleportPoint(rng, m.player, x, y), 1);
    EXPECT_TRUE(x == 150 || x == 60);
    m.flag->holderId = 0;
    m.flag->flags |= DESTROYED;
    EXPECT_EQ(m.w.randomTeleportPoint(rng, m.player, x, y), 1);
    // A map whose waypoints are all off offers no random teleport.
    for (Waypoint& p : m.w.waypoints)
        p.enabled = 0;
    EXPECT_EQ(m.w.randomTeleportPoint(rng, nullptr, x, y), 0);
    // The on/off byte is the result.
    m.w.waypoints[0].enabled = 9;
    EXPECT_EQ(m.w.randomTeleportPoint(rng, nullptr, x, y), 9);
}

} // namespace
} // namespace qor::server
