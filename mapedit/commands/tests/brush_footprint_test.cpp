// The cells of a dab: each shape at size 1, Diamond 3, sizes clamped,
// points off the map, and the soft rim's noise.
#include "mapedit/commands/brush_footprint.h"

#include "mapedit/commands/tests/floor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace qor::mapedit {
namespace {

using testing::at;

const WorldPoint centre = cellCentre(at(100, 100));

std::set<FloorCell> cellSet(const std::vector<FloorCell>& cells) {
    return {cells.begin(), cells.end()};
}

TEST(BrushCells, SizeOneIsTheCellAloneInEveryShape) {
    for (BrushShape shape : {BrushShape::Round, BrushShape::Square, BrushShape::Diamond})
        EXPECT_EQ(brushCells(shape, 1, 1.0f, 0.0f, 1, centre), std::vector<FloorCell>{at(100, 100)}) << int(shape);
}

TEST(BrushCells, DiamondThreeIsTheBlockAlongTheDiagonals) {
    const std::set<FloorCell> want = {at(100, 100), at(101, 99),  at(101, 101), at(99, 101), at(99, 99),
                                      at(100, 98),  at(102, 100), at(100, 102), at(98, 100)};
    EXPECT_EQ(cellSet(brushCells(BrushShape::Diamond, 3, 1.0f, 0.0f, 1, centre)), want);
}

TEST(BrushCells, SizesAreClampedAndCellsComeInSearchOrder) {
    for (BrushShape shape : {BrushShape::Round, BrushShape::Square, BrushShape::Diamond}) {
        EXPECT_EQ(brushCells(shape, 0, 1, 0, 1, centre), brushCells(shape, 1, 1, 0, 1, centre));
        EXPECT_EQ(brushCells(shape, -40, 1, 0, 1, centre), brushCells(shape, 1, 1, 0, 1, centre));
        EXPECT_EQ(brushCells(shape, 400, 1, 0, 1, centre), brushCells(shape, 16, 1, 0, 1, centre));
        EXPECT_NE(brushCells(shape, 15, 1, 0, 1, centre), brushCells(shape, 16, 1, 0, 1, centre));
    }
    const std::vector<FloorCell> cells = brushCells(BrushShape::Round, 6, 1, 0, 1, centre);
    for (std::size_t i = 1; i < cells.size(); ++i)
        ASSERT_LT(cells[i - 1], cells[i]);
    // An unknown shape takes the whole search square, 6 cells each way: the
    // 7 x 7 and 6 x 6 cells of it on the lattice.
    EXPECT_EQ(brushCells(static_cast<BrushShape>(9), 1, 1, 0, 1, centre).size(), 7u * 7u + 6u * 6u);
}

TEST(BrushCells, PointsOffTheMapGiveNoCellsAndTheEdgeOnlyInsideCells) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (WorldPoint p : {WorldPoint{-500, -500}, WorldPoint{9000, 100}, WorldPoint{nan, 100}, WorldPoint{100, inf},
                         WorldPoint{-inf, -inf}, WorldPoint{1e30f, 1e30f}})
        EXPECT_TRUE(brushCells(BrushShape::Round, 8, 0.3f, 1.0f, 3, p).empty()) << p.x << "," << p.y;
    const std::vector<FloorCell> corner = brushCells(BrushShape::Square, 8, 1, 0, 1, cellCentre(at(0, 0)));
    EXPECT_FALSE(corner.empty());
    for (FloorCell c : corner)
        EXPECT_TRUE(isTileCell(c.x, c.y)) << c.x << "," << c.y;
    EXPECT_EQ(nearestFloorCell(WorldPoint{nan, 0}), std::nullopt);
    EXPECT_EQ(nearestFloorCell(centre), at(100, 100));
}

TEST(BrushCells, HardnessOneIgnoresNoiseAndASoftRimFollowsItsSeed) {
    const WorldPoint p{centre.x + 7, centre.y - 5};
    const auto crisp = brushCells(BrushShape::Round, 9, 1, 0, 1, p);
    for (std::uint32_t seed : {1u, 2u, 77u})
        for (float noise : {0.0f, 0.5f, 1.0f})
            EXPECT_EQ(brushCells(BrushShape::Round, 9, 1, noise, seed, p), crisp);
    EXPECT_EQ(brushCells(BrushShape::Round, 9, 0.2f, 1, 5, p), brushCells(BrushShape::Round, 9, 0.2f, 1, 5, p));
    bool differs = false;
    for (std::uint32_t seed = 2; seed < 12 && !differs; ++seed)
        differs = brushCells(BrushShape::Round, 9, 0.2f, 1, seed, p) != brushCells(BrushShape::Round, 9, 0.2f, 1, 1, p);
    EXPECT_TRUE(differs);
    // Without noise the soft rim is the outline at t = 0.5: hardness 0 keeps
    // d <= 0.75, so a size-4 round brush keeps the side neighbours (d 0.5)
    // and drops cells two sides away (d 1).
    const std::set<FloorCell> soft = cellSet(brushCells(BrushShape::Round, 4, 0, 0, 1, centre));
    EXPECT_TRUE(soft.contains(at(101, 101)));
    EXPECT_FALSE(soft.contains(at(102, 102)));
}

TEST(BrushCells, TheCentreIsAlwaysTaken) {
    // Far off the centre of its cell, a tiny crisp brush still takes it.
    const WorldPoint p{centre.x + 11, centre.y + 11};
    const auto cells = brushCells(BrushShape::Round, 1, 0.0f, -1.0f, 1, p);
    ASSERT_FALSE(cells.empty());
    EXPECT_TRUE(cellSet(cells).contains(*nearestFloorCell(p)));
}

} // namespace
} // namespace qor::mapedit
