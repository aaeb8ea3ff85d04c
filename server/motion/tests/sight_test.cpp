#include "server/motion/sight.h"
#include "server/combat/walls.h"
#include "server/rules/seam_overrides.h"
#include "server/tests/chase_world.h"
#include "server/world/tests/grid_checks.h"
#include "server/world/world.h"

#include "testdata/thing_db_builder.h"

#include "qor/things/thing_db.h"

#include <functional>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using namespace object_class;
using namespace object_flag;

qor::things::ThingDb sightThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Bomber", "MONSTER", {"SUBCLASS = BOMBER", "EXTENT = CIRCLE 8"});
    b.addTypeOfClass("Pixie", "MONSTER", {"EXTENT = CIRCLE 3"});
    b.addTypeOfClass("Dodariz", "MONSTER", {"EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Pillar", "IMMOBILE", {"EXTENT = CIRCLE 10", "FLAGS = SHADOW"});
    b.addTypeOfClass("Post", "IMMOBILE", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Block", "IMMOBILE", {"EXTENT = BOX 20 20", "FLAGS = SHADOW"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40", "FLAGS = SHADOW"});
    b.addTypeOfClass("SwingDoor", "DOOR", {"EXTENT = BOX 10 40", "COLLIDE = DoorCollide"});
    b.addTypeOfClass("Spawner", "MONSTERGENERATOR", {"EXTENT = CIRCLE 10"});
    b.addWall("Stone", 1);
    return b.parsed();
}

class TreadLightly : public SeamOverrides {
public:
    std::uint32_t sneaking = 0;
    bool abilityActive(World&, const ServerObject& unit, std::uint32_t ability) override {
        return ability == 4 && unit.id == sneaking;
    }
};

class SightTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = sightThings();
    TreadLightly seams;
    World w;
    SightTest() { w.seams = &seams; }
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
    void invisible(ServerObject& o) { o.enchantments |= 1u << enchant::INVISIBLE; }
};

TEST(SegmentsCross, EndsOnTheLinesAndParallelCases) {
    struct Case {
        Segment a, b;
        bool cross;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 10, 10, 0}, true},  {{0, 0, 10, 10}, {20, 0, 30, 10}, false}, // boxes apart
        {{0, 0, 10, 10}, {5, 5, 10, 0}, false}, // b starts on a's line (c1 = 0)
        {{0, 0, 10, 10}, {10, 0, 5, 5}, true},  // b ends on a's line
        {{5, 5, 10, 0}, {0, 0, 10, 10}, true},  // a starts on b's line (c2 = 0)
        {{0, 0, 10, 0}, {10, 0, 20, 0}, true},  // two horizontals whose boxes touch
        {{0, 0, 10, 0}, {11, 0, 20, 0}, false},  {{0, 0, 0, 10}, {0, 5, 0, 20}, false}, // collinear verticals: den = 0
        {{0, 0, 10, 10}, {0, 1, 10, 11}, false},                                        // parallel
        {{0, 0, 10, 2}, {4, -5, 6, 5}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segmentsCross(c.a, c.b), c.cross) << c.b.x1 << "," << c.b.y1 << " " << c.b.x2 << "," << c.b.y2;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(segmentsCross({0, 0, 10, 10}, {nan, 10, 10, 0}));
    EXPECT_FALSE(segmentsCross({nan, nan, nan, nan}, {0, 10, 10, 0}));

    float qx = 0, qy = 0;
    EXPECT_TRUE(projectOntoSegment({0, 0, 10, 0}, 4, 7, qx, qy));
    EXPECT_FLOAT_EQ(qx, 4);
    EXPECT_FLOAT_EQ(qy, 0);
    EXPECT_FALSE(projectOntoSegment({0, 0, 10, 0}, 14, 7, qx, qy));
    EXPECT_FLOAT_EQ(qx, 14);
    EXPECT_FALSE(projectOntoSegment({3, 3, 3, 3}, 1, 1, qx, qy));
    EXPECT_EQ(circleOffset32(20), (qor::DirectionStep{0, 32}));
    EXPECT_EQ(circleOffset32(28), (qor::DirectionStep{-32, 0}));
}

TEST_F(SightTest, DetectionOfBlindViewersAndInvisibleTargets) {
    ServerObject& ghoul = make("Ghoul", 100, 100);
    ServerObject& player = hero(200, 100);
    ServerObject& dodariz = make("Dodariz", 100, 120);
    ServerObject& pixie = make("Pixie", 100, 140);
    pixie.ownerId = player.id;
    EXPECT_TRUE(w.canDetect(ghoul, player, 0));
    ghoul.enchantments |= 1u << 2; // blinded
    EXPECT_FALSE(w.canDetect(ghoul, player, 0));
    EXPECT_FALSE(w.canDetect(ghoul, player, detect_flag::IgnoreInvisible));
    ghoul.enchantments = 0;

    invisible(player);
    EXPECT_FALSE(w.canDetect(ghoul, player, 0));
    EXPECT_TRUE(w.canDetect(ghoul, player, detect_flag::IgnoreInvisible));
    player.vx = 6;
    EXPECT_FALSE(w.canDetect(ghoul, player, 0));
    player.vx = -6.5f; // running
    EXPECT_TRUE(w.canDetect(ghoul, player, 0));
    player.vx = 0;
    player.vy = 7;
    EXPECT_TRUE(w.canDetect(ghoul, player, 0));
    player.vy = 0;

    // Infravision outside quest games; in a quest only the two kinds that see
    // through invisibility.
    ghoul.enchantments |= 1u << enchant::INFRAVISION;
    w.flags = 0x2100;
    EXPECT_TRUE(w.canDetect(ghoul, player, 0));
    w.flags = 0x1800;
    EXPECT_FALSE(w.canDetect(ghoul, player, 0));
    EXPECT_TRUE(w.canDetect(dodariz, player, 0));
    w.flags = 0x2100;
    EXPECT_FALSE(w.canDetect(dodariz, player, 0));

    // A pixie sees through its owner's infravision.
    ServerObject& other = hero(300, 100);
    invisible(other);
    EXPECT_FALSE(w.canDetect(pixie, other, 0));
    player.enchantments |= 1u << enchant::INFRAVISION;
    EXPECT_TRUE(w.canDetect(pixie, other, 0));

    // A bomber does not sense a target treading lightly, even in plain view.
    ServerObject& bomber = make("Bomber", 100, 160);
    seams.sneaking = other.id;
    EXPECT_FALSE(w.canDetect(bomber, other, detect_flag::IgnoreInvisible));
    EXPECT_TRUE(w.canDetect(bomber, player, detect_flag::IgnoreInvisible));
    w.updateGrid();
    EXPECT_FALSE(w.canPerceive(bomber, other, detect_flag::IgnoreInvisible));
    EXPECT_TRUE(w.canPerceive(bomber, player, detect_flag::IgnoreInvisible));
}

TEST_F(SightTest, ShadowsDoorsGatesAndWallsBlockTheLine) {
    // A line along (3, 4) with a shadow-casting circle of radius 10 whose
    // centre lies 10 units off it: a tangent blocks; half a unit further it
    // does not.
    ServerObject& from = make("Ghoul", 1100, 100);
    ServerObject& to = make("Ghoul", 1400, 500);
    ServerObject& pillar = make("Pillar", 1258, 294);
    w.updateGrid();
    EXPECT_FALSE(w.canSee(from, to));
    pillar.x = 1258.5f;
    w.updateGrid();
    EXPECT_TRUE(w.canSee(from, to));
    EXPECT_TRUE(w.seams->motion->canSee(w, from, to));

    ServerObject& viewer = make("Ghoul", 100, 300);
    ServerObject& target = make("Ghoul", 400, 300);
    make("Post", 200, 300); // no shadow: never blocks
    w.updateGrid();
    EXPECT_TRUE(w.canSee(viewer, target));

    ServerObject& block = make("Block", 330, 300);
    w.updateGrid();
    EXPECT_FALSE(w.canSee(viewer, target));
    block.y = 330; // the box's corners reach 14.1 units out: clear of the line
    w.updateGrid();
    EXPECT_TRUE(w.canSee(viewer, target));

    // A door swung to step 4 (offset (0, -32)) stands across the line from
    // its hinge below it; swung along the line it does not.
    ServerObject& door = make("Door", 300, 310);
    door.doorCurrentSwing = 4;
    w.updateGrid();
    EXPECT_FALSE(w.canSee(viewer, target));
    door.doorCurrentSwing = 12;
    EXPECT_TRUE(w.canSee(viewer, target));
    door.doorCurrentSwing = 4;
    door.subclasses = 0x4; // a gate never blocks
    EXPECT_TRUE(w.canSee(viewer, target));

    // Sight to a gate aims half an offset along its swing: (300 + 0, 310 - 16).
    ServerObject& wallViewer = make("Ghoul", 300, 200);
    w.updateGrid();
    EXPECT_TRUE(w.canSee(wallViewer, door));
    WallCell& c = *w.makeWallCell(13, 12).first; // (299..322, 276..299): x = 300 meets it at y = 298
    c.facing = 0;
    w.wallMaterialFlags = {1};
    EXPECT_TRUE(w.canSee(wallViewer, door)); // the aim point (300, 294) stops short of the wall
    door.subclasses = 0;
    EXPECT_FALSE(w.canSee(wallViewer, door));

    // Inside a running grid query only walls count.
    block.y = 300;
    w.updateGrid();
    EXPECT_FALSE(w.canSee(viewer, target));
    w.objectGrid.queryDepth = 1;
    EXPECT_TRUE(w.canSee(viewer, target));
    w.objectGrid.queryDepth = 0;
}

// The search for shadow casters passes the other objects by the grid's
// marks: an entry freed by a caster and given to an object that casts none
// blocks nothing, and given to a caster again blocks.
TEST_F(SightTest, AGridEntryGivenAnewCastsItsNewObjectsShadow) {
    ServerObject& viewer = make("Ghoul", 100, 300);
    ServerObject& target = make("Ghoul", 400, 300);
    ServerObject& pillar = make("Pillar", 250, 300);
    w.updateGrid();
    EXPECT_FALSE(w.canSee(viewer, target));
    const std::uint32_t entry = pillar.gridEntry;
    w.deleteObject(pillar);
    w.removeDeletedObjects(nullptr);
    w.removeDeletedObjects(nullptr); // the entry is freed a sweep later
    ServerObject& post = make("Post", 250, 300);
    w.updateGrid();
    EXPECT_EQ(post.gridEntry, entry);
    EXPECT_TRUE(w.canSee(viewer, target));
    w.deleteObject(post);
    w.removeDeletedObjects(nullptr);
    w.removeDeletedObjects(nullptr);
    ServerObject& again = make("Pillar", 250, 300);
    w.updateGrid();
    EXPECT_EQ(again.gridEntry, entry);
    EXPECT_FALSE(w.canSee(viewer, target));
    EXPECT_TRUE(shadowCountsHold(w.objectGrid));
}

// The search for shadow casters walks only the grid cells that hold one: a
// caster carried across cells, over the line and off it, blocks exactly
// where it stands, and the cells' counts follow its links.
TEST_F(SightTest, AShadowCasterBlocksFromEachCellItMovesInto) {
    ServerObject& viewer = make("Ghoul", 100, 300);
    ServerObject& target = make("Ghoul", 1000, 300);
    ServerObject& pillar = make("Pillar", 150, 600);
    w.updateGrid();
    for (float x = 150; x < 1000; x += 37) {
        for (const float y : {600.0f, 305.0f, 292.0f, 200.0f}) {
            pillar.x = x;
            pillar.y = y;
            w.moveObject(pillar, nullptr, x, y);
            const bool onLine = y > 291 && y < 311;
            EXPECT_EQ(w.canSee(viewer, target), !onLine) << x << ", " << y;
            ASSERT_TRUE(shadowCountsHold(w.objectGrid)) << x << ", " << y;
        }
    }
    w.deleteObject(pillar);
    w.removeDeletedObjects(nullptr);
    w.removeDeletedObjects(nullptr);
    EXPECT_TRUE(shadowCountsHold(w.objectGrid));
    EXPECT_TRUE(w.canSee(viewer, target));
}

// The wall rays of sight are remembered between asks; each way the engine
// changes what a ray meets must make the next ask walk again. Each case puts
// one wall cell across its own line, asks twice (the second answer is the
// remembered one), changes the cell through the engine and asks again.
TEST_F(SightTest, RememberedWallRaysFollowEveryWallWriter) {
    std::minstd_rand rng(7);
    Walls walls{w, things, rng};
    // Doors far from every line: only their wall cells count. Shut at swing
    // 0, they stand along the main diagonal.
    ServerObject& door = make("Door", 2000, 2000);
    ServerObject& swinging = make("SwingDoor", 2100, 2000);
    swinging.doorAngle = 6; // swing 0; two angle steps short of swing 1
    swinging.collides = 1;  // it takes contacts
    using Change = std::function<void(std::int32_t cy, ServerObject & from, ServerObject & to)>;
    struct Case {
        const char* name;
        bool record;                          // a record in the cell at first
        std::function<void(WallCell&)> setUp; // its fields
        Change change;
    };
    const Case cases[] = {
        {"a wall breaks", true, [](WallCell& c) { c.breakable = 1; },
         [&](std::int32_t cy, ServerObject&, ServerObject&) { ASSERT_TRUE(walls.breakWall(11, cy)); }},
        {"a secret wall opens", true,
         [&](WallCell& c) {
             c.secret = 1;
             c.state = secret_state::Opening;
         },
         [&](std::int32_t, ServerObject& from, ServerObject& to) {
             // It blocks until open beyond step 11; each step is a change.
             for (int step = 1; step <= secret_state::blockingStep; ++step) {
                 w.updateSecretWalls();
                 EXPECT_FALSE(w.canSee(from, to)) << step;
             }
             w.updateSecretWalls();
         }},
        {"a magic wall ends", true, nullptr,
         [&](std::int32_t cy, ServerObject&, ServerObject&) {
             MagicWall m;
             m.cellX = 11;
             m.cellY = cy;
             w.magicWalls.push_back(m);
             w.removeMagicWalls([](const MagicWall&) { return true; });
         }},
        {"a record is made", false, nullptr,
         [&](std::int32_t cy, ServerObject&, ServerObject&) { w.makeWallCell(11, cy); }},
        {"its door swings open", true, [&](WallCell& c) { c.doorId = swinging.id; },
         [&](std::int32_t, ServerObject&, ServerObject&) {
             swinging.doorSpin = 5;
             swinging.doorSpinPending = 1;
             w.queueContact(swinging); // if not queued already
             std::minstd_rand stream(3);
             w.contactStep(stream, w.frame, nullptr);
             ASSERT_NE(swinging.doorCurrentSwing, swinging.doorDirection);
         }},
        // A cell made for its door alone goes with it (a map wall a door
        // stood in stays a wall).
        {"its door leaves", true,
         [&](WallCell& c) {
             c.doorId = door.id;
             c.doorOnly = 1;
         },
         [&](std::int32_t, ServerObject&, ServerObject&) {
             w.deleteObject(door);
             w.removeDeletedObjects(nullptr);
         }},
    };
    w.sightRayCheck = true;
    std::int32_t cy = 13;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Cell (11, cy) with facing 0 (the cross diagonal): the line at
        // y = 23 cy + 6 meets it at x = 270.
        const float y = static_cast<float>(cy) * wallCellSize + 6;
        ServerObject& from = make("Ghoul", 100, y);
        ServerObject& to = make("Ghoul", 400, y);
        w.updateGrid();
        if (k.record) {
            WallCell& c = *w.makeWallCell(11, cy).first;
            if (k.setUp)
                k.setUp(c);
            if (c.secret)
                w.secretWallCells.push_back(std::uint64_t{11} | (static_cast<std::uint64_t>(cy) << 32));
        }
        EXPECT_EQ(w.canSee(from, to), !k.record);
        const std::uint32_t checked = w.sightRayChecked;
        EXPECT_EQ(w.canSee(from, to), !k.record);
        EXPECT_EQ(w.sightRayChecked, checked + 1) << "the second ask is remembered";
        k.change(cy, from, to);
        EXPECT_EQ(w.canSee(from, to), k.record);
        cy += 4;
    }
    EXPECT_EQ(w.sightRayStale, 0u);
}

// The chasing world pushes doors open, fires and ends missiles and moves
// hundreds of creatures: every remembered wall ray of its sight tests still
// equals a fresh walk.
TEST(SightRays, RememberedAnswersOfTheChasingWorldEqualFreshWalks) {
    SeamOverrides seams;
    test::ChaseWorld world(&seams);
    World& w = *world.sim->world;
    w.sightRayCheck = true;
    const std::uint32_t changesBefore = w.wallChanges;
    for (int f = 0; f < 400; ++f) {
        world.steer();
        world.sim->step();
    }
    EXPECT_GT(w.sightRayChecked, 1000u);
    EXPECT_GT(w.wallChanges, changesBefore);
    EXPECT_EQ(w.sightRayStale, 0u);
}

TEST_F(SightTest, SidesGoThroughOwnerChains) {
    ServerObject& summoner = hero(100, 100);
    ServerObject& mate = hero(200, 100);
    ServerObject& imp = make("Ghoul", 150, 150);
    ServerObject& stranger = make("Ghoul", 150, 250);
    imp.ownerId = summoner.id;
    EXPECT_FALSE(w.sameSide(imp, mate));
    summoner.team = 2;
    mate.team = 2;
    EXPECT_TRUE(w.sameSide(imp, mate));
    EXPECT_TRUE(w.sameSide(mate, imp));
    EXPECT_TRUE(w.sameSide(imp, summoner));
    EXPECT_FALSE(w.sameSide(imp, stranger));
    EXPECT_TRUE(w.sameSide(stranger, stranger));
    // A loop of owners ends after 16 links.
    stranger.ownerId = imp.id;
    imp.ownerId = stranger.id;
    EXPECT_FALSE(w.sameSide(imp, mate));
}

TEST_F(SightTest, NearestFoeTakesTheFirstOfEqualDistancesAndNeverNests) {
    ServerObject& self = make("Ghoul", 500, 500);
    ServerObject& left = make("Ghoul", 400, 500);  // cell (4, 5)
    ServerObject& above = make("Ghoul", 500, 400); // cell (5, 4): an earlier row
    ServerObject& friendMate = make("Ghoul", 450, 500);
    friendMate.team = self.team = 3;
    ServerObject& far = make("Ghoul", 500, 700);
    w.updateGrid();
    EXPECT_EQ(w.nearestFoe(self, 150), &above);
    above.flags |= DEAD;
    EXPECT_EQ(w.nearestFoe(self, 150), &left);
    left.enchantments |= 1u << enchant::INVISIBLE;
    EXPECT_EQ(w.nearestFoe(self, 150), nullptr);
    EXPECT_EQ(w.nearestFoe(self, 250), &far);
    EXPECT_EQ(w.nearestFoe(self, 200), nullptr); // strictly inside the range
    bool inner = true;
    w.objectGrid.query(GridBox{0, 0, 1, 1}, ObjectGrid::CellList::Box, [&](ServerObject&) { return true; });
    w.objectGrid.queryDepth = 1;
    inner = w.nearestFoe(self, 250) == nullptr;
    w.objectGrid.queryDepth = 0;
    EXPECT_TRUE(inner);
    // A player whose input is locked, or a creature held in an inventory, is no foe.
    ServerObject& player = hero(520, 500);
    w.updateGrid();
    EXPECT_EQ(w.nearestFoe(self, 250), &player);
    player.playerData->inputLock = 1;
    EXPECT_EQ(w.nearestFoe(self, 250), &far);
    far.holderId = 1;
    EXPECT_EQ(w.nearestFoe(self, 250), nullptr);
}

TEST_F(SightTest, SpellTargetsByCursorModeAndLineOfSight) {
    ServerObject& caster = hero(100, 100);
    ServerObject& near = make("Ghoul", 140, 100);
    ServerObject& farther = make("Ghoul", 100, 180);
    ServerObject& spawner = make("Spawner", 300, 100);
    w.updateGrid();
    EXPECT_EQ(w.spellTarget(nullptr, &caster, 0, 0, nullptr, 100), &near);
    // Mode 0 never picks the caster; another mode may.
    EXPECT_EQ(w.spellTarget(nullptr, &caster, 0, 2, nullptr, 100), &caster);
    // Without a caster and a point there is no centre; enemies-only without a
    // caster finds nobody.
    EXPECT_EQ(w.spellTarget(nullptr, nullptr, 0, 0, nullptr, 100), nullptr);
    const RayPoint at{300, 110};
    EXPECT_EQ(w.spellTarget(&at, nullptr, target_flag::EnemiesOnly, 0, nullptr, 100), nullptr);
    EXPECT_EQ(w.spellTarget(&at, nullptr, 0, 0, nullptr, 100), &spawner);
    // The chooser's cursor target wins at once in mode 1 and in mode 0.
    caster.playerData->cursorTarget = farther.id;
    EXPECT_EQ(w.spellTarget(nullptr, &caster, target_flag::EnemiesOnly, 1, &caster, 100), &farther);
    EXPECT_EQ(w.spellTarget(nullptr, &caster, target_flag::EnemiesOnly, 0, &caster, 100), &farther);
    EXPECT_EQ(w.spellTarget(nullptr, &caster, 0, 0, &caster, 100), &near); // only for enemies-only casts
    // A creature marked as no target is passed over.
    near.subclasses |= 0x4000;
    EXPECT_EQ(w.spellTarget(nullptr, &caster, 0, 0, nullptr, 100), &farther);
    // A wall between the caster and the point moves the centre to the caster;
    // a wall between the caster and a candidate hides it.
    w.wallMaterialFlags = {1};
    WallCell& c = *w.makeWallCell(8, 4).first; // (184..207, 92..115)
    c.facing = 0;
    EXPECT_EQ(w.spellTarget(&at, &caster, 0, 0, nullptr, 100), &farther);
    // A summoned creature casts from its owner's eyes as well as its own.
    ServerObject& imp = make("Ghoul", 260, 100);
    imp.ownerId = caster.id;
    w.updateGrid();
    near.subclasses = 0;
    EXPECT_EQ(w.spellTarget(nullptr, &imp, 0, 0, nullptr, 100), nullptr); // spawner is behind the wall for the owner
}

} // namespace
} // namespace qor::server
