#include "drawing_fixture.h"

#include "qorsdl/src/editor/view/drawn_document.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qorsdl::editor::testing {
namespace {

using qor::mapedit::Edit;

qor::mapedit::DocObject barrel(float x, float y) {
    qor::mapedit::DocObject o;
    o.typeName = "Barrel";
    o.header.x = x;
    o.header.y = y;
    o.header.extent = 7;
    o.header.details.emplace();
    o.header.details->onPickup.emplace();
    o.header.details->decay = 0;
    return o;
}

qor::map::FloorTile edged() {
    qor::map::FloorTile t;
    t.tile = 1;
    t.edges = {{0, 0, 0, 1}};
    return t;
}

qor::map::Wall wallAt(std::uint8_t x, std::uint8_t y) {
    qor::map::Wall w;
    w.x = x;
    w.y = y;
    return w;
}

Edit tileEdit(std::int16_t x, std::int16_t y, std::optional<qor::map::FloorTile> tile) {
    return {"Paint", {qor::mapedit::TilesOp{{{x, y, std::move(tile)}}}}};
}

Edit wallEdit(std::uint8_t x, std::uint8_t y) {
    qor::mapedit::WallState state;
    state.wall = wallAt(x, y);
    return {"Wall", {qor::mapedit::WallsOp{{{{x, y}, state}}}}};
}

const MapView::Tile* viewTile(const MapView& view, int x, int y) {
    const auto pos = MapView::tilePosition(x, y);
    for (const auto& t : view.tiles_)
        if (t.x == pos[0] && t.y == pos[1])
            return &t;
    return nullptr;
}

// Every kind of op but the section list is patched in place; the section
// list, and any op after it in the same edit, leave the key stale.
TEST_F(DrawingTest, EachOpKindPatchesOrLeavesTheKeyStale) {
    struct Case {
        const char* name;
        std::function<Edit(const qor::mapedit::MapDocument&)> edit;
        bool patched;
    };
    const std::vector<Case> cases = {
        {"walls", [](const auto&) { return wallEdit(10, 10); }, true},
        {"tiles", [](const auto&) { return tileEdit(200, 200, edged()); }, true},
        {"objects",
         [](const auto& d) {
             return Edit{"Add", {qor::mapedit::AddObjectsOp{{{d.nextObjectId, barrel(300, 300)}}}}};
         },
         true},
        {"ambient",
         [](const auto&) {
             return Edit{"Light", {qor::mapedit::AmbientOp{{1, 90, 80, 70}}}};
         },
         true},
        {"map info",
         [](const auto& d) {
             qor::map::MapInfo info = d.info;
             info.gameTypes ^= 1;
             return Edit{"Info", {qor::mapedit::MapInfoOp{info}}};
         },
         true},
        {"sections",
         [](const auto& d) {
             std::vector<std::string> names = d.sections;
             names.pop_back();
             return Edit{"Sections", {qor::mapedit::TilesOp{{{200, 200, edged()}}}, qor::mapedit::SectionsOp{names}}};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapEditor& e = open();
        const MapView* built = e.mapView.get();
        ASSERT_NE(built, nullptr);
        const std::size_t tilesBefore = built->tiles_.size();
        ASSERT_TRUE(e.apply(c.edit(e.document)));
        EXPECT_EQ(e.syncedViewKey == currentKey(), c.patched);
        if (!c.patched) {
            // Not even the tile before the section list reached the view.
            EXPECT_EQ(e.mapView->tiles_.size(), tilesBefore);
            drawing().refreshMapView();
            EXPECT_EQ(e.syncedViewKey, currentKey());
        }
        // A patched view is kept: the next frame builds nothing.
        const MapView* kept = e.mapView.get();
        drawing().refreshMapView();
        EXPECT_EQ(e.mapView.get(), kept);
    }
}

TEST_F(DrawingTest, UndoRedoAndEmptyEditsKeepTheViewCurrent) {
    MapEditor& e = open();
    ASSERT_TRUE(e.apply(tileEdit(200, 200, edged())));
    ASSERT_NE(viewTile(*e.mapView, 200, 200), nullptr);
    e.undo();
    EXPECT_EQ(viewTile(*e.mapView, 200, 200), nullptr);
    EXPECT_EQ(e.syncedViewKey, currentKey());
    e.redo();
    EXPECT_NE(viewTile(*e.mapView, 200, 200), nullptr);
    // An edit without operations still counts as synced.
    ++e.history.revision;
    drawing().syncView(Edit{"nothing", {}});
    EXPECT_EQ(e.syncedViewKey, currentKey());
}

// A layer switched and an edit patched in one frame: the key the patch
// stores is the last rebuild's, so the next frame still rebuilds without
// the hidden layer.
TEST_F(DrawingTest, ALayerSwitchAndAnEditInOneFrameStillRebuild) {
    MapEditor& e = open();
    ASSERT_FALSE(e.mapView->tiles_.empty());
    e.registry.run("view.floor");
    ASSERT_TRUE(e.apply(wallEdit(10, 10)));
    EXPECT_NE(e.syncedViewKey, currentKey());
    const MapView* before = e.mapView.get();
    drawing().refreshMapView();
    EXPECT_NE(e.mapView.get(), before);
    EXPECT_TRUE(e.mapView->tiles_.empty());
    EXPECT_EQ(e.mapView->baseWalls_.size(), 1u);
}

TEST_F(DrawingTest, HiddenLayersReachNeitherPatchesNorRebuilds) {
    MapEditor& e = open(0);
    // Floor edges off: a tile painted with edges shows without them.
    e.settings.layers.edges = false;
    ++e.layerGeneration;
    drawing().refreshMapView();
    ASSERT_TRUE(e.apply(tileEdit(100, 100, edged())));
    ASSERT_NE(viewTile(*e.mapView, 100, 100), nullptr);
    EXPECT_TRUE(viewTile(*e.mapView, 100, 100)->edges.empty());
    e.settings.layers.edges = true;
    ++e.layerGeneration;
    drawing().refreshMapView();
    ASSERT_NE(viewTile(*e.mapView, 100, 100), nullptr);
    EXPECT_EQ(viewTile(*e.mapView, 100, 100)->edges.size(), 1u);
    // A hole clears the cell.
    ASSERT_TRUE(e.apply(tileEdit(100, 100, std::nullopt)));
    EXPECT_EQ(viewTile(*e.mapView, 100, 100), nullptr);
    // Floor off: tile edits never reach the view.
    e.registry.run("view.floor");
    drawing().refreshMapView();
    ASSERT_TRUE(e.apply(tileEdit(102, 100, edged())));
    EXPECT_TRUE(e.mapView->tiles_.empty());
    // Walls off: a wall edit leaves no walls; objects off: no objects.
    e.registry.run("view.walls");
    e.registry.run("view.objects");
    drawing().refreshMapView();
    ASSERT_TRUE(e.apply(wallEdit(10, 10)));
    EXPECT_TRUE(e.mapView->baseWalls_.empty());
    ASSERT_TRUE(e.apply(Edit{"Add", {qor::mapedit::AddObjectsOp{{{e.document.nextObjectId, barrel(50, 50)}}}}}));
    EXPECT_TRUE(e.mapView->objects_.empty());
    e.registry.run("view.objects");
    drawing().refreshMapView();
    EXPECT_EQ(e.mapView->objects_.size(), 1u);
}

TEST_F(DrawingTest, AnEditBeforeTheFirstFrameOfANewMapPatchesNothing) {
    MapEditor& e = open();
    e.newMap(e.newMapOptions);
    EXPECT_EQ(e.syncedViewKey, MapDrawing::forcedRebuild);
    ASSERT_TRUE(e.apply(wallEdit(10, 10)));
    EXPECT_EQ(e.syncedViewKey, MapDrawing::forcedRebuild);
    EXPECT_TRUE(e.mapView->baseWalls_.empty());
    drawing().refreshMapView();
    EXPECT_EQ(e.mapView->baseWalls_.size(), 1u);
}

TEST(DrawnDocument, HiddenLayersLeaveTheCopy) {
    qor::mapedit::MapDocument doc = qor::mapedit::MapDocument::blank();
    doc.setTile(10, 10, edged());
    doc.setWall(wallAt(3, 3));
    doc.windowWalls.walls = {{3, 3}};
    doc.secretWalls.walls = {{3, 3, 0, 0}};
    doc.destructableWalls.walls = {{3, 3}};
    doc.objects[1] = barrel(1, 1);
    Layers all;
    EXPECT_TRUE(drawsEveryLayer(all));

    Layers noEdges = all;
    noEdges.edges = false;
    const auto a = withoutHiddenLayers(doc, noEdges);
    ASSERT_NE(a.tileAt(10, 10), nullptr);
    EXPECT_TRUE(a.tileAt(10, 10)->edges.empty());
    EXPECT_FALSE(doc.tileAt(10, 10)->edges.empty());

    Layers bare = all;
    bare.floor = bare.walls = bare.objects = false;
    const auto b = withoutHiddenLayers(doc, bare);
    EXPECT_EQ(b.tiles.tileCount(), 0u);
    EXPECT_TRUE(b.walls.empty());
    EXPECT_TRUE(b.windowWalls.walls.empty());
    EXPECT_TRUE(b.secretWalls.walls.empty());
    EXPECT_TRUE(b.destructableWalls.walls.empty());
    EXPECT_TRUE(b.objects.empty());
    EXPECT_EQ(b.sections, doc.sections);
}

} // namespace
} // namespace qorsdl::editor::testing

namespace qorsdl::editor::testing {
namespace {

qor::mapedit::DocObject placed(const char* type, std::uint32_t extent, float x, float y) {
    qor::mapedit::DocObject o = barrel(x, y);
    o.typeName = type;
    o.header.extent = extent;
    return o;
}

struct DrawnObject {
    std::uint32_t extent;
    float x, y;
    bool operator==(const DrawnObject&) const = default;
};

std::vector<DrawnObject> drawnObjects(const MapView& view) {
    std::vector<DrawnObject> out;
    for (const auto& o : view.objects_)
        out.push_back({o.extent, o.x, o.y});
    for (const auto& l : view.lights_)
        out.push_back({l.extent + 0x1000000, l.x, l.y});
    std::sort(out.begin(), out.end(), [](const DrawnObject& a, const DrawnObject& b) { return a.extent < b.extent; });
    return out;
}

// A move of objects, a lit one among them, moves them in the drawn view
// where a reload of the objects would put them, and its undo puts them back;
// an edit that does more than move still reloads.
TEST_F(DrawingTest, MovesMoveTheDrawnObjectsAsAReloadWould) {
    MapEditor& e = open(8);
    Edit add{"Add",
             {qor::mapedit::AddObjectsOp{{{e.document.nextObjectId, placed("Barrel", 11, 100, 100)},
                                          {e.document.nextObjectId + 1, placed("Torch", 12, 140, 100)},
                                          {e.document.nextObjectId + 2, placed("Barrel", 13, 180, 100)}}}}};
    const std::uint32_t first = e.document.nextObjectId;
    ASSERT_TRUE(e.apply(add));
    drawing().refreshMapView();
    ASSERT_TRUE(e.mapView);
    const MapView* built = e.mapView.get();
    Edit move{"Move", {qor::mapedit::MoveObjectsOp{{{first, 123.5f, 77}, {first + 1, 300, 260}}}}};
    ASSERT_TRUE(e.apply(move));
    drawing().refreshMapView();
    EXPECT_EQ(e.mapView.get(), built) << "patched, not rebuilt";
    EXPECT_EQ(e.syncedViewKey, currentKey());
    const std::vector<DrawnObject> moved = drawnObjects(*e.mapView);
    EXPECT_NE(std::find(moved.begin(), moved.end(), DrawnObject{12 + 0x1000000, 300, 260}), moved.end())
        << "the torch's light moved with it";
    drawing().syncObjects();
    EXPECT_EQ(drawnObjects(*e.mapView), moved);
    e.undo();
    drawing().refreshMapView();
    const std::vector<DrawnObject> back = drawnObjects(*e.mapView);
    drawing().syncObjects();
    EXPECT_EQ(drawnObjects(*e.mapView), back);
    EXPECT_NE(std::find(back.begin(), back.end(), DrawnObject{11, 100, 100}), back.end());
    EXPECT_FALSE(drawing().moveDrawnObjects(add));
}

} // namespace
} // namespace qorsdl::editor::testing
