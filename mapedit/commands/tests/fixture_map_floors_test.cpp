// The floor tools over the fixture game's maps: random strokes of every mode
// over the Estate put the document back and give edits that show what the
// stroke showed; FloorLab's border takes BlendEdge pieces of DirtDark on its
// GrassNorm side; RuleLab's saved state keeps the pair from lapping; Recompute
// Edges over both, as the editor opens, recomputes and saves them.
#include "mapedit/commands/auto_edge.h"
#include "mapedit/commands/edge_pieces.h"
#include "mapedit/commands/edge_recompute.h"
#include "mapedit/commands/floor_stroke.h"
#include "mapedit/commands/floor_tool_state.h"
#include "mapedit/document/read_document.h"
#include "mapedit/edits/apply_edit.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include "qor/core/files.h"
#include "qor/json/map_sidecar.h"

#include <gtest/gtest.h>

#include <random>

namespace qor::mapedit {
namespace {

const std::filesystem::path& fixtureFolder() {
    static const qor::testdata::TempFolder folder;
    static const bool written = [] {
        qor::testdata::writeFixtureGame(folder.path());
        return true;
    }();
    (void)written;
    return folder.path();
}

const things::ThingDb& fixtureThings() {
    static const things::ThingDb db = qor::testdata::fixtureThingDb();
    return db;
}

MapDocument fixtureMap(const std::string& name) {
    return loadDocument(fixtureFolder() / "maps" / name / (name + ".map"), fixtureThings(),
                        qor::StockKeys(qor::testdata::testKeyTable()));
}

std::set<FloorCell> allTiles(const MapDocument& doc) {
    std::set<FloorCell> cells;
    for (int y = -1; y <= 254; ++y)
        for (int x = y & 1; x <= 255; x += 2)
            if (doc.tileAt(x, y))
                cells.insert(FloorCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    return cells;
}

TEST(EstateFloorProperty, StrokesPutTheDocumentBackAndTheirEditsShowTheStroke) {
    const things::ThingDb& things = fixtureThings();
    MapDocument doc = fixtureMap("Estate");
    ASSERT_GT(doc.tiles.tileCount(), 0u);
    EdgeRules rules(things);
    std::mt19937 rng(161);
    auto anyPoint = [&] {
        std::uniform_real_distribution<float> d(23.0f * 40, 23.0f * 90);
        return WorldPoint{d(rng), d(rng)};
    };
    for (int round = 0; round < 60; ++round) {
        StrokeSettings s;
        s.mode = static_cast<FloorMode>(round % 6);
        s.shape = static_cast<BrushShape>(rng() % 4);
        s.size = static_cast<std::int32_t>(rng() % 10);
        s.hardness = rng() % 2 ? 1.0f : 0.3f;
        s.noise = static_cast<float>(rng() % 3) * 0.5f;
        s.floor = static_cast<std::uint8_t>(rng() % (things.floors.size() + 2));
        s.replaceFloor = static_cast<std::uint8_t>(rng() % 3);
        s.variantMode = static_cast<VariantMode>(rng() % 3);
        s.autoEdge = rng() % 4 != 0;
        s.fillLimit = 3000;
        s.edgeOptions.wallBlock = rng() % 2 == 0;
        if (rng() % 3 == 0)
            s.edgeOptions.paintedOnTop = s.floor;
        if (rng() % 4 == 0)
            s.edgeOptions.holeTrim = 0;
        s.edgeOptions.sideSeed = static_cast<std::uint32_t>(rng());
        s.seed = static_cast<std::uint32_t>(round + 1);
        const MapDocument before = doc;
        FloorStroke stroke(doc, things, rules, s, {});
        WorldPoint p = anyPoint();
        std::set<FloorCell> reported;
        for (int i = 0; i < 6; ++i) {
            for (FloorCell c : stroke.dab(p))
                reported.insert(c);
            p.x += 17;
            p.y += static_cast<float>(rng() % 40) - 20;
        }
        const MapDocument shown = doc;
        const Edit edit = stroke.finish();
        ASSERT_EQ(doc, before) << "round " << round;
        // Every changed cell was reported by a dab.
        if (!edit.ops.empty()) {
            for (const TileChange& c : std::get<TilesOp>(edit.ops[0]).changes)
                EXPECT_TRUE(reported.contains(FloorCell{c.x, c.y})) << c.x << "," << c.y;
        }
        MapDocument after = doc;
        const Edit undo = apply(after, edit);
        ASSERT_EQ(after.tiles, shown.tiles) << "round " << round << " " << edit.label;
        if (round % 2 == 0)
            doc = std::move(after); // keep some strokes, so that later ones meet their work
        else {
            apply(after, undo);
            EXPECT_EQ(after.tiles, before.tiles);
        }
    }
}

TEST(FloorLabFloors, RecomputedEdgesBlendDirtDarkOverTheGrassSide) {
    const things::ThingDb& things = fixtureThings();
    const std::int32_t dirt = findFloor(things, "DirtDark"), grass = findFloor(things, "GrassNorm");
    const std::int32_t blend = findEdge(things, "BlendEdge");
    ASSERT_GE(dirt, 0);
    ASSERT_GE(grass, 0);
    ASSERT_GE(blend, 0);
    EXPECT_EQ(things.edges[static_cast<std::size_t>(blend)].images.size(), 12u);
    MapDocument doc = fixtureMap("FloorLab");
    EXPECT_EQ(doc.info.gameTypes, 0u);
    const std::set<FloorCell> tiles = allTiles(doc);
    for (FloorCell c : tiles)
        ASSERT_TRUE(doc.tileAt(c.x, c.y)->edges.empty());
    const EdgeRules rules(things);
    EdgeOptions options;
    const Edit edit = autoEdge(doc, things, rules, options, tiles, {});
    ASSERT_EQ(edit.ops.size(), 1u);
    apply(doc, edit);
    std::size_t edged = 0;
    for (FloorCell c : tiles) {
        const map::FloorTile& t = *doc.tileAt(c.x, c.y);
        if (t.tile == dirt) {
            EXPECT_TRUE(t.edges.empty()) << c.x << "," << c.y;
            continue;
        }
        for (const map::TileEdge& e : t.edges) {
            EXPECT_EQ(e.tile, dirt);
            EXPECT_EQ(e.edge, blend);
        }
        edged += t.edges.empty() ? 0 : 1;
    }
    EXPECT_GT(edged, 0u);
}

TEST(RuleLabFloors, TheSavedPairKeepsDirtDarkOffTheGrass) {
    const things::ThingDb& things = fixtureThings();
    const std::vector<std::uint8_t> bytes = qor::readFile(fixtureFolder() / "maps" / "RuleLab" / "RuleLab.qxe");
    const Sidecar sidecar = readSidecar(std::string(bytes.begin(), bytes.end()));
    const std::optional<std::string> paint = sidecar.text("paint");
    ASSERT_TRUE(paint);
    const FloorToolState state = readFloorToolState(*paint);
    EXPECT_EQ(state.seed, 7u);
    EdgeRules rules(things);
    rules.read(state.rulesText, things);
    MapDocument doc = fixtureMap("RuleLab");
    EdgeOptions options;
    options.sideSeed = state.seed;
    EXPECT_EQ(autoEdge(doc, things, rules, options, allTiles(doc), state.handEdited).label, "Auto-edge 0 tiles");
    // Saved again: the seed and the pair line, not the line that meant
    // nothing.
    FloorToolState saved = state;
    saved.rulesText = rules.write(things);
    EXPECT_EQ(writeFloorToolState(saved), "seed 7\nr pair\tDirtDark\tGrassNorm\tnone\t-\n");
}

std::optional<std::string> paintOf(const std::string& name) {
    const std::filesystem::path path = fixtureFolder() / "maps" / name / (name + ".qxe");
    if (!std::filesystem::exists(path))
        return std::nullopt;
    const std::vector<std::uint8_t> bytes = qor::readFile(path);
    return readSidecar(std::string(bytes.begin(), bytes.end())).text("paint");
}

TEST(RecomputeEdgesCommand, EdgesTheSelectionOrTheWholeMapWithTheMapsState) {
    const things::ThingDb& things = fixtureThings();
    const std::int32_t dirt = findFloor(things, "DirtDark");
    MapDocument doc = fixtureMap("FloorLab");
    FloorTools tools = openFloorTools(things, paintOf("FloorLab"));
    EXPECT_EQ(tools.state, FloorToolState{});
    // Nothing selected: every tile, as autoEdge with wall block and seed 0.
    const Edit all = recomputeEdgesEdit(doc, things, tools, {});
    EdgeOptions options;
    EXPECT_EQ(all, autoEdge(doc, things, tools.rules, options, allTiles(doc), {}));
    ASSERT_EQ(all.ops.size(), 1u);
    const auto& changes = std::get<TilesOp>(all.ops[0]).changes;
    ASSERT_FALSE(changes.empty());
    for (const TileChange& c : changes)
        EXPECT_NE(c.tile->tile, dirt) << c.x << "," << c.y;
    // One selected border tile; then the same tile hand-edited.
    Selection one;
    one.tiles.insert(FloorCell{changes[0].x, changes[0].y});
    one.tiles.insert(FloorCell{3, 4}); // off the lattice: skipped
    EXPECT_EQ(recomputeEdgesEdit(doc, things, tools, one).label, "Auto-edge 1 tile");
    tools.state.handEdited.insert(FloorCell{changes[0].x, changes[0].y});
    EXPECT_EQ(recomputeEdgesEdit(doc, things, tools, one).label, "Auto-edge 0 tiles");
    // The state's seed picks the pieces' variations as the side seed.
    tools.state.seed = 99;
    EXPECT_EQ(recomputeEdgeOptions(tools.state).sideSeed, 99u);
    EXPECT_TRUE(recomputeEdgeOptions(tools.state).wallBlock);
    // Recomputed, applied and saved: nothing of the floor tools to keep.
    apply(doc, all);
    tools.state = {};
    EXPECT_EQ(recomputeEdgesEdit(doc, things, tools, {}).label, "Auto-edge 0 tiles");
    EXPECT_EQ(savePaint(tools, things), std::nullopt);
}

TEST(RecomputeEdgesCommand, RuleLabsPairStopsTheBlendAndSavesWithoutTheJunk) {
    const things::ThingDb& things = fixtureThings();
    const MapDocument doc = fixtureMap("RuleLab");
    FloorTools tools = openFloorTools(things, paintOf("RuleLab"));
    EXPECT_EQ(tools.state.seed, 7u);
    const Edit edit = recomputeEdgesEdit(doc, things, tools, {});
    EXPECT_EQ(edit.label, "Auto-edge 0 tiles");
    EXPECT_TRUE(edit.ops.empty());
    EXPECT_EQ(savePaint(tools, things), "seed 7\nr pair\tDirtDark\tGrassNorm\tnone\t-\n");
}

} // namespace
} // namespace qor::mapedit
