#include "server/tests/world_fixture.h"

#include "server/combat/walls.h"
#include "server/motion/wall_joins.h"
#include "server/spells/lasting_spells.h"
#include "server/spells/magic_walls.h"
#include "server/spells/spell_cast.h"
#include "server/world/player_data.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;

constexpr std::uint8_t Stone = 0, Magic = 1, Invisible = 2, InvisibleBlocking = 3;

qor::things::ThingDb wallThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addWall("Stone", 1, 0);
    b.addWall("MagicWallSystemUseOnly", 1, 50).randomVariations = 3;
    b.addWall("InvisibleWallSet", 1, 0);
    b.addWall("InvisibleBlockingWallSet", 1, 0);
    b.addSpell(spellWall, 30);
    return b.parsed();
}

class MagicWallsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = wallThings();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }

    MagicWallsTest() { w().takeWallKinds(things.walls); }

    Fight fight() {
        Fight f = sim.fight(w().frame);
        f.things = &things;
        return f;
    }
    ServerObject& player(float x, float y) {
        ServerObject* p = w().spawnObject(things, "Hero", 0, x, y);
        EXPECT_NE(p, nullptr);
        p->playerData.make();
        return *p;
    }
    WallCell& wall(std::int32_t x, std::int32_t y, std::uint8_t facing, std::uint8_t material = Stone,
                   std::uint8_t variation = 0) {
        WallCell& c = *w().makeWallCell(x, y).first;
        c.material = material;
        c.facing = facing;
        c.variation = variation;
        return c;
    }
    bool castWall(ServerObject& caster, float x, float y, int level) {
        Fight f = fight();
        return Spells::cast(f, spellWall, caster, nullptr, level, nullptr, x, y, nullptr);
    }
    void lastingPass() {
        Fight f = fight();
        Spells::runLasting(f);
    }
    std::set<std::pair<std::int32_t, std::int32_t>> magicCells() {
        std::set<std::pair<std::int32_t, std::int32_t>> cells;
        for (const auto& [cell, record] : w().wallRecords)
            if (record.material == Magic)
                cells.insert(cell);
        return cells;
    }
    DurationSpell dummyRecord(std::uint32_t id) {
        DurationSpell r;
        r.id = id;
        return r;
    }
};

using Cells = std::set<std::pair<std::int32_t, std::int32_t>>;

// Cast along +x from (100, 230) at (500, 230): the step is (1, 0), the centre
// cell (22, 10), and the arms zigzag up and down the column.
const Cells levelThreeRow{{22, 10}, {21, 11}, {22, 12}, {21, 13}, {22, 14}, {21, 15},
                          {21, 9},  {22, 8},  {21, 7},  {22, 6},  {21, 5}};

TEST(WallJoins, AddingAPieceGivesTheShapeOfBothArms) {
    struct Case {
        std::uint8_t standing, added, joined;
    };
    const Case cases[] = {
        {0, 1, 2},                // two straights cross
        {0, 0, 0},                // the same piece changes nothing
        {1, 7, 4},                // NW-SE with the NW-NE corner: T (NW NE SE)
        {0, 10, 3},               // SW-NE with NW-SW: T (NW NE SW)
        {7, 9, 2},                // opposite corners: all four arms
        {7, 8, 4},                // NW NE + NE SE
        {8, 10, 2},               // NE SE + NW SW
        {3, 0, 3},                // a T already holding the straight keeps its shape
        {11, 0, 11},              // a window keeps its shape for its own straight
        {11, 1, 2},               // and becomes the cross for the other
        {12, 9, 6},               // NW-SE window with SE SW: T (NW SW SE)
        {2, 5, 2},   {13, 0, 13}, // beyond the table: the standing facing
        {4, 200, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinedWallFacing(c.standing, c.added), c.joined) << int(c.standing) << " + " << int(c.added);
    // Joining is symmetric in the arms: swapping the pieces gives the same
    // shape unless one holds the other.
    for (std::uint8_t a = 0; a < 11; ++a) {
        for (std::uint8_t b = 0; b < 11; ++b) {
            if (joinedWallFacing(a, b) != a && joinedWallFacing(b, a) != b) {
                EXPECT_EQ(joinedWallFacing(a, b), joinedWallFacing(b, a)) << int(a) << " " << int(b);
            }
        }
    }
}

TEST(WallSpellGeometry, KindsAndSteps) {
    const std::uint8_t kinds[9] = {0, 7, 1, 8, 0, 10, 1, 9, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(wallSpellKind(i), kinds[i]) << i;
    // Off the centre's row or column the zigzag rows take the other corner.
    EXPECT_EQ(wallSpellCellKind(1, 10, 10, 11, 9), 9);
    EXPECT_EQ(wallSpellCellKind(1, 10, 10, 12, 10), 7);
    EXPECT_EQ(wallSpellCellKind(7, 10, 10, 9, 11), 7);
    EXPECT_EQ(wallSpellCellKind(3, 10, 10, 11, 9), 10);
    EXPECT_EQ(wallSpellCellKind(5, 10, 10, 9, 11), 8);
    EXPECT_EQ(wallSpellCellKind(5, 10, 10, 10, 12), 10);
    EXPECT_EQ(wallSpellCellKind(0, 10, 10, 11, 9), 0);

    struct Step {
        int i;
        bool sideB;
        std::int32_t x, y, nx, ny;
    };
    // Centre (10, 10).
    const Step steps[] = {
        {0, false, 10, 10, 11, 9}, {0, true, 10, 10, 9, 11},   {1, false, 10, 10, 11, 9},  {1, false, 11, 9, 12, 10},
        {1, true, 10, 10, 9, 9},   {2, false, 10, 10, 11, 11}, {2, true, 10, 10, 9, 9},    {3, false, 10, 10, 11, 9},
        {3, false, 11, 9, 10, 8},  {3, true, 10, 10, 11, 11},  {4, false, 10, 10, 10, 10}, {5, false, 10, 10, 9, 11},
        {5, true, 9, 9, 10, 8},    {6, false, 10, 10, 9, 9},   {6, true, 10, 10, 11, 11},  {7, false, 10, 10, 9, 11},
        {7, false, 9, 11, 8, 10},  {7, true, 10, 10, 11, 11},  {8, false, 10, 10, 9, 11},  {8, true, 10, 10, 11, 9},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(wallSpellStepX(s.i, s.sideB, 10, s.x), s.nx) << s.i << (s.sideB ? " B" : " A");
        EXPECT_EQ(wallSpellStepY(s.i, s.sideB, 10, s.y), s.ny) << s.i << (s.sideB ? " B" : " A");
    }
}

TEST_F(MagicWallsTest, LevelThreeWallLaysElevenCellsAndLastsItsTime) {
    w().frame = 1000;
    ServerObject& caster = player(100, 230);
    const std::size_t recordsBefore = w().wallRecords.size();
    ASSERT_TRUE(castWall(caster, 500, 230, 3));

    EXPECT_EQ(magicCells(), levelThreeRow);
    ASSERT_EQ(w().magicWalls.size(), 11u);
    const WallCell& centre = *w().wallCell(22, 10);
    EXPECT_EQ(centre.facing, 10);
    EXPECT_EQ(w().wallCell(21, 11)->facing, 8);
    EXPECT_EQ(w().wallCell(22, 12)->facing, 10);
    EXPECT_TRUE(centre.breakable);
    EXPECT_EQ(centre.health, 50);
    ASSERT_EQ(w().lastingSpells.count(), 1u);
    const DurationSpell& record = w().lastingSpells.records.front();
    EXPECT_EQ(record.endFrame, 1000u + 14400u);
    for (const MagicWall& m : w().magicWalls) {
        EXPECT_EQ(m.spellId, record.id);
        EXPECT_EQ(m.covered, 0);
    }
    EXPECT_EQ(w().wallShapeAt(22, 10, 0), 10);

    w().frame = 1000 + 14399;
    lastingPass();
    EXPECT_EQ(magicCells().size(), 11u);
    w().frame = 1000 + 14400;
    lastingPass();
    lastingPass();
    EXPECT_EQ(w().lastingSpells.count(), 0u);
    EXPECT_TRUE(w().magicWalls.empty());
    EXPECT_TRUE(magicCells().empty());
    EXPECT_EQ(w().wallRecords.size(), recordsBefore);
    EXPECT_EQ(w().wallRecordCount, 0);
    // The index and its presence bit go with the record.
    EXPECT_EQ(w().wallCell(22, 10), nullptr);
    EXPECT_EQ(w().wallShapeAt(22, 10, 0), -1);
}

TEST_F(MagicWallsTest, ArmLengthAndDurationFollowTheLevel) {
    struct Case {
        int level;
        std::size_t cells;
        std::uint32_t frames;
    };
    for (const Case c : {Case{1, 7, 10800}, Case{3, 11, 14400}, Case{5, 15, 18000}}) {
        w().frame = 50;
        ServerObject& caster = player(100, 230);
        ASSERT_TRUE(castWall(caster, 500, 230, c.level));
        EXPECT_EQ(w().magicWalls.size(), c.cells) << c.level;
        EXPECT_EQ(w().lastingSpells.records.front().endFrame, 50u + c.frames) << c.level;
        Fight f = fight();
        Spells::stopLasting(f, w().lastingSpells.records.front());
        lastingPass();
        EXPECT_TRUE(w().magicWalls.empty());
        EXPECT_TRUE(magicCells().empty());
        w().deleteObject(caster);
    }
}

TEST_F(MagicWallsTest, AnArmJoinsAStandingWallAndGivesItBack) {
    ServerObject& caster = player(100, 230);
    wall(21, 13, 1, Stone, 2);
    ASSERT_TRUE(castWall(caster, 500, 230, 3));

    // Side A stops at the stone wall after two new cells; side B lays five.
    const WallCell& stone = *w().wallCell(21, 13);
    EXPECT_EQ(stone.material, Stone);
    EXPECT_EQ(stone.facing, 4); // NW-SE joined by the NE-SE corner
    EXPECT_EQ(stone.variation, 0);
    EXPECT_EQ(magicCells().size(), 8u);
    EXPECT_EQ(w().wallCell(22, 14), nullptr);
    ASSERT_EQ(w().magicWalls.size(), 9u);
    const MagicWall& joined = w().magicWalls[3];
    EXPECT_EQ(joined.cellX, 21);
    EXPECT_EQ(joined.cellY, 13);
    EXPECT_EQ(joined.covered, 1);
    EXPECT_EQ(joined.oldFacing, 1);
    EXPECT_EQ(joined.oldVariation, 2);
    EXPECT_EQ(joined.facing, 8);

    // Clients told of a cell are told it goes.
    for (MagicWall& m : w().magicWalls)
        m.shownTo = 0x5;
    w().magicWalls[0].shownTo = 0;
    Fight f = fight();
    Spells::stopLasting(f, w().lastingSpells.records.front());
    lastingPass();
    EXPECT_EQ(stone.facing, 1);
    EXPECT_EQ(stone.variation, 2);
    EXPECT_EQ(stone.material, Stone);
    EXPECT_TRUE(magicCells().empty());
    ASSERT_EQ(w().wallMessages.size(), 8u);
    const std::vector<std::uint8_t> restored{0x3D, Stone, 1, 2, 21, 13};
    std::size_t removed = 0, changed = 0;
    for (const WallMessage& m : w().wallMessages) {
        EXPECT_EQ(m.clients, 0x5u);
        if (m.bytes == restored)
            ++changed;
        else if (m.bytes.size() == 3 && m.bytes[0] == 0x3E)
            ++removed;
    }
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(removed, 7u);
    EXPECT_EQ((w().wallMessages[0].bytes), (std::vector<std::uint8_t>{0x3E, 21, 11}));
}

TEST_F(MagicWallsTest, CellsThatRefuseAMagicWallStayAsTheyWere) {
    const DurationSpell record = dummyRecord(7);
    wall(10, 10, 0, Magic);
    wall(12, 10, 0, Invisible);
    wall(14, 10, 0, InvisibleBlocking);
    wall(16, 10, 0).secret = 1;
    wall(18, 10, 0).breakable = 1;
    wall(20, 10, 0).doorId = 99; // a door cell: no standing wall shows
    Fight f = fight();
    for (std::int32_t x : {10, 12, 14, 16, 18, 20}) {
        const WallCell before = *w().wallCell(x, 10);
        EXPECT_FALSE(Spells::placeMagicWall(f, record, x, 10, 1)) << x;
        const WallCell& after = *w().wallCell(x, 10);
        EXPECT_EQ(after.facing, before.facing) << x;
        EXPECT_EQ(after.material, before.material) << x;
    }
    EXPECT_TRUE(w().magicWalls.empty());
    for (auto [x, y] : {std::pair{-1, 1}, std::pair{256, 0}, std::pair{0, 256}, std::pair{-2147483647, 1}})
        EXPECT_FALSE(Spells::placeMagicWall(f, record, x, y, 0)) << x << "," << y;
    EXPECT_TRUE(w().magicWalls.empty());
    EXPECT_EQ(w().wallRecords.size(), 6u);
}

TEST_F(MagicWallsTest, StraightCellsTakeAVariationByColumn) {
    const DurationSpell record = dummyRecord(1);
    Fight f = fight();
    ASSERT_TRUE(Spells::placeMagicWall(f, record, 5, 7, 0));
    ASSERT_TRUE(Spells::placeMagicWall(f, record, 7, 7, 1));
    ASSERT_TRUE(Spells::placeMagicWall(f, record, 8, 8, 8));
    EXPECT_EQ(w().wallCell(5, 7)->variation, 2);
    EXPECT_EQ(w().wallCell(7, 7)->variation, 1);
    EXPECT_EQ(w().wallCell(8, 8)->variation, 0);
    // The count is the one the map load kept for the kind.
    w().wallMaterialBytes[Magic] = 4;
    ASSERT_TRUE(Spells::placeMagicWall(f, record, 11, 11, 0));
    EXPECT_EQ(w().wallCell(11, 11)->variation, 3);
    // A broken wall's gap takes a whole new magic wall.
    WallCell& gap = wall(10, 10, 1, Stone, 3);
    gap.broken = 1;
    ASSERT_TRUE(Spells::placeMagicWall(f, record, 10, 10, 0));
    EXPECT_EQ(gap.broken, 0);
    EXPECT_EQ(gap.material, Magic);
    EXPECT_EQ(w().wallShapeAt(10, 10, 0), 0);
}

TEST_F(MagicWallsTest, ACastAtAnUnseenSpotFailsWithCodeTwo) {
    ServerObject& caster = player(100, 241);
    wall(10, 10, 1); // its diagonal crosses the line near x 241
    EXPECT_FALSE(castWall(caster, 500, 241, 3));
    EXPECT_TRUE(w().magicWalls.empty());
    bool told = false;
    for (const OutgoingMessage& m : w().clientMessages)
        told |= m.target == caster.id && m.bytes == std::vector<std::uint8_t>{0xA9, 0, 2, 0, 0, 0};
    EXPECT_TRUE(told);
    lastingPass();
    EXPECT_EQ(w().lastingSpells.count(), 0u);
}

TEST_F(MagicWallsTest, BreakingOneMagicWallTakesDownOnlyThatCell) {
    ServerObject& caster = player(100, 230);
    wall(21, 13, 1, Stone, 2);
    ASSERT_TRUE(castWall(caster, 500, 230, 3));
    std::minstd_rand rng(1);
    Walls walls{w(), things, rng, w().frame};
    ASSERT_TRUE(walls.breakWall(22, 12));
    EXPECT_EQ(w().wallCell(22, 12), nullptr);
    EXPECT_EQ(magicCells().size(), 7u);
    EXPECT_EQ(w().magicWalls.size(), 8u);
    // The joined stone wall gets its shape back when its cover goes.
    w().seams->spell->removeMagicWall(w(), 21, 13);
    EXPECT_EQ(w().wallCell(21, 13)->facing, 1);
    EXPECT_EQ(w().magicWalls.size(), 7u);
}

TEST_F(MagicWallsTest, SavedWallsComeBackWithTheRunningWallSpell) {
    ServerObject& caster = player(100, 230);
    wall(32, 30, 1, Stone, 2);
    wall(34, 30, 0).doorId = 5;
    const auto pending = [](std::uint8_t x, std::uint8_t y, std::uint32_t covered, std::uint8_t material,
                            std::uint8_t oldMaterial, std::uint8_t facing) {
        PendingWall p;
        p.cellX = x;
        p.cellY = y;
        p.covered = covered;
        p.oldMaterial = oldMaterial;
        p.oldFacing = 1;
        p.oldVariation = 2;
        p.material = material;
        p.variation = 1;
        p.facing = facing;
        p.health = 40;
        return p;
    };
    w().pendingWalls = {pending(30, 30, 0, Magic, 0, 0), pending(32, 30, 0x100, Magic, Stone, 8),
                        pending(36, 30, 0, 200, 0, 0), pending(38, 30, 1, Magic, 250, 0),
                        pending(34, 30, 0, Magic, 0, 0)};

    // Without the player's running Wall spell nothing happens yet.
    EXPECT_FALSE(w().restoreMagicWalls(caster));
    EXPECT_EQ(w().pendingWalls.size(), 5u);

    Fight f = fight();
    ASSERT_TRUE(Spells::startLasting(f, spellWall, &caster, &caster, &caster, &caster, 0, 0, 3, 14400, true));
    DurationSpell& record = w().lastingSpells.records.front();
    w().seams->spell->restoreSavedWalls(w(), caster);
    EXPECT_TRUE(w().pendingWalls.empty());
    EXPECT_EQ(record.noStart, 0);
    EXPECT_EQ(record.targetId, 0u);

    const WallCell& raised = *w().wallCell(30, 30);
    EXPECT_EQ(raised.material, Magic);
    EXPECT_EQ(raised.variation, 1);
    EXPECT_EQ(raised.health, 40);
    EXPECT_TRUE(raised.breakable);
    EXPECT_EQ(w().wallCell(32, 30)->facing, 8);
    // Materials the world does not have are never written into a record, and
    // a door's cell keeps its door.
    EXPECT_EQ(w().wallCell(36, 30), nullptr);
    EXPECT_EQ(w().wallCell(38, 30), nullptr);
    EXPECT_EQ(w().wallCell(34, 30)->doorId, 5u);
    EXPECT_EQ(w().wallCell(34, 30)->material, Stone);
    ASSERT_EQ(w().magicWalls.size(), 2u);
    EXPECT_EQ(w().magicWalls[1].covered, 1);
    for (const MagicWall& m : w().magicWalls)
        EXPECT_EQ(m.spellId, record.id);
    EXPECT_TRUE(w().restoreMagicWalls(caster)); // nothing left to do

    // The restored spell ends like a cast one.
    Spells::stopLasting(f, record);
    lastingPass();
    EXPECT_EQ(w().wallCell(30, 30), nullptr);
    EXPECT_EQ(w().wallCell(32, 30)->facing, 1);
    EXPECT_EQ(w().wallCell(32, 30)->variation, 2);
    EXPECT_TRUE(w().magicWalls.empty());
}

} // namespace
} // namespace qor::server
