#include "server/tests/map_fixture.h"
#include "server/tests/world_fixture.h"

#include "server/combat/walls.h"
#include "server/motion/wall_grid.h"
#include "server/spells/lasting_spells.h"
#include "server/spells/spell_cast.h"
#include "server/world/world.h"

#include <algorithm>
#include <array>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qor::server {
namespace {

using test::testOptions;

// Every mode the rays take, as combinations of their bits.
std::vector<std::uint32_t> everyMode() {
    constexpr std::array<std::uint32_t, 5> bits{ray_mode::Doors, ray_mode::WindowsPass, ray_mode::NearWindowsPass,
                                                ray_mode::SightOnly, ray_mode::TouchOpenedPass};
    std::vector<std::uint32_t> modes;
    for (std::uint32_t set = 0; set < (1u << bits.size()); ++set) {
        std::uint32_t mode = 0;
        for (std::size_t i = 0; i < bits.size(); ++i)
            if (set & (1u << i))
                mode |= bits[i];
        modes.push_back(mode);
    }
    return modes;
}

// Random rays over the first `cells` x `cells` cells of the grid (long, short,
// along a row or a column, from a cell's centre), in every mode, answered
// through the wall shape table and from the records: the same answer, hit
// point and cell, bit for bit. Then the table as the changes kept it is the
// one worked out afresh. `what` names the change in a failure.
void expectTableTrue(World& w, std::mt19937& rng, int cells, const std::string& what) {
    SCOPED_TRACE(what);
    const float span = static_cast<float>(cells) * wallCellSize;
    std::uniform_real_distribution<float> place(-10.0f, span + 10.0f), reach(-300.0f, 300.0f), near(-30.0f, 30.0f);
    std::uniform_int_distribution<int> kind(0, 4), cell(0, cells - 1);
    int differences = 0;
    for (std::uint32_t mode : everyMode())
        for (int i = 0; i < 150; ++i) {
            float x0 = place(rng), y0 = place(rng);
            float x1 = 0, y1 = 0;
            switch (kind(rng)) {
                case 0:
                    x1 = x0 + reach(rng), y1 = y0 + reach(rng);
                    break;
                case 1:
                    x1 = x0 + near(rng), y1 = y0 + near(rng);
                    break;
                case 2:
                    x1 = x0, y1 = y0 + reach(rng);
                    break;
                case 3:
                    x1 = x0 + reach(rng), y1 = y0;
                    break;
                default:
                    x0 = static_cast<float>(cell(rng)) * wallCellSize + 11.5f;
                    y0 = static_cast<float>(cell(rng)) * wallCellSize + 11.5f;
                    x1 = x0 + reach(rng), y1 = y0 + reach(rng);
            }
            RayHit table{0, 0, -1, -1}, records{0, 0, -1, -1};
            const bool a = w.traceRay(mode, &table, x0, y0, x1, y1);
            const bool b = w.traceRayByRecords(mode, &records, x0, y0, x1, y1);
            if (a != b || std::bit_cast<std::uint32_t>(table.x) != std::bit_cast<std::uint32_t>(records.x) ||
                std::bit_cast<std::uint32_t>(table.y) != std::bit_cast<std::uint32_t>(records.y) ||
                table.cellX != records.cellX || table.cellY != records.cellY) {
                if (++differences <= 3)
                    ADD_FAILURE() << "mode " << mode << " ray (" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1
                                  << "): table " << a << " at " << table.cellX << "," << table.cellY << ", records "
                                  << b << " at " << records.cellX << "," << records.cellY;
            }
        }
    EXPECT_EQ(differences, 0);
    const std::vector<std::uint8_t> kept(w.wallShapeTable(), w.wallShapeTable() + wallGridCells);
    w.buildWallShapeTable();
    EXPECT_EQ(kept, w.wallShapeCells);
}

// A random wall map of every kind of cell: shapes in and out of the shape
// table, kinds that block sight, never block or lie beyond the kinds,
// windows, broken walls, secret walls open and shut, and doors shut,
// swinging, gates and destroyed; then its cells changed at random, each
// change noted as the game's writers note theirs.
TEST(WallShapeTable, RandomWallMapsAgreeWithTheRecordsThroughEveryChange) {
    constexpr int cells = 40;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        World w;
        w.wallMaterialFlags = {wall_kind_flag::BlocksSight, 0, wall_kind_flag::NeverBlocks,
                               wall_kind_flag::BlocksSight | wall_kind_flag::NeverBlocks};
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> cell(0, cells - 1), percent(0, 99), facing(0, 12), material(0, 4),
            step(0, 23), swing(0, 31);
        std::vector<ServerObject*> doors;
        auto randomise = [&](WallCell& c) {
            c.facing = static_cast<std::uint8_t>(facing(rng));
            c.material = static_cast<std::uint8_t>(material(rng));
            c.window = percent(rng) < 15;
            c.broken = percent(rng) < 10;
            c.secret = percent(rng) < 15;
            c.secretFlags = c.secret ? static_cast<std::uint8_t>(percent(rng) % 16) : 0;
            c.openness = c.secret ? static_cast<std::uint8_t>(step(rng)) : 0;
        };
        for (int i = 0; i < cells * cells / 3; ++i)
            randomise(*w.makeWallCell(cell(rng), cell(rng)).first);
        for (std::uint32_t i = 0; i < 30; ++i) {
            const std::uint32_t id = 500 + i;
            ServerObject& d = *w.objectSlot(id).first;
            d.id = id;
            d.classes = object_class::DOOR;
            d.subclasses = i % 5 == 0 ? 0x4 : 0; // some gates
            d.doorDirection = static_cast<std::uint8_t>(swing(rng));
            d.doorCurrentSwing = i % 3 == 0 ? static_cast<std::uint8_t>(swing(rng)) : d.doorDirection;
            w.makeWallCell(cell(rng), cell(rng)).first->doorId = id;
            doors.push_back(&d);
        }
        w.noteWallChange();
        expectTableTrue(w, rng, cells, "seed " + std::to_string(seed) + " as made");

        for (int round = 0; round < 4; ++round) {
            // One cell's fields at a time, noted for that cell.
            for (int i = 0; i < 40; ++i) {
                const int x = cell(rng), y = cell(rng);
                if (WallCell* c = w.wallCell(x, y); c && c->doorId == 0) {
                    randomise(*c);
                    w.noteWallChange(x, y);
                }
            }
            expectTableTrue(w, rng, cells, "cells changed one by one");
            // Doors swing, shut, turn gate and go; their cells read their doors.
            for (int i = 0; i < 10; ++i) {
                ServerObject& d = *doors[static_cast<std::size_t>(rng() % doors.size())];
                d.doorCurrentSwing = percent(rng) < 50 ? d.doorDirection : static_cast<std::uint8_t>(swing(rng));
                d.subclasses ^= percent(rng) < 20 ? 0x4u : 0u;
                if (percent(rng) < 10)
                    d.flags |= object_flag::DESTROYED;
                w.noteDoorChange();
            }
            expectTableTrue(w, rng, cells, "doors changed");
            // Records made and erased, and the kinds' flags changed.
            for (int i = 0; i < 20; ++i) {
                const int x = cell(rng), y = cell(rng);
                if (percent(rng) < 50)
                    randomise(*w.makeWallCell(x, y).first);
                else if (const WallCell* c = w.wallCell(x, y); c && c->doorId == 0)
                    w.wallRecords.erase(x, y);
                w.noteWallChange();
            }
            w.wallMaterialFlags[static_cast<std::size_t>(round % 4)] ^= wall_kind_flag::BlocksSight;
            w.noteWallChange();
            expectTableTrue(w, rng, cells, "records made and erased, kinds changed");
        }
    }
}

// The game's own writers of walls, one after another on a map's world: the
// map's load, secret walls opening and shutting a step at a time, a door
// swinging and taken away, a breakable wall broken, the Wall spell's walls
// raised, joined to a standing wall, broken, expired and raised again from
// a save.
class WallWritersTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
        b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
        b.addFloor("Plain");
        b.addWall("Stone", 1, 20);
        b.addWall("MagicWallSystemUseOnly", 1, 50).randomVariations = 3;
        b.addWall("Glass", 0, 20);
        b.addWall("Ghostly", 2, 20);
        b.addSpell(spellWall, 30);
        return b.parsed();
    }();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }
    std::mt19937 rng{7};
    static constexpr int cells = 48;

    void expectTrue(const std::string& what) { expectTableTrue(w(), rng, cells, what); }
    Fight fight() {
        Fight f = sim.fight(w().frame);
        f.things = &things;
        return f;
    }
};

TEST_F(WallWritersTest, EveryWriterKeepsTheTableTrue) {
    qor::testdata::MapBuilder b;
    for (std::uint8_t i = 2; i < 40; i += 2) {
        b.addWall(i, 10, 0, 0);
        if (i < 18)
            b.addWall(10, i, 1, static_cast<std::uint8_t>(i % 8 == 0 ? 2 : 0));
        b.addWall(i, 30, 2, static_cast<std::uint8_t>(i % 6 == 0 ? 3 : 0));
    }
    b.addWall(21, 23, 1);                                           // a standing wall the Wall spell's arm joins
    b.addWall(3, 3, 0);                                             // the door's cell
    b.secretWalls.walls.push_back({20, 10, 1, 4 | 8, 1, 0, 30, 0}); // moves on its own
    b.secretWalls.walls.push_back({22, 10, 1, 2, 1, 0, 0, 0});      // opens when touched
    b.windowWalls.walls.push_back({24, 10});
    b.breakableWalls.walls.push_back({26, 10});
    auto& doorRecord = b.addObject("Door", 3, 85, 85);
    doorRecord.data = test::doorData(0, 0);
    w().readMapSections(b.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 1, {});
    ASSERT_NE(w().wallCell(3, 3), nullptr);
    ASSERT_NE(w().wallCell(3, 3)->doorId, 0u);
    ASSERT_NE(w().wallCell(20, 10), nullptr);
    expectTrue("the map's load");

    // The secret wall opens a step a frame, stays open, then shuts.
    WallCell& secret = *w().wallCell(20, 10);
    bool opened = false, shut = false;
    for (int frame = 0; frame < 200 && !shut; ++frame) {
        w().updateSecretWalls();
        opened = opened || secret.openness == secret_state::openStep;
        shut = opened && secret.openness == 0;
        if (secret.openness == secret_state::blockingStep + 1 || secret.openness == secret_state::blockingStep)
            expectTrue("a secret wall at step " + std::to_string(secret.openness));
    }
    EXPECT_TRUE(opened);
    expectTrue("a secret wall back shut");

    // The door swings open (its cell stops blocking) and shut again.
    ServerObject& door = *w().objectById(w().wallCell(3, 3)->doorId);
    door.doorCurrentSwing = static_cast<std::uint8_t>(door.doorDirection + 4);
    w().noteDoorChange();
    expectTrue("a door swung open");
    door.doorCurrentSwing = door.doorDirection;
    w().noteDoorChange();
    expectTrue("a door swung shut");

    // A breakable wall broken.
    std::minstd_rand walls(3);
    Walls breaker{w(), things, walls, w().frame};
    ASSERT_TRUE(breaker.breakWall(26, 10));
    expectTrue("a breakable wall broken");

    // The Wall spell: a row of walls raised across standing ones, one broken,
    // one taken down, then all expired.
    ServerObject* caster = w().spawnObject(things, "Hero", 0, 100, 460);
    ASSERT_NE(caster, nullptr);
    caster->playerData.make();
    Fight f = fight();
    ASSERT_TRUE(Spells::cast(f, spellWall, *caster, nullptr, 3, nullptr, 500, 460, nullptr));
    ASSERT_FALSE(w().magicWalls.empty());
    EXPECT_TRUE(
        std::any_of(w().magicWalls.begin(), w().magicWalls.end(), [](const MagicWall& m) { return m.covered; }));
    expectTrue("the Wall spell's walls raised");
    const MagicWall first = w().magicWalls.front();
    ASSERT_TRUE(breaker.breakWall(first.cellX, first.cellY));
    expectTrue("a magic wall broken");
    const MagicWall next = w().magicWalls.front();
    w().seams->spell->removeMagicWall(w(), next.cellX, next.cellY);
    expectTrue("a magic wall taken down");
    w().frame += 20000;
    Fight later = fight();
    Spells::runLasting(later);
    Spells::runLasting(later);
    EXPECT_TRUE(w().magicWalls.empty());
    expectTrue("the Wall spell's walls expired");

    // The door taken out of the world: its cell reads no door.
    const std::uint32_t doorId = door.id;
    w().deleteObject(door);
    w().removeDeletedObjects(nullptr);
    EXPECT_EQ(w().objectById(doorId), nullptr);
    expectTrue("a door removed");
}

} // namespace
} // namespace qor::server
