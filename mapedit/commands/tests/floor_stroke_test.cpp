// Floor brush strokes: painted and erased back, Fill's limit and walls,
// Smooth's vote, Replace and Erase over holes, hand-edited cells, labels,
// and the edit giving what the stroke showed.
#include "mapedit/commands/floor_stroke.h"

#include "mapedit/commands/tests/floor_fixture.h"
#include "mapedit/edits/apply_edit.h"

#include <gtest/gtest.h>

#include <limits>

namespace qor::mapedit {
namespace {

using testing::at;
using testing::floorBox;
using testing::floorThings;
using testing::tileOf;
using testing::wallAt;

constexpr std::uint8_t grass = 0, dirt = 1, water = 2, checker = 4;

struct Strokes : ::testing::Test {
    things::ThingDb db = floorThings();
    EdgeRules rules{db};
    MapDocument doc;

    Strokes() { floorBox(doc, grass, 40, 40, 60, 60); }

    StrokeSettings settings(FloorMode mode, std::uint8_t floor = dirt) const {
        StrokeSettings s;
        s.mode = mode;
        s.floor = floor;
        return s;
    }
    // Runs a stroke of dabs and checks what finishing it promises: the
    // document as before, and the edit applied giving what the stroke
    // showed.
    Edit stroke(const StrokeSettings& s, const std::vector<FloorCell>& dabs, std::set<FloorCell> hand = {}) {
        const MapDocument before = doc;
        FloorStroke st(doc, db, rules, s, std::move(hand));
        for (FloorCell c : dabs)
            st.dab(cellCentre(c));
        const MapDocument shown = doc;
        const Edit edit = st.finish();
        EXPECT_EQ(doc, before);
        MapDocument after = doc;
        apply(after, edit);
        EXPECT_EQ(after.tiles, shown.tiles);
        return edit;
    }
    std::size_t changes(const Edit& e) const { return e.ops.empty() ? 0 : std::get<TilesOp>(e.ops[0]).changes.size(); }
};

TEST_F(Strokes, PaintOverTheBrushFloorLeavesTilesAsTheyAre) {
    map::FloorTile kept = tileOf(dirt, 0);
    kept.extra1 = 9;
    kept.edges = {{water, 0, 0, 2}};
    doc.setTile(50, 50, kept);
    StrokeSettings s = settings(FloorMode::Paint);
    s.size = 1;
    s.autoEdge = false;
    EXPECT_TRUE(stroke(s, {at(50, 50)}).ops.empty());
    EXPECT_EQ(*doc.tileAt(50, 50), kept);
}

TEST_F(Strokes, APaintAndEraseBackWithinOneStrokeIsNoChange) {
    StrokeSettings s = settings(FloorMode::Paint);
    FloorStroke st(doc, db, rules, s, {});
    const std::vector<FloorCell> touched = st.dab(cellCentre(at(50, 50)));
    EXPECT_FALSE(touched.empty());
    EXPECT_TRUE(std::is_sorted(touched.begin(), touched.end()));
    EXPECT_EQ(doc.tileAt(50, 50)->tile, dirt);
    // Repaint the same cells back to grass.
    const MapDocument painted = doc;
    FloorStroke back(doc, db, rules, settings(FloorMode::Paint, grass), {});
    back.dab(cellCentre(at(50, 50)));
    const Edit undoEdit = back.finish();
    EXPECT_EQ(doc, painted);
    apply(doc, undoEdit);
    std::vector<FloorCell> restored;
    const Edit edit = st.finish(&restored);
    // The first stroke's saved tiles equal what the document holds now.
    EXPECT_TRUE(edit.ops.empty());
    EXPECT_EQ(edit.label, "");
    EXPECT_TRUE(restored.empty());
}

TEST_F(Strokes, LabelsFollowTheMode) {
    StrokeSettings s = settings(FloorMode::Paint);
    s.size = 1;
    s.autoEdge = false;
    EXPECT_EQ(stroke(s, {at(50, 50)}).label, "Paint DirtDark (1 tile)");
    // Size 3 round: the cell, its sides and its corner neighbours.
    s.size = 3;
    EXPECT_EQ(stroke(s, {at(50, 50)}).label, "Paint DirtDark (9 tiles)");
    // A floor past the list makes no tile: painting it clears.
    s.floor = 77;
    EXPECT_EQ(stroke(s, {at(50, 50)}).label, "Paint floor (9 tiles)");
    s.mode = FloorMode::Erase;
    EXPECT_EQ(stroke(s, {at(50, 50)}).label, "Erase floor (9 tiles)");
    s.mode = FloorMode::Replace;
    s.floor = water;
    s.replaceFloor = grass;
    EXPECT_EQ(stroke(s, {at(50, 50)}).label, "Replace with Water (9 tiles)");
    s.replaceFloor = dirt;
    EXPECT_EQ(stroke(s, {at(50, 50)}).label, "");
    s.mode = FloorMode::Fill;
    EXPECT_EQ(stroke(s, {at(50, 50)}).label, "Fill with Water (" + std::to_string(doc.tiles.tileCount()) + " tiles)");
}

TEST_F(Strokes, EraseAndReplaceNeverCreateTilesInHoles) {
    MapDocument empty;
    doc = empty;
    for (FloorMode mode : {FloorMode::Erase, FloorMode::Replace, FloorMode::Smooth})
        EXPECT_TRUE(stroke(settings(mode), {at(50, 50), at(60, 60)}).ops.empty()) << int(mode);
    const Edit painted = stroke(settings(FloorMode::Paint), {at(50, 50)});
    EXPECT_EQ(changes(painted), 9u);
}

TEST_F(Strokes, FillTakesARegionOfAtMostFillLimitCellsOnce) {
    // A region of eight cells of Water inside the grass.
    MapDocument base = doc;
    floorBox(base, water, 45, 45, 48, 48);
    std::size_t region = 0;
    for (int y = 45; y <= 48; ++y)
        for (int x = 45; x <= 48; ++x)
            region += isTileCell(x, y) ? 1 : 0;
    doc = base;
    StrokeSettings s = settings(FloorMode::Fill);
    s.autoEdge = false;
    s.fillLimit = region;
    EXPECT_EQ(changes(stroke(s, {at(46, 46)})), region);
    s.fillLimit = region - 1;
    EXPECT_TRUE(stroke(s, {at(46, 46)}).ops.empty());
    // A second Fill dab of a stroke does nothing, even after a first one
    // off the map.
    s.fillLimit = 20000;
    FloorStroke st(doc, db, rules, s, {});
    EXPECT_TRUE(st.dab(WorldPoint{-100, -100}).empty());
    EXPECT_TRUE(st.dab(cellCentre(at(46, 46))).empty());
    EXPECT_TRUE(st.finish().ops.empty());
    // The brush floor itself is no region; a hole's region fills.
    s.floor = water;
    EXPECT_TRUE(stroke(s, {at(46, 46)}).ops.empty());
    doc.setTile(50, 50, std::nullopt);
    s.floor = dirt;
    EXPECT_EQ(changes(stroke(s, {at(50, 50)})), 1u);
    // Every hole of the map but the one inside the grass: 256 rows of 128
    // cells.
    s.fillLimit = 1u << 20;
    EXPECT_EQ(changes(stroke(s, {at(100, 100)})), 256u * 128u - doc.tiles.tileCount() - 1);
}

TEST_F(Strokes, FillTakesTheWholeFloorAndSaysWhenALimitHoldsItBack) {
    // A floor of 254 x 254 wall cells: 32,258 tiles, past the old limit of
    // 20,000, filled whole by default with its automatic edges.
    doc = MapDocument{};
    floorBox(doc, grass, 1, 1, 254, 254);
    const std::size_t floored = doc.tiles.tileCount();
    ASSERT_EQ(floored, 32258u);
    StrokeSettings s = settings(FloorMode::Fill);
    FloorStroke whole(doc, db, rules, s, {});
    EXPECT_EQ(whole.dab(cellCentre(at(128, 128))).size(), floored);
    EXPECT_FALSE(whole.fillRefusedAt());
    const Edit edit = whole.finish();
    EXPECT_EQ(edit.label, "Fill with DirtDark (32258 tiles)");
    EXPECT_EQ(doc.tiles.tileCount(), floored);
    // A limit set below the region changes nothing and tells which it was;
    // the region's size itself is no refusal.
    s.fillLimit = floored - 1;
    FloorStroke held(doc, db, rules, s, {});
    EXPECT_TRUE(held.dab(cellCentre(at(128, 128))).empty());
    EXPECT_EQ(held.fillRefusedAt(), std::optional<std::uint64_t>(floored - 1));
    EXPECT_TRUE(held.finish().ops.empty());
    s.fillLimit = floored;
    EXPECT_EQ(changes(stroke(s, {at(128, 128)})), floored);
}

TEST_F(Strokes, WallsBoundAFillWhateverTheEdgeOptions) {
    // A row of walls with all four arms along wall row 50 splits the grass.
    for (int x = 30; x <= 70; x += 2)
        wallAt(doc, static_cast<std::uint8_t>(x), 50, 2);
    for (int x = 31; x <= 70; x += 2)
        wallAt(doc, static_cast<std::uint8_t>(x), 51, 2);
    StrokeSettings s = settings(FloorMode::Fill);
    s.edgeOptions.wallBlock = false;
    const Edit edit = stroke(s, {at(50, 44)});
    ASSERT_FALSE(edit.ops.empty());
    for (const TileChange& c : std::get<TilesOp>(edit.ops[0]).changes) {
        if (c.tile && c.tile->tile == dirt) {
            EXPECT_LT(c.y, 50) << c.x << "," << c.y;
        }
    }
}

TEST_F(Strokes, SmoothTakesTheFloorOfFiveInTheWindow) {
    // Around (50, 50): its own floor grass, its four sides DirtDark: four
    // of nine; a fifth DirtDark (a corner) turns it.
    for (auto [dx, dy] : {std::pair{1, -1}, {1, 1}, {-1, 1}, {-1, -1}})
        doc.setTile(50 + dx, 50 + dy, tileOf(dirt));
    StrokeSettings s = settings(FloorMode::Smooth, grass);
    s.size = 1;
    s.autoEdge = false;
    EXPECT_TRUE(stroke(s, {at(50, 50)}).ops.empty());
    doc.setTile(50, 48, tileOf(dirt));
    const Edit turned = stroke(s, {at(50, 50)});
    ASSERT_EQ(changes(turned), 1u);
    EXPECT_EQ(std::get<TilesOp>(turned.ops[0]).changes[0].tile->tile, dirt);
    EXPECT_EQ(turned.label, "Smooth floor (1 tile)");
    // At the map's corner the missing neighbours vote for a hole: five of
    // the window's cells lie off the map.
    MapDocument corner;
    floorBox(corner, grass, 0, 250, 4, 254);
    doc = corner;
    const Edit holed = stroke(s, {at(0, 254)});
    ASSERT_EQ(changes(holed), 1u);
    EXPECT_FALSE(std::get<TilesOp>(holed.ops[0]).changes[0].tile);
}

TEST_F(Strokes, AHandEditedCellKeepsItsEdgesWhenRepainted) {
    map::FloorTile hand = tileOf(grass);
    hand.edges = {{water, 0, 0, 4}, {water, 0, 0, 5}};
    doc.setTile(50, 50, hand);
    const Edit edit = stroke(settings(FloorMode::Paint), {at(50, 50)}, {at(50, 50)});
    bool seen = false;
    for (const TileChange& c : std::get<TilesOp>(edit.ops[0]).changes)
        if (c.x == 50 && c.y == 50) {
            seen = true;
            EXPECT_EQ(c.tile->tile, dirt);
            EXPECT_EQ(c.tile->edges, hand.edges);
        }
    EXPECT_TRUE(seen);
}

TEST_F(Strokes, AutoEdgesFollowThePaintAndEdgesModeRecomputes) {
    StrokeSettings s = settings(FloorMode::Paint);
    s.size = 1;
    const Edit edit = stroke(s, {at(50, 50)});
    // The tile and its eight grass neighbours, which DirtDark laps over.
    EXPECT_EQ(changes(edit), 9u);
    apply(doc, edit);
    EXPECT_EQ(edit.label, "Paint DirtDark (9 tiles)");
    // Edges mode over already right edges changes nothing; over edges cleared
    // by hand it puts them back.
    StrokeSettings e = settings(FloorMode::Edges);
    e.size = 4;
    EXPECT_TRUE(stroke(e, {at(50, 50)}).ops.empty());
    map::FloorTile bare = *doc.tileAt(51, 49);
    bare.edges.clear();
    doc.setTile(51, 49, bare);
    const Edit re = stroke(e, {at(50, 50)});
    EXPECT_EQ(re.label, "Recompute edges (1 tile)");
}

TEST_F(Strokes, VariationsByMode) {
    StrokeSettings s = settings(FloorMode::Paint, checker);
    s.autoEdge = false;
    FloorStroke aligned(doc, db, rules, s, {});
    EXPECT_EQ(aligned.makeTile(checker, at(1, 1))->variation, 1);
    s.variantMode = VariantMode::Fixed;
    s.fixedVariant = 40;
    EXPECT_EQ(FloorStroke(doc, db, rules, s, {}).makeTile(checker, at(1, 1))->variation, 5);
    s.fixedVariant = -3;
    EXPECT_EQ(FloorStroke(doc, db, rules, s, {}).makeTile(checker, at(1, 1))->variation, 0);
    s.variantMode = VariantMode::Random;
    s.seed = 1;
    EXPECT_EQ(FloorStroke(doc, db, rules, s, {}).makeTile(checker, at(10, 20))->variation, 0xDB8FCB39u % 6);
    EXPECT_FALSE(aligned.makeTile(-1, at(1, 1)));
    EXPECT_FALSE(aligned.makeTile(5, at(1, 1)));
}

TEST_F(Strokes, PointsThatAreNotFiniteGiveNoCells) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (FloorMode mode : {FloorMode::Paint, FloorMode::Fill, FloorMode::Smooth, FloorMode::Edges}) {
        FloorStroke st(doc, db, rules, settings(mode), {});
        EXPECT_TRUE(st.dab(WorldPoint{nan, 10}).empty()) << int(mode);
        EXPECT_TRUE(st.dab(WorldPoint{std::numeric_limits<float>::infinity(), 10}).empty()) << int(mode);
        EXPECT_TRUE(st.finish().ops.empty());
    }
}

} // namespace
} // namespace qor::mapedit
