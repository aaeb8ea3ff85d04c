#include "wall_fixture.h"

#include "mapedit/commands/wall_lattice.h"
#include "mapedit/commands/wall_strokes.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using Cells = std::vector<Cell>;

TEST(TileCellTest, FarOffNumbersAreNoTileWithoutOverflowing) {
    EXPECT_TRUE(isTileCell(0, 0));
    EXPECT_FALSE(isTileCell(0, 1));
    for (const int far : {2147483647, -2147483647 - 1, 1000000})
        for (const int near : {0, 1, far}) {
            EXPECT_FALSE(isTileCell(far, near));
            EXPECT_FALSE(isTileCell(near, far));
        }
}

TEST(WallLineTest, FollowsTheNearestDiagonal) {
    struct Case {
        Cell from, to;
        Cells expected;
    };
    const Case cases[] = {
        {{10, 10}, {10, 10}, {{10, 10}}},
        {{10, 10}, {14, 10}, {{10, 10}, {11, 11}, {12, 12}}}, // a tie goes NW-SE
        {{10, 10}, {13, 7}, {{10, 10}, {11, 9}, {12, 8}, {13, 7}}},
        {{10, 10}, {8, 12}, {{10, 10}, {9, 11}, {8, 12}}},
        {{10, 10}, {7, 7}, {{10, 10}, {9, 9}, {8, 8}, {7, 7}}},
        {{10, 10}, {16, 11}, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}}, // stops level with the end
        {{1, 1}, {0, 0}, {{1, 1}, {0, 0}}},
        {{253, 3}, {255, 1}, {{253, 3}, {254, 2}}}, // x 255 left out
    };
    for (const Case& c : cases)
        EXPECT_EQ(wallLine(c.from, c.to), c.expected) << int{c.to.x} << "," << int{c.to.y};
}

TEST(WallRectangleTest, OutlinesAlongTheDiagonals) {
    EXPECT_EQ(wallRectangle({10, 10}, {10, 10}), (Cells{{10, 10}}));
    EXPECT_EQ(wallRectangle({10, 10}, {12, 12}), (Cells{{10, 10}, {11, 11}, {12, 12}}));
    // A square of side 2 along both diagonals: u 20..24, v 0..4.
    const Cells square = wallRectangle({10, 10}, {14, 10});
    EXPECT_EQ(square, (Cells{{10, 10}, {12, 8}, {11, 11}, {13, 9}, {12, 12}, {14, 10}, {11, 9}, {13, 11}}));
    // The same from the opposite corner lists the same cells.
    const Cells back = wallRectangle({14, 10}, {10, 10});
    EXPECT_EQ(std::set<Cell>(back.begin(), back.end()), std::set<Cell>(square.begin(), square.end()));
    EXPECT_EQ(back.size(), square.size());
    // Past the edge it is cut, never wrapped.
    for (Cell c : wallRectangle({1, 1}, {0, 6}))
        EXPECT_LE(c.x, 10) << int{c.x} << "," << int{c.y};
    for (Cell c : wallRectangle({250, 250}, {254, 254})) {
        EXPECT_GE(c.x, 240);
        EXPECT_GE(c.y, 240);
    }
}

MapDocument floorOf(std::initializer_list<std::pair<int, int>> tiles) {
    MapDocument doc;
    for (auto [x, y] : tiles)
        EXPECT_TRUE(doc.setTile(x, y, map::FloorTile{}));
    return doc;
}

TEST(FloorOutlineTest, OneTileHasItsFourCorners) {
    const MapDocument doc = floorOf({{10, 10}});
    const ArmMap outline = floorOutline(doc, FloorCell{10, 10}, 20000);
    const ArmMap expected = {{Cell{10, 10}, armSe | armSw},
                             {Cell{11, 11}, armNw | armSw},
                             {Cell{9, 11}, armSe | armNe},
                             {Cell{10, 12}, armNe | armNw}};
    EXPECT_EQ(outline, expected);
    EXPECT_EQ(outlineCells(outline), (Cells{{10, 10}, {9, 11}, {11, 11}, {10, 12}}));

    // Placed with the arms, the outline closes into four corners.
    const things::ThingDb db = testing::wallThings();
    WallPlacement p;
    p.minimapGroup = 100;
    const Edit e = placeWalls(doc, db, outlineCells(outline), p, &outline);
    EXPECT_EQ(testing::changed(e),
              (std::vector<testing::Changed>{{{10, 10}, 9}, {{9, 11}, 8}, {{11, 11}, 10}, {{10, 12}, 7}}));
}

TEST(FloorOutlineTest, AreaStopsAtWallsHolesAndTheLimit) {
    MapDocument doc = floorOf({{10, 10}, {11, 11}, {12, 12}});
    EXPECT_TRUE(floorOutline(doc, FloorCell{20, 20}, 20000).empty()); // no tile there
    EXPECT_EQ(floorOutline(doc, FloorCell{10, 10}, 3).size(), 8u);
    EXPECT_TRUE(floorOutline(doc, FloorCell{10, 10}, 2).empty());

    // A wall on the side between (10, 10) and (11, 11) splits the area; the
    // outline runs along the wall on both sides.
    testing::putWall(doc, 11, 11, 0); // SW-NE, along the shared side
    const ArmMap first = floorOutline(doc, FloorCell{10, 10}, 1);
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(first.at(Cell{11, 11}), armNw | armSw);
    const ArmMap second = floorOutline(doc, FloorCell{11, 11}, 2);
    EXPECT_EQ(second.at(Cell{11, 11}), armSe | armSw);
    EXPECT_EQ(first.at(Cell{10, 12}), armNe | armNw);
    EXPECT_EQ(second.at(Cell{10, 12}) & armNe, armNe);

    // A wall of facing 13 or above has no arms and blocks nothing.
    testing::putWall(doc, 11, 11, 13);
    EXPECT_TRUE(floorOutline(doc, FloorCell{10, 10}, 2).empty());
}

TEST(FloorOutlineTest, AnOpenFloorHasNoOutlineWithinTheLimit) {
    MapDocument doc;
    for (int y = -1; y <= 254; ++y)
        for (int x = 0; x <= 255; ++x)
            if (isTileCell(x, y))
                doc.setTile(x, y, map::FloorTile{});
    EXPECT_TRUE(floorOutline(doc, FloorCell{100, 100}, 20000).empty());
    // All of it, its edge cells kept on the lattice.
    const ArmMap all = floorOutline(doc, FloorCell{100, 100}, 40000);
    ASSERT_FALSE(all.empty());
    for (const auto& [cell, arms] : all) {
        EXPECT_LE(cell.x, 254);
        EXPECT_NE(arms, 0);
    }
}

} // namespace
} // namespace qor::mapedit
