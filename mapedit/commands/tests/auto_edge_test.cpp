// Edges computed from a tile's neighbours: the pieces of sides and corners,
// priorities, walls, holes, the options, and the edits of autoEdge and
// wallEdgeEdit.
#include "mapedit/commands/auto_edge.h"

#include "mapedit/commands/edge_pieces.h"
#include "mapedit/commands/tests/cell_sets.h"
#include "mapedit/commands/tests/floor_fixture.h"
#include "mapedit/edits/apply_edit.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using testing::at;
using testing::floorBox;
using testing::floorThings;
using testing::tileOf;
using testing::wallAt;
using testing::withNeighbours;

constexpr std::uint8_t grass = 0, dirt = 1, water = 2, lava = 3;
constexpr std::uint8_t blend = 0;

// The piece classes of a computed list (BlendEdge's positions are its
// classes), with the floor each shows.
std::vector<std::pair<int, int>> pieces(const std::vector<map::TileEdge>& edges) {
    std::vector<std::pair<int, int>> out;
    for (const map::TileEdge& e : edges)
        out.emplace_back(e.tile, edgePieceClass(3, 3, e.direction));
    return out;
}

struct AutoEdge : ::testing::Test {
    things::ThingDb db = floorThings();
    EdgeRules rules{db};
    EdgeOptions options;
    MapDocument doc;

    AutoEdge() { floorBox(doc, grass, 30, 30, 70, 70); }

    std::vector<map::TileEdge> at50() const { return computeEdges(doc, db, rules, options, {}, at(50, 50)); }
    void put(int x, int y, std::uint8_t floor) { doc.setTile(x, y, tileOf(floor)); }
};

TEST_F(AutoEdge, ATileAmongItsOwnFloorGetsNoEdges) {
    EXPECT_TRUE(at50().empty());
    EXPECT_TRUE(computeEdges(doc, db, rules, options, {}, at(80, 80)).empty()); // no tile
    EXPECT_TRUE(computeEdges(doc, db, rules, options, {}, at(50, 51)).empty()); // off the lattice
}

TEST_F(AutoEdge, SidesCornersAndTheirPieces) {
    struct Case {
        std::vector<int> neighbours; // of 0..7, all DirtDark
        std::vector<int> classes;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {10, 8}},
        {{0, 1, 2, 3, 4, 5, 6, 7}, {10, 8}},
        {{0, 1}, {11}},
        {{0, 1, 5}, {11}}, // the corner beside a lapped side adds no tip
        {{0}, {6}},
        {{1}, {3}},
        {{2}, {1}},
        {{3}, {4}},
        {{4}, {7}},
        {{5}, {5}},
        {{6}, {0}},
        {{7}, {2}},
        {{1, 2, 4}, {8, 7}},
        {{0, 2}, {6, 1}},
        {{0, 1, 2}, {11, 8}},
    };
    for (const Case& c : cases) {
        MapDocument before = doc;
        for (int i : c.neighbours)
            put(50 + floorNeighbours[std::size_t(i)].first, 50 + floorNeighbours[std::size_t(i)].second, dirt);
        std::vector<std::pair<int, int>> want;
        for (int k : c.classes)
            want.emplace_back(dirt, k);
        EXPECT_EQ(pieces(at50()), want) << ::testing::PrintToString(c.neighbours);
        doc = before;
    }
}

TEST_F(AutoEdge, LowerPrioritiesComeFirstTheHoleFirstAndThePaintedFloorLast) {
    put(51, 49, lava);  // NE
    put(51, 51, dirt);  // SE
    put(49, 51, water); // SW
    doc.setTile(49, 49, std::nullopt);
    options.holeTrim = blend;
    const auto edges = at50();
    EXPECT_EQ(pieces(edges), (std::vector<std::pair<int, int>>{{grass, 4}, {dirt, 3}, {water, 1}, {lava, 6}}));
    // A trim shows the tile's own floor at its own variation.
    EXPECT_EQ(edges[0].edge, blend);
    options.paintedOnTop = dirt;
    EXPECT_EQ(pieces(at50()), (std::vector<std::pair<int, int>>{{grass, 4}, {water, 1}, {lava, 6}, {dirt, 3}}));
    // Painted on top, the tile's own floor takes no laps.
    options.paintedOnTop = grass;
    EXPECT_EQ(pieces(at50()), (std::vector<std::pair<int, int>>{{grass, 4}}));
}

TEST_F(AutoEdge, PaintedOnTopLapsAgainstTheRulesAndOnlyLapKeepsTheOtherEdges) {
    doc.setTile(50, 50, tileOf(lava));
    // GrassNorm ranks below Lava: it laps only when painted on top.
    EXPECT_TRUE(at50().empty());
    options.paintedOnTop = grass;
    EXPECT_EQ(pieces(at50()), (std::vector<std::pair<int, int>>{{grass, 10}, {grass, 8}}));
    // With onlyLap DirtDark: the tile's edges of other floors stay in their
    // order, its DirtDark edge is recomputed, and only DirtDark laps.
    options = {};
    options.onlyLap = dirt;
    map::FloorTile t = tileOf(grass);
    t.edges = {{water, 0, blend, 1}, {dirt, 0, blend, 2}, {lava, 0, blend, 3}};
    doc.setTile(50, 50, t);
    put(51, 49, dirt);
    const auto edges = at50();
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0], (map::TileEdge{water, 0, blend, 1}));
    EXPECT_EQ(edges[1], (map::TileEdge{lava, 0, blend, 3}));
    EXPECT_EQ(pieces({edges[2]}), (std::vector<std::pair<int, int>>{{dirt, 6}}));
    options.cover = water;
    EXPECT_EQ(at50()[2].tile, water);
}

TEST_F(AutoEdge, WallsBlockLapsWhenAsked) {
    put(51, 49, dirt);
    // A wall with all four arms at the tile's corner (50, 50): its SE arm
    // runs along the NE side.
    wallAt(doc, 50, 50, 2);
    EXPECT_TRUE(at50().empty());
    options.wallBlock = false;
    EXPECT_EQ(pieces(at50()), (std::vector<std::pair<int, int>>{{dirt, 6}}));
}

TEST_F(AutoEdge, HolesTrimOnlyInsideTheMap) {
    doc.setTile(51, 49, std::nullopt);
    EXPECT_TRUE(at50().empty());
    options.holeTrim = blend;
    EXPECT_EQ(pieces(at50()), (std::vector<std::pair<int, int>>{{grass, 6}}));
    // A tile at the map's top-left corner: its neighbours off the map never
    // trim it.
    MapDocument edge;
    floorBox(edge, grass, 0, -1, 4, 4);
    EXPECT_TRUE(computeEdges(edge, db, rules, options, {}, at(0, 0)).empty());
}

TEST_F(AutoEdge, TheSideSeedPicksVariationsNotPieces) {
    // BlendEdge as a 4 x 3 set: class 6 (the NE side) at positions 7 and 8.
    db.edges[blend].rows = 4;
    db.edges[blend].columns = 3;
    db.edges[blend].images.resize(14);
    put(51, 49, dirt);
    std::set<int> positions;
    for (std::uint32_t seed = 0; seed < 16; ++seed) {
        options.sideSeed = seed;
        const auto a = at50();
        EXPECT_EQ(a, at50());
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(edgePieceClass(4, 3, a[0].direction), 6);
        positions.insert(a[0].direction);
    }
    EXPECT_EQ(positions, (std::set<int>{7, 8}));
}

TEST_F(AutoEdge, AtMost255EdgesAndIndicesThatDoNotFitAByteAddNone) {
    things::ThingDb big = db;
    big.edges.resize(300, big.edges[blend]);
    EdgeRules wide(big);
    wide.setOverride(dirt, grass, {LapKind::Blend, 299}, true);
    put(51, 49, dirt);
    EXPECT_TRUE(computeEdges(doc, big, wide, options, {}, at(50, 50)).empty());
    // A tile that already holds 255 edges of another floor keeps them and
    // gains none.
    map::FloorTile full = tileOf(grass);
    full.edges.assign(255, map::TileEdge{water, 0, blend, 0});
    doc.setTile(50, 50, full);
    options.onlyLap = dirt;
    EXPECT_EQ(computeEdges(doc, db, rules, options, {}, at(50, 50)).size(), 255u);
}

TEST_F(AutoEdge, AutoEdgeSkipsExcludedAndHandEditedTilesAndCountsItsChanges) {
    floorBox(doc, dirt, 52, 30, 70, 70); // DirtDark east of x 51
    std::set<FloorCell> all;
    for (int y = 30; y <= 70; ++y)
        for (int x = 30; x <= 70; ++x)
            if (isTileCell(x, y))
                all.insert(at(x, y));
    const Edit edit = autoEdge(doc, db, rules, options, all, {at(51, 51)});
    ASSERT_EQ(edit.ops.size(), 1u);
    const auto& changes = std::get<TilesOp>(edit.ops[0]).changes;
    EXPECT_EQ(edit.label, "Auto-edge " + std::to_string(changes.size()) + " tiles");
    for (const TileChange& c : changes) {
        EXPECT_EQ(c.tile->tile, grass) << c.x << "," << c.y; // DirtDark laps over GrassNorm only
        EXPECT_FALSE(c.x == 51 && c.y == 51);
    }
    MapDocument edged = doc;
    apply(edged, edit);
    EXPECT_EQ(autoEdge(edged, db, rules, options, all, {}).label, "Auto-edge 1 tile"); // the hand-edited one
    const Edit none = autoEdge(edged, db, rules, options, all, {at(51, 51)});
    EXPECT_EQ(none.label, "Auto-edge 0 tiles");
    EXPECT_TRUE(none.ops.empty());
    options.exclude = grass;
    EXPECT_EQ(autoEdge(doc, db, rules, options, all, {}).label, "Auto-edge 0 tiles");
}

TEST_F(AutoEdge, RecomputeWritesOnlyWhatDiffersAfterReadingEverything) {
    floorBox(doc, dirt, 52, 30, 70, 70);
    const std::set<FloorCell> cells = {at(50, 50), at(51, 51), at(52, 52), at(90, 90)};
    MapDocument live = doc;
    const std::vector<FloorCell> written = recomputeEdges(live, db, rules, options, {}, cells, {});
    EXPECT_EQ(written, (std::vector<FloorCell>{at(50, 50), at(51, 51)}));
    MapDocument viaEdit = doc;
    apply(viaEdit, autoEdge(doc, db, rules, options, cells, {}));
    EXPECT_EQ(live.tiles, viaEdit.tiles);
    EXPECT_TRUE(recomputeEdges(live, db, rules, options, {}, cells, {}).empty());
}

TEST_F(AutoEdge, WallEdgeEditComputesWithTheWallsStanding) {
    floorBox(doc, dirt, 52, 30, 70, 70);
    apply(doc, autoEdge(doc, db, rules, options, withNeighbours({at(51, 51)}), {}));
    ASSERT_FALSE(doc.tileAt(51, 51)->edges.empty());
    // A wall with all four arms at (52, 52), the corner (51, 51) shares
    // with its DirtDark neighbours at (52, 50), (52, 52) and (53, 51).
    Edit wallEdit;
    wallEdit.label = "Place 1 wall";
    WallState s;
    s.wall.x = 52;
    s.wall.y = 52;
    s.wall.facing = 2;
    s.wall.minimapGroup = 100;
    wallEdit.ops.push_back(WallsOp{{WallChange{Cell{52, 52}, s}}});
    const Edit edit = wallEdgeEdit(doc, db, rules, options, wallEdit, {});
    EXPECT_EQ(edit.label, "Place 1 wall");
    ASSERT_EQ(edit.ops.size(), 2u);
    EXPECT_EQ(edit.ops[0], wallEdit.ops[0]);
    MapDocument after = doc;
    apply(after, edit);
    // The wall's arms run along both DirtDark sides of (51, 51) and across
    // its corner: it loses its laps.
    EXPECT_TRUE(after.tileAt(51, 51)->edges.empty());
    Edit noWalls{"Paint", {TilesOp{}}};
    EXPECT_EQ(wallEdgeEdit(doc, db, rules, options, noWalls, {}), noWalls);
    options.wallBlock = false;
    EXPECT_EQ(wallEdgeEdit(doc, db, rules, options, wallEdit, {}).ops.size(), 1u);
}

} // namespace
} // namespace qor::mapedit
