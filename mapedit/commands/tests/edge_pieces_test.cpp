// Piece classes of edge sets, the choice of a usable piece, walls on tile
// borders and the cell sets round walls and tiles.
#include "mapedit/commands/edge_pieces.h"

#include "mapedit/commands/tests/floor_fixture.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using testing::at;
using testing::floorThings;
using testing::wallAt;

std::vector<int> classes(int w, int h) {
    std::vector<int> out;
    for (int i = 0; i < 2 * (w + h); ++i)
        out.push_back(edgePieceClass(w, h, i));
    return out;
}

TEST(EdgePieceClass, ClassesOfThreeByThreeFourByTwoAndFiveByFourSets) {
    EXPECT_EQ(classes(3, 3), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(classes(4, 2), (std::vector<int>{0, 1, 1, 2, 5, 6, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(classes(5, 4), (std::vector<int>{0, 1, 1, 1, 2, 3, 4, 3, 4, 5, 6, 6, 6, 7, 8, 9, 10, 11}));
    for (auto [w, h, i] : {std::tuple{0, 3, 0}, {3, 0, 0}, {3, 3, -1}, {3, 3, 12}, {-2, 1, 0}})
        EXPECT_EQ(edgePieceClass(w, h, i), -1) << w << "x" << h << " " << i;
    EXPECT_EQ(edgeVariantsOfClass(5, 4, 6), (std::vector<int>{10, 11, 12}));
    EXPECT_TRUE(edgeVariantsOfClass(4, 2, 3).empty());
    EXPECT_TRUE(edgeVariantsOfClass(0, 0, 0).empty());
    EXPECT_EQ(edgePieceClassName(8), "SE+SW");
    EXPECT_EQ(edgePieceClassName(0), "S point");
    EXPECT_EQ(edgePieceClassName(12), "");
}

TEST(PickEdgeVariant, TakesUsablePiecesOnly) {
    const things::ThingDb db = floorThings();
    // Short (4 x 2) has images for positions 0..5 only: class 6 has
    // positions 5 and 6, and only 5 is usable; class 7 (position 7) none.
    EXPECT_EQ(pickEdgeVariant(db, 2, 6, 0), 5);
    EXPECT_EQ(pickEdgeVariant(db, 2, 6, 1), 5);
    EXPECT_EQ(pickEdgeVariant(db, 2, 7, 0), -1);
    EXPECT_EQ(pickEdgeVariant(db, 2, 3, 0), -1); // no position has the class
    // Two candidates: class 1 at positions 1 and 2.
    EXPECT_EQ(pickEdgeVariant(db, 2, 1, 0), 1);
    EXPECT_EQ(pickEdgeVariant(db, 2, 1, 1), 2);
    EXPECT_EQ(pickEdgeVariant(db, 2, 1, 0xFFFFFFFFu), 2);
    EXPECT_EQ(pickEdgeVariant(db, 9, 1, 0), -1);
    EXPECT_EQ(pickEdgeVariant(db, -1, 1, 0), -1);
    // DenseGrassEdge's position 5 is never used, even by the hash that
    // would pick it.
    for (std::uint32_t h = 0; h < 8; ++h) {
        EXPECT_EQ(pickEdgeVariant(db, 1, 5, h), -1);
        EXPECT_EQ(pickEdgeVariant(db, 0, 5, h), 5);
    }
    EXPECT_FALSE(edgeVariantUsable(db, 1, 5));
    EXPECT_TRUE(edgeVariantUsable(db, 1, 4));
    EXPECT_FALSE(edgeVariantUsable(db, 0, 12));
}

TEST(WallSides, FollowTheArmsOfEachFacing) {
    const std::uint8_t arms[13] = {6, 9, 15, 7, 11, 14, 13, 3, 10, 12, 5, 6, 9};
    for (std::uint8_t f = 0; f <= 14; ++f) {
        MapDocument doc;
        wallAt(doc, 20, 20, f);
        EXPECT_EQ(wallSides(doc, 20, 20), f <= 12 ? arms[f] : 0) << int(f);
        wallAt(doc, 20, 20, static_cast<std::uint8_t>(f | 0x80));
        EXPECT_EQ(wallSides(doc, 20, 20), f <= 12 ? arms[f] : 0) << int(f) << " with bit 7";
    }
    MapDocument doc;
    EXPECT_EQ(wallSides(doc, 20, 20), 0);
    EXPECT_EQ(wallSides(doc, -1, 20), 0);
    EXPECT_EQ(wallSides(doc, 20, 256), 0);
}

TEST(WallBlocks, AWallBlocksTheSidesAndCornersItsArmsRunAlong) {
    // Facing 0 (arms NE and SW) at the tile's first corner (x, y).
    MapDocument doc;
    wallAt(doc, 40, 40, 0);
    const FloorCell tile = at(40, 40);
    std::vector<bool> blocked;
    for (int i = 0; i < 8; ++i)
        blocked.push_back(wallBlocks(doc, tile, i));
    EXPECT_EQ(blocked, (std::vector<bool>{false, false, false, true, true, false, false, false}));
    // Facing 2 (all arms): every side ending at the cell and the corner
    // crossing through it.
    MapDocument cross;
    wallAt(cross, 40, 40, 2);
    blocked.clear();
    for (int i = 0; i < 8; ++i)
        blocked.push_back(wallBlocks(cross, tile, i));
    EXPECT_EQ(blocked, (std::vector<bool>{true, false, false, true, true, false, false, false}));
    // The same wall seen from the tiles that have it as another corner.
    EXPECT_TRUE(wallBlocks(cross, at(39, 39), 5)); // corner E of (39, 39) is (40, 40)
    EXPECT_TRUE(wallBlocks(cross, at(40, 38), 6));
    EXPECT_TRUE(wallBlocks(cross, at(41, 39), 7));
    EXPECT_TRUE(wallBlocks(cross, at(41, 39), 2));
    EXPECT_FALSE(wallBlocks(cross, tile, 8));
    // A facing above 12 blocks nothing.
    MapDocument odd;
    wallAt(odd, 40, 40, 13);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(wallBlocks(odd, tile, i)) << i;
}

TEST(CellSets, TilesAroundWallsStayOnTheMap) {
    EXPECT_EQ(tilesAroundWalls({Cell{10, 10}}), (std::set<FloorCell>{at(10, 10), at(9, 9), at(10, 8), at(11, 9)}));
    // On the map's edge only the corner tiles inside it.
    EXPECT_EQ(tilesAroundWalls({Cell{0, 0}}), (std::set<FloorCell>{at(0, 0), at(1, -1)}));
}

} // namespace
} // namespace qor::mapedit
