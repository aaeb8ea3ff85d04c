#include "wall_fixture.h"

#include "mapedit/commands/wall_commands.h"
#include "mapedit/commands/wall_lattice.h"
#include "mapedit/edits/apply_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

namespace qor::mapedit {
namespace {

using testing::changed;
using testing::Changed;
using testing::putWall;

const things::ThingDb& things() {
    static const things::ThingDb db = testing::wallThings();
    return db;
}

WallPlacement stone() {
    WallPlacement p;
    p.material = 0;
    p.facing = 1;
    p.autoFacing = true;
    p.minimapGroup = 7;
    return p;
}

TEST(PlaceWallsTest, SkipsTakenAndStandingCellsAndCountsEqualReplacements) {
    MapDocument doc;
    putWall(doc, 10, 10, 1);
    WallPlacement p = stone();
    p.autoFacing = false;
    // Standing wall kept, odd cell and x 255 skipped, a repeat taken once.
    Edit edit = placeWalls(doc, things(), {{10, 10}, {11, 10}, {255, 1}, {20, 20}, {20, 20}}, p);
    EXPECT_EQ(edit.label, "Place 1 wall (Stone)");
    EXPECT_EQ(changed(edit), (std::vector<Changed>{{{20, 20}, 1}}));

    // Replacing with an equal wall counts in the label but makes no op.
    p.replaceExisting = true;
    p.minimapGroup = 100;
    edit = placeWalls(doc, things(), {{10, 10}}, p);
    EXPECT_EQ(edit.label, "Place 1 wall (Stone)");
    EXPECT_TRUE(edit.ops.empty());
    EXPECT_TRUE(edit.empty());

    EXPECT_EQ(placeWalls(doc, things(), {}, p), Edit{});
    p.replaceExisting = false;
    EXPECT_EQ(placeWalls(doc, things(), {{10, 10}}, p), Edit{});
    p.material = 9;
    EXPECT_EQ(placeWalls(doc, things(), {{2, 2}, {4, 4}}, p).label, "Place 2 walls (wall)");
}

TEST(PlaceWallsTest, AutoFacingJoinsNeighbours) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, int>> standing; // x, y, facing
        std::vector<Cell> cells;
        bool smartDraw;
        std::vector<Changed> expected;
    };
    const Case cases[] = {
        {"lone wall keeps the placement's facing", {}, {{10, 10}}, false, {{{10, 10}, 1}}},
        {"two walls NE of each other", {}, {{10, 10}, {11, 9}}, false, {{{11, 9}, 0}, {{10, 10}, 0}}},
        {"straight wall with its ends becomes a T",
         {{10, 10, 1}, {9, 9, 1}, {11, 11, 1}},
         {{11, 9}},
         false,
         {{{11, 9}, 0}, {{10, 10}, 4}}},
        {"straight wall without its ends turns", {{10, 10, 1}}, {{11, 9}}, false, {{{11, 9}, 0}, {{10, 10}, 0}}},
        {"smart draw ignores standing walls", {{10, 10, 1}}, {{11, 9}}, true, {{{11, 9}, 1}}},
        {"flag bit of a re-faced wall kept",
         {{10, 10, 0x81}, {9, 9, 1}, {11, 11, 1}},
         {{11, 9}},
         false,
         {{{11, 9}, 0}, {{10, 10}, 0x84}}},
    };
    for (const Case& c : cases) {
        MapDocument doc;
        for (auto [x, y, f] : c.standing)
            putWall(doc, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(f));
        WallPlacement p = stone();
        p.smartDraw = c.smartDraw;
        EXPECT_EQ(changed(placeWalls(doc, things(), c.cells, p)), c.expected) << c.name;
    }
}

TEST(PlaceWallsTest, ArmMapDecidesTheFacingWallOrNoWall) {
    MapDocument doc;
    const ArmMap arms = {{Cell{10, 10}, armNe | armSe}, {Cell{0, 10}, armNw}};
    const Edit edit = placeWalls(doc, things(), {{10, 10}, {0, 10}}, stone(), &arms);
    // (0, 10) has no NW neighbour on the lattice: it keeps the given facing.
    EXPECT_EQ(changed(edit), (std::vector<Changed>{{{0, 10}, 1}, {{10, 10}, 8}}));
}

TEST(PlaceWallsTest, VariationsOnlyForStraightPieces) {
    MapDocument doc;
    WallPlacement p = stone();
    p.autoFacing = false;
    p.variationFrom = 2;
    p.variationTo = 99;
    auto variantOf = [&](const WallPlacement& placement, Cell cell) {
        const Edit e = placeWalls(doc, things(), {cell}, placement);
        return int{std::get<WallsOp>(e.ops.at(0)).changes.at(0).state->wall.variant};
    };
    EXPECT_EQ(variantOf(p, {10, 10}), 2);
    p.variationFrom = 40;
    EXPECT_EQ(variantOf(p, {10, 10}), 3); // cut to the pictures there are
    p.variationFrom = -5;
    EXPECT_EQ(variantOf(p, {10, 10}), 0);
    p.autoVariation = true;
    std::set<int> seen;
    for (std::uint8_t x = 0; x < 60; x += 2) {
        const int v = variantOf(p, {x, 20});
        EXPECT_EQ(v, pickVariation(cellValue(Cell{x, 20}), p.seed, 0, 3));
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 4u);
    p.facing = 2; // a cross
    EXPECT_EQ(variantOf(p, {10, 10}), 0);
    p.facing = 0;
    p.material = 1; // one picture
    EXPECT_EQ(variantOf(p, {10, 10}), 0);
}

TEST(PlaceWallsTest, NewStateCarriesTheSettings) {
    MapDocument doc;
    WallPlacement p = stone();
    p.autoFacing = false;
    p.window = true;
    p.breakable = true;
    map::SecretWall secret;
    secret.x = 999;
    secret.wait = 5;
    p.secret = secret;
    p.minimapGroup.reset();
    const Edit e = placeWalls(doc, things(), {{4, 6}}, p);
    const WallChange& c = std::get<WallsOp>(e.ops.at(0)).changes.at(0);
    EXPECT_EQ(c.secretIndex, -1);
    EXPECT_EQ(c.destructableIndex, -1);
    EXPECT_EQ(c.windowIndex, -1);
    ASSERT_TRUE(c.state);
    EXPECT_TRUE(c.state->window);
    EXPECT_TRUE(c.state->destructable);
    ASSERT_TRUE(c.state->hasSecret);
    EXPECT_EQ(c.state->secret.x, 4u);
    EXPECT_EQ(c.state->secret.y, 6u);
    EXPECT_EQ(c.state->secret.wait, 5u);
    EXPECT_EQ(c.state->wall.minimapGroup, 100); // no polygon near
    EXPECT_EQ(c.state->wall.x, 4);
    EXPECT_EQ(c.state->wall.y, 6);
}

TEST(RemoveWallsTest, RefacesNeighboursThatLoseAnArm) {
    MapDocument doc;
    putWall(doc, 10, 10, 2); // a cross with its four arms
    putWall(doc, 9, 9, 1);
    putWall(doc, 11, 9, 0);
    putWall(doc, 9, 11, 0);
    putWall(doc, 11, 11, 1);
    Edit e = removeWalls(doc, things(), {{9, 9}, {9, 9}, {30, 30}}, true);
    EXPECT_EQ(e.label, "Remove 1 wall");
    EXPECT_EQ(changed(e), (std::vector<Changed>{{{9, 9}, -1}, {{10, 10}, 5}}));
    EXPECT_EQ(changed(removeWalls(doc, things(), {{9, 9}}, false)), (std::vector<Changed>{{{9, 9}, -1}}));
    EXPECT_EQ(removeWalls(doc, things(), {{9, 9}, {11, 9}}, false).label, "Remove 2 walls");

    // A wall whose only neighbour goes keeps its facing.
    MapDocument pair;
    putWall(pair, 10, 10, 1);
    putWall(pair, 11, 11, 1);
    EXPECT_EQ(changed(removeWalls(pair, things(), {{11, 11}}, true)), (std::vector<Changed>{{{11, 11}, -1}}));

    EXPECT_EQ(removeWalls(doc, things(), {{40, 40}}, true), Edit{});
}

// A wall whose cell a map names more than once in its lists keeps every
// entry when a command changes it, and undo gives the lists back as they
// were.
TEST(WallEditTest, AChangedWallKeepsEveryEntryOfItsCell) {
    MapDocument doc;
    putWall(doc, 10, 10, 2); // a cross with its four arms
    putWall(doc, 9, 9, 1);
    putWall(doc, 11, 9, 0);
    putWall(doc, 9, 11, 0);
    putWall(doc, 11, 11, 1);
    const auto record = [](std::uint32_t x, std::uint32_t wait) {
        map::SecretWall s;
        s.x = x;
        s.y = x;
        s.wait = wait;
        return s;
    };
    doc.secretWalls.walls = {record(10, 1), record(11, 2), record(10, 3)};
    doc.destructableWalls.walls = {{10, 10}, {11, 11}, {10, 10}};
    doc.windowWalls.walls = {{10, 10}, {10, 10}, {11, 11}};
    const MapDocument before = doc;

    WallState variant = *doc.wallAt({10, 10});
    variant.wall.minimapGroup = 7;
    WallState secretOnly = variant;
    secretOnly.destructable = secretOnly.window = false;
    struct Case {
        const char* what;
        Edit edit;
        std::vector<std::uint32_t> waits; // the cell's records afterwards, in list order
        long breakable, windows;
    };
    const Case cases[] = {
        {"re-faced by a neighbour's removal", removeWalls(doc, things(), {{9, 9}}, true), {1, 3}, 2, 2},
        {"its properties set", setWallStates(doc, things(), {{Cell{10, 10}, variant}}, "Wall"), {1, 3}, 2, 2},
        {"its breakable and window marks cleared",
         setWallStates(doc, things(), {{Cell{10, 10}, secretOnly}}, "Wall"),
         {1, 3},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Edit undo = apply(doc, c.edit);
        std::vector<std::uint32_t> waits;
        for (const map::SecretWall& s : doc.secretWalls.walls)
            if (s.x == 10)
                waits.push_back(s.wait);
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(
            std::count(doc.destructableWalls.walls.begin(), doc.destructableWalls.walls.end(), map::WallCell{10, 10}),
            c.breakable);
        EXPECT_EQ(std::count(doc.windowWalls.walls.begin(), doc.windowWalls.walls.end(), map::WallCell{10, 10}),
                  c.windows);
        apply(doc, undo);
        EXPECT_TRUE(doc == before);
    }
}

TEST(SetWallStatesTest, OnlyStandingWallsTakeTheirOwnCell) {
    MapDocument doc;
    putWall(doc, 10, 10, 1);
    WallState s;
    s.wall.facing = 2;
    s.wall.material = 0;
    s.wall.variant = 3; // the cross has one picture
    s.hasSecret = true;
    s.secret.x = 77;
    const Edit e = setWallStates(doc, things(), {{Cell{10, 10}, s}, {Cell{12, 12}, s}}, "Wall variant");
    EXPECT_EQ(e.label, "Wall variant");
    const auto& changes = std::get<WallsOp>(e.ops.at(0)).changes;
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].cell, (Cell{10, 10}));
    EXPECT_EQ(changes[0].state->wall.x, 10);
    EXPECT_EQ(changes[0].state->wall.variant, 0);
    EXPECT_EQ(changes[0].state->secret.x, 10u);
    // The same state again changes nothing but keeps the label.
    const Edit same = setWallStates(doc, things(), {{Cell{10, 10}, *doc.wallAt(Cell{10, 10})}}, "Wall variant");
    EXPECT_EQ(same.label, "Wall variant");
    EXPECT_TRUE(same.ops.empty());
}

TEST(WallVariationTest, CountsAndPicks) {
    EXPECT_EQ(wallVariationCount(things(), 0, 0), 4);
    EXPECT_EQ(wallVariationCount(things(), 0, 2), 1);
    EXPECT_EQ(wallVariationCount(things(), -1, 0), 1);
    EXPECT_EQ(wallVariationCount(things(), 2, 0), 1);
    EXPECT_EQ(wallVariationCount(things(), 0, 15), 1);
    EXPECT_EQ(declaredVariationCount(things(), 0), 4);
    EXPECT_EQ(declaredVariationCount(things(), 5), 0);
    EXPECT_EQ(declaredVariationCount(things(), -1), 0);

    EXPECT_EQ(pickVariation(0x0A0A, 1, 5, 5), 5);
    EXPECT_EQ(pickVariation(0x0A0A, 1, -3, -9), 0);
    EXPECT_EQ(pickVariation(0x0A0A, 1, 7, 2), 7);
    // The whole 32-bit range: the span of 2^32 does not wrap to 0 (a
    // division by zero) and the picks spread over both signs.
    std::set<std::int32_t> wide;
    bool negative = false;
    bool positive = false;
    for (std::uint16_t cell = 0; cell < 64; ++cell) {
        const std::int32_t v = pickVariation(cell, 1, INT_MIN, INT_MAX);
        wide.insert(v);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_GT(wide.size(), 60u);
    EXPECT_TRUE(negative && positive);
    EXPECT_GE(pickVariation(7, 3, INT_MIN, INT_MAX - 1), INT_MIN);
    EXPECT_LE(pickVariation(7, 3, INT_MIN, INT_MAX - 1), INT_MAX - 1);
    for (std::uint16_t cell = 0; cell < 500; ++cell) {
        const std::int32_t v = pickVariation(cell, 99, -2, 2);
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 2);
        EXPECT_EQ(v, pickVariation(cell, 99, -2, 2));
    }
}

TEST(MinimapGroupTest, InsideOrWithinTenUnitsOfAPolygon) {
    // Cell (10, 10) has its centre at (241, 241), cell (12, 10) at (287, 241).
    auto square = [](MapDocument& doc, std::uint32_t firstId, float x0, float x1, std::uint8_t group) {
        doc.polygons.points.push_back({firstId, x0, 230});
        doc.polygons.points.push_back({firstId + 1, x1, 230});
        doc.polygons.points.push_back({firstId + 2, x1, 250});
        doc.polygons.points.push_back({firstId + 3, x0, 250});
        Polygon p;
        p.minimapGroup = group;
        p.corners = {firstId, firstId + 1, firstId + 2, firstId + 3, 999}; // 999 names no point
        doc.polygons.polygons.push_back(p);
    };
    MapDocument doc;
    square(doc, 1, 230, 250, 5);
    square(doc, 10, 297, 400, 6);
    EXPECT_EQ(minimapGroupAt(doc, Cell{10, 10}), 5);
    EXPECT_EQ(minimapGroupAt(doc, Cell{14, 10}), 6); // inside the second
    EXPECT_EQ(minimapGroupAt(doc, Cell{12, 10}), 6); // 10 units from its edge
    EXPECT_EQ(minimapGroupAt(doc, Cell{100, 100}), 100);
    MapDocument farther;
    square(farther, 10, 298, 400, 6);
    EXPECT_EQ(minimapGroupAt(farther, Cell{12, 10}), 100); // 11 units
    // A later point of the same id moves the corner.
    farther.polygons.points.push_back({10, 296, 230});
    farther.polygons.points.push_back({13, 296, 250});
    EXPECT_EQ(minimapGroupAt(farther, Cell{12, 10}), 6);
    EXPECT_EQ(minimapGroupAt(MapDocument{}, Cell{10, 10}), 100);
}

} // namespace
} // namespace qor::mapedit
