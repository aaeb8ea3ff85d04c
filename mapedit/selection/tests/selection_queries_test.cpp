// Grid geometry, regions, picking, region selection, bounds and the set
// operations of the selection.
#include "selection_fixture.h"

#include "mapedit/selection/selection_queries.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(GridGeometry, TileUnderAPoint) {
    struct Case {
        WorldPoint p;
        std::optional<FloorCell> tile;
    } cases[] = {
        {{12, 35}, FloorCell{0, 0}},
        {{35, 35}, FloorCell{2, 0}}, // the corner of (0, 0) and (2, 0): halves away from zero
        {{35, 12}, FloorCell{1, -1}},
        {{12 + 255 * 23, 58}, FloorCell{255, 1}},
        {{12 + 256 * 23, 35}, std::nullopt}, // x 256
        {{12, 35 + 256 * 23}, std::nullopt},
        {{nan, 35}, std::nullopt},
        {{12, inf}, std::nullopt},
        {{3e38f, -3e38f}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tileAt(c.p), c.tile) << c.p.x << "," << c.p.y;
}

TEST(GridGeometry, WallCellUnderAPoint) {
    struct Case {
        WorldPoint p;
        std::optional<Cell> cell;
    } cases[] = {
        {{0, 0}, Cell{0, 0}},           {{22.9f, 23}, Cell{0, 1}},  {{-0.5f, 10}, std::nullopt},
        {{5887, 5887}, Cell{255, 255}}, {{5888, 0}, std::nullopt},  {{nan, 0}, std::nullopt},
        {{0, inf}, std::nullopt},       {{1e30f, 0}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wallCellAt(c.p), c.cell) << c.p.x << "," << c.p.y;
    EXPECT_EQ(wallCellCentre(Cell{3, 4}), (WorldPoint{80.5f, 103.5f}));
    EXPECT_EQ(cellCentre(FloorCell{2, 0}), (WorldPoint{58, 35}));
    EXPECT_TRUE(isTileCell(255, -1));
    EXPECT_FALSE(isTileCell(1, 0));
    EXPECT_FALSE(isTileCell(0, 256 - 2 + 2)); // y 256
    EXPECT_FALSE(isTileCell(-1, 1));
}

TEST(Regions, BoxesAndLasso) {
    const Region box{Region::box, {{46, 40}, {0, 0}}};
    EXPECT_TRUE(regionContains(box, {0, 40})); // an edge is inside
    EXPECT_TRUE(regionContains(Region{Region::box, {{0, 40}, {46, 0}}}, {46, 20}));
    EXPECT_FALSE(regionContains(box, {47, 20}));
    const Region diamond{Region::box45, {{0, 0}, {46, 0}}};
    EXPECT_TRUE(regionContains(diamond, {23, 0}));
    EXPECT_TRUE(regionContains(diamond, {23, 23}));
    EXPECT_FALSE(regionContains(diamond, {23, 24}));
    const Region lasso{Region::lasso, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
    EXPECT_TRUE(regionContains(lasso, {50, 50}));
    EXPECT_FALSE(regionContains(lasso, {150, 50}));
    EXPECT_FALSE(regionContains(Region{Region::lasso, {{5, 5}}}, {5, 5}));
    EXPECT_FALSE(regionContains(Region{}, {0, 0}));

    EXPECT_EQ(regionOutline(box), (std::vector<WorldPoint>{{46, 40}, {0, 40}, {0, 0}, {46, 0}}));
    EXPECT_EQ(regionOutline(diamond), (std::vector<WorldPoint>{{0, 0}, {23, -23}, {46, 0}, {23, 23}}));
    EXPECT_EQ(regionOutline(lasso), lasso.points);
    EXPECT_TRUE(regionOutline(Region{}).empty());
}

TEST(Picking, OrderAndTies) {
    MapDocument doc;
    put(doc, "Barrel", 90, 100);
    const std::uint32_t high = put(doc, "Barrel", 110, 100);
    const std::uint32_t chest = put(doc, "Chest", 300, 300);
    put(doc, "RedPotion", 300, 300, chest); // carried: never picked
    wall(doc, 13, 13);
    tile(doc, 12, 12);
    const KindFilter all;
    // Objects at equal distance: the higher id.
    EXPECT_EQ(pickAt(doc, all, {100, 100}, 12).objects, std::set<std::uint32_t>{high});
    EXPECT_EQ(pickAt(doc, all, {300, 300}, 12).objects, std::set<std::uint32_t>{chest});
    // Waypoints at equal distance: the later in document order, over a nearer object.
    waypoint(doc, 7, 95, 90);
    waypoint(doc, 3, 105, 90);
    EXPECT_EQ(pickAt(doc, all, {100, 90}, 6), (Selection{.waypoints = {3}}));
    EXPECT_EQ(pickAt(doc, KindFilter{true, true, true, false}, {100, 90}, 15).objects.size(), 1u);
    // An object within the radius wins over the wall under the point.
    put(doc, "Barrel", 13 * 23 + 5, 13 * 23 + 5);
    EXPECT_FALSE(pickAt(doc, all, {13 * 23 + 11.5f, 13 * 23 + 11.5f}, 12).objects.empty());
    EXPECT_EQ(pickAt(doc, all, {13 * 23 + 20, 13 * 23 + 20}, 2), (Selection{.walls = {Cell{13, 13}}}));
    // No wall under the point: the tile under it, when tiles are picked.
    const WorldPoint onTile = cellCentre(FloorCell{12, 12});
    EXPECT_EQ(pickAt(doc, all, onTile, 2), (Selection{.tiles = {FloorCell{12, 12}}}));
    EXPECT_TRUE(pickAt(doc, KindFilter{true, true, false, true}, onTile, 2).empty());
    EXPECT_TRUE(pickAt(doc, all, {nan, nan}, 12).empty());
}

TEST(RegionSelection, KindsAndCentres) {
    MapDocument doc;
    const std::uint32_t a = put(doc, "Barrel", 10, 10);
    put(doc, "RedPotion", 10, 10, a);
    put(doc, "Barrel", 200, 10);
    waypoint(doc, 1, 20, 20);
    wall(doc, 1, 0); // centre (34.5, 11.5)
    wall(doc, 3, 0); // centre (80.5, 11.5)
    tile(doc, 0, 0); // centre (12, 35)
    tile(doc, 1, 1); // centre (35, 58)
    const Region box{Region::box, {{0, 0}, {40, 40}}};
    EXPECT_EQ(selectInRegion(doc, box, KindFilter{}), (Selection{{a}, {Cell{1, 0}}, {FloorCell{0, 0}}, {1}, {}}));
    EXPECT_EQ(selectInRegion(doc, box, KindFilter{false, true, false, false}), (Selection{.walls = {Cell{1, 0}}}));
    const Selection all = selectAll(doc, KindFilter{});
    EXPECT_EQ(all.objects.size(), 2u); // the carried potion is not taken
    EXPECT_EQ(all.walls.size(), 2u);
    EXPECT_EQ(all.tiles, (std::set<FloorCell>{{0, 0}, {1, 1}}));
    EXPECT_EQ(selectOfType(doc, "Barrel").objects.size(), 2u);
    EXPECT_TRUE(selectOfType(doc, "barrel").empty());
}

TEST(RegionSelection, LassoOverEveryTileAgreesWithThePointTest) {
    MapDocument doc;
    for (int y = -1; y <= 40; ++y)
        for (int x = (y + 2) % 2; x <= 40; x += 2)
            tile(doc, x, y);
    for (std::uint8_t x = 0; x < 40; ++x)
        wall(doc, x, static_cast<std::uint8_t>(x / 2));
    // A self-crossing star with a vertex on a tile row.
    const Region star{Region::lasso, {{60, 58}, {900, 300}, {100, 900}, {500, 10}, {850, 880}, {60, 58}}};
    const Selection got = selectInRegion(doc, star, KindFilter{});
    Selection want;
    for (const FloorCell c : selectAll(doc, KindFilter{false, false, true, false}).tiles)
        if (regionContains(star, cellCentre(c)))
            want.tiles.insert(c);
    for (const auto& [cell, w] : doc.walls)
        if (regionContains(star, wallCellCentre(cell)))
            want.walls.insert(cell);
    EXPECT_EQ(got, want);
    EXPECT_FALSE(want.tiles.empty());
    EXPECT_LT(want.tiles.size(), selectAll(doc, KindFilter{}).tiles.size());
}

TEST(SelectionBounds, WallTileAndMissingMembers) {
    MapDocument doc;
    EXPECT_EQ(selectionBounds(doc, Selection{.walls = {Cell{3, 4}}}), (WorldBounds{69, 92, 92, 115}));
    EXPECT_EQ(selectionBounds(doc, Selection{.tiles = {FloorCell{0, 0}}}), (WorldBounds{-11, 12, 35, 58}));
    const std::uint32_t chest = put(doc, "Chest", 100, 50);
    const std::uint32_t potion = put(doc, "RedPotion", 300, 400, chest);
    waypoint(doc, 5, 10, 20);
    EXPECT_EQ(selectionBounds(doc, Selection{.objects = {potion, 999}, .waypoints = {5, 6}}),
              (WorldBounds{10, 20, 300, 400}));
    EXPECT_FALSE(selectionBounds(doc, Selection{.objects = {999}, .waypoints = {6}, .polygons = {1}}));
}

TEST(SelectionSets, PruneToggleSubtract) {
    MapDocument doc = blankDoc();
    wall(doc, 1, 1);
    wall(doc, 2, 1);
    tile(doc, 2, 2);
    waypoint(doc, 4, 10, 10);
    Selection sel{{}, {Cell{1, 1}, Cell{2, 1}}, {FloorCell{2, 2}, FloorCell{4, 4}}, {4, 5}, {1}};
    doc.removeWall(Cell{1, 1});
    // The undo of an object's creation drops its id.
    const Edit created{"add", {AddObjectsOp{{{doc.nextObjectId, record("Barrel", 5, 5)}}}}};
    const std::uint32_t id = doc.nextObjectId;
    const Edit undo = apply(doc, created);
    sel.objects.insert(id);
    apply(doc, undo);
    sel.prune(doc);
    EXPECT_EQ(sel, (Selection{{}, {Cell{2, 1}}, {FloorCell{2, 2}}, {4}, {}}));

    Selection t{.objects = {1}, .walls = {Cell{2, 1}}};
    t.toggle(Selection{.objects = {1, 2}});
    EXPECT_EQ(t, (Selection{.objects = {2}, .walls = {Cell{2, 1}}}));
    const Selection before = t;
    t.subtract(Selection{});
    EXPECT_EQ(t, before);
    t.add(Selection{.waypoints = {9}, .polygons = {3}});
    EXPECT_EQ(t.size(), 4u);
    Selection u = t;
    u.toggle(u); // with itself: every member is present, so all go
    EXPECT_TRUE(u.empty());
    t.subtract(t);
    EXPECT_TRUE(t.empty());
}

// A mirror compares equal at once and stays so until either side changes;
// every change, a copy's and a move's included, makes the two compare by
// their members again: a mirror never passes for a changed selection.
TEST(SelectionSets, AMirrorIsEqualUntilEitherSideChanges) {
    MapDocument doc;
    Selection shown;
    Selection now{.objects = {1, 2}, .tiles = {FloorCell{0, 0}, FloorCell{2, 0}}};
    shown.mirror(now);
    EXPECT_EQ(shown, now);
    struct Change {
        const char* what;
        void (*apply)(Selection&);
    } changes[] = {
        {"add", [](Selection& s) { s.add(Selection{.waypoints = {7}}); }},
        {"subtract", [](Selection& s) { s.subtract(Selection{.objects = {1}}); }},
        {"toggle", [](Selection& s) { s.toggle(Selection{.objects = {5}}); }},
        {"prune", [](Selection& s) { s.prune(MapDocument{}); }},
        {"direct, then changed()",
         [](Selection& s) {
             s.walls.insert(Cell{3, 3});
             s.changed();
         }},
        {"assigned a copy",
         [](Selection& s) {
             Selection other = s;
             other.objects.insert(9);
             s = other;
         }},
        {"moved into", [](Selection& s) { s = Selection{.polygons = {4}}; }},
    };
    for (const Change& c : changes) {
        Selection changed = now;
        Selection mirror;
        mirror.mirror(changed);
        c.apply(changed);
        EXPECT_FALSE(mirror == changed) << c.what;
        mirror.mirror(changed);
        EXPECT_EQ(mirror, changed) << c.what;
    }
    // Plain copies compare by their members, as do selections built apart.
    Selection copy = now;
    copy.objects.insert(3);
    EXPECT_FALSE(copy == now);
    EXPECT_EQ((Selection{.objects = {1}}), (Selection{.objects = {1}}));
    // A prune that drops nothing keeps the mirror equal at once.
    Selection kept;
    Selection none{};
    kept.mirror(none);
    none.prune(doc);
    EXPECT_EQ(kept.stamp, none.stamp);
}

} // namespace
