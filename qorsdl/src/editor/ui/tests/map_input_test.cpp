#include "qorsdl/src/editor/ui/editor_window.h"

#include "mapedit/selection/move_selection.h"
#include "mapedit/selection/tests/selection_fixture.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace qorsdl::editor {
namespace {

using qor::mapedit::Selection;
using namespace qor::mapedit::testing;

// The editor with its window, driven a frame of mouse at a time: the map
// area is 800 by 600 pixels at the screen's corner.
class MapInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        EditorContext c;
        c.things = &fixtureThings();
        c.userFolder = user.path();
        c.mapsFolder = user.path() / "maps";
        c.screenshotRun = true;
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<EditorWindow>(e, DrawingArt{});
            ui = made.get();
            return made;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        editor->document = blankDoc();
        editor->viewPos = {0, 0};
        editor->viewSize = {800, 600};
        editor->viewCentre = {1000, 1000};
        editor->zoom = 1;
    }

    std::array<float, 2> at(float x, float y) const {
        return {x - editor->viewCentre[0] + 400, y - editor->viewCentre[1] + 300};
    }
    void step(MouseFrame m, bool hovered = true) {
        m.delta = {m.pos[0] - last[0], m.pos[1] - last[1]};
        m.shift = shift;
        m.ctrl = ctrl;
        last = m.pos;
        ui->mapInput(m, {0, 0}, hovered);
    }
    void hover(std::array<float, 2> p, int held = -1) {
        MouseFrame m;
        m.pos = p;
        if (held >= 0)
            m.down[held] = true;
        step(m);
    }
    void press(std::array<float, 2> p, int button = 0) {
        MouseFrame m;
        m.pos = p;
        m.clicked[button] = m.down[button] = true;
        step(m);
    }
    void release(std::array<float, 2> p, int button = 0) {
        MouseFrame m;
        m.pos = p;
        m.released[button] = true;
        step(m);
    }
    // A drag through the points, pressed at the first, released at the last.
    void drag(std::initializer_list<std::array<float, 2>> points, int button = 0) {
        auto it = points.begin();
        press(*it, button);
        for (++it; it != points.end(); ++it)
            hover(*it, button);
        release(*(points.end() - 1), button);
    }
    qor::mapedit::WorldPoint position(std::uint32_t id) const {
        const auto& h = editor->document.objects.at(id).header;
        return {h.x, h.y};
    }
    static Selection objects(std::initializer_list<std::uint32_t> ids) {
        Selection s;
        s.objects = ids;
        return s;
    }

    qor::testdata::TempFolder user{"qor-map-input"};
    std::unique_ptr<MapEditor> editor;
    EditorWindow* ui = nullptr;
    std::array<float, 2> last{0, 0};
    bool shift = false, ctrl = false;
};

// The wheel keeps the world point under the mouse, at the edge too, and the
// zoom and the centre never leave their ranges.
TEST_F(MapInputTest, TheWheelZoomsAboutTheMouseWithinItsRange) {
    struct Case {
        std::array<float, 2> mouse;
        float zoom, wheel, wantZoom;
    };
    for (const Case c : {Case{{0, 0}, 1, 1, 1.25f}, Case{{799, 599}, 1, -2, 0.64f}, Case{{400, 10}, 15, 3, 16},
                         Case{{5, 590}, 0.2f, -5, 0.125f}}) {
        SCOPED_TRACE(c.zoom);
        editor->viewCentre = {1000, 1000};
        editor->zoom = c.zoom;
        const auto before = ui->drawing.transform().screenToWorld(c.mouse);
        MouseFrame m;
        m.pos = c.mouse;
        m.wheel = c.wheel;
        last = c.mouse;
        step(m);
        EXPECT_FLOAT_EQ(editor->zoom, c.wantZoom);
        const auto after = ui->drawing.transform().screenToWorld(c.mouse);
        EXPECT_NEAR(after[0], before[0], 0.01);
        EXPECT_NEAR(after[1], before[1], 0.01);
    }
    editor->viewCentre = {5, 5870};
    editor->zoom = 1;
    last = {400, 300};
    drag({{400, 300}, {500, 200}}, 2);
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{0, 5888}));
}

// A right drag beyond 4 pixels pans and opens no menu; one of 4 pixels or
// less opens the menu with the Select tool and goes to another tool, which
// spends it: the Wall tool removes the wall under the pointer.
TEST_F(MapInputTest, ARightDragPansAndARightClickOpensTheMenu) {
    struct Case {
        float moved;
        MapEditor::Tool tool;
        bool menu, toolTook, panned;
    };
    for (const Case c :
         {Case{4, MapEditor::Tool::Select, true, false, false}, Case{5, MapEditor::Tool::Select, false, false, true},
          Case{4, MapEditor::Tool::Wall, false, true, false}, Case{5, MapEditor::Tool::Wall, false, false, true}}) {
        SCOPED_TRACE(c.moved);
        editor->viewCentre = {1000, 1000};
        editor->tool = c.tool;
        editor->document.walls.clear();
        wall(editor->document, 43, 43);
        ui->gestures.openMenu = ui->gestures.toolRightClick = false;
        last = {400, 300};
        drag({{400, 300}, {400 + c.moved, 300}}, 1);
        EXPECT_EQ(ui->gestures.openMenu, c.menu);
        EXPECT_FALSE(ui->gestures.toolRightClick);
        EXPECT_EQ(editor->document.walls.empty(), c.toolTook);
        EXPECT_EQ(editor->viewCentre[0] != 1000, c.panned);
    }
}

// A session whose one live player stands at the world point (1000, 1000):
// the unit under the mouse is it within 10 pixels.
struct UnitSession : EditorSession {
    qor::mapedit::LockTable table;
    std::optional<std::uint32_t> submit(const qor::mapedit::Edit&, qor::mapedit::Edit&, std::string&) override {
        return std::nullopt;
    }
    StepResult submitStep(const qor::mapedit::Edit&, const qor::mapedit::Edit&) override { return {}; }
    const qor::mapedit::LockTable& locks() const override { return table; }
    std::uint64_t changes() const override { return 0; }
    std::optional<std::uint16_t> liveUnitAt(const MapEditor&, std::array<float, 2>,
                                            std::array<float, 2> mouse) const override {
        if (std::hypot(mouse[0] - 400, mouse[1] - 300) <= 10)
            return 0x7001;
        return std::nullopt;
    }
};

// A right click on a live player chooses it and opens no map menu; a drag,
// a click beside it, the layer off or no session leave the map's own rules.
TEST_F(MapInputTest, ARightClickOnALivePlayerChoosesIt) {
    struct Case {
        const char* what;
        bool session, layer;
        std::array<float, 2> from, to;
        bool chosen, menu;
    };
    for (const Case& c : {
             Case{"on the unit", true, true, {402, 301}, {402, 301}, true, false},
             Case{"dragged off it", true, true, {400, 300}, {420, 300}, false, false},
             Case{"beside it", true, true, {430, 300}, {430, 300}, false, true},
             Case{"live players off", true, false, {400, 300}, {400, 300}, false, true},
             Case{"offline", false, true, {400, 300}, {400, 300}, false, true},
         }) {
        SCOPED_TRACE(c.what);
        UnitSession session;
        editor->session = c.session ? &session : nullptr;
        editor->settings.layers.livePlayers = c.layer;
        LiveUnit other, unit;
        other.id = 0x7000;
        unit.id = 0x7001;
        unit.name = "Tester";
        editor->liveUnits = {other, unit};
        editor->chosenLiveUnit.reset();
        editor->viewCentre = {1000, 1000};
        ui->gestures.openMenu = false;
        last = c.from;
        drag({c.from, c.to}, 1);
        EXPECT_EQ(editor->chosenLiveUnit.has_value(), c.chosen);
        if (c.chosen) {
            EXPECT_EQ(*editor->chosenLiveUnit, unit);
        }
        EXPECT_EQ(ui->gestures.openMenu, c.menu);
        editor->session = nullptr;
    }
}

// A press on a selected element keeps the whole selection for the move; a
// release within 3 pixels narrows it to the pressed element, a longer drag
// moves every selected element by the same offset, as one undo step.
TEST_F(MapInputTest, APressOnTheSelectionMovesItAllOrNarrowsIt) {
    const std::uint32_t a = put(editor->document, "Barrel", 1000, 1000);
    const std::uint32_t b = put(editor->document, "Barrel", 1100, 1000);
    editor->select(objects({a, b}), true);
    drag({at(1000, 1000), at(1002, 1002), at(1003, 1000)});
    EXPECT_EQ(editor->selection, objects({a}));
    EXPECT_EQ(position(a), (qor::mapedit::WorldPoint{1000, 1000}));

    editor->select(objects({a, b}), true);
    drag({at(1000, 1000), at(1020, 1000), at(1040, 1010)});
    EXPECT_EQ(editor->selection, objects({a, b}));
    EXPECT_EQ(position(a), (qor::mapedit::WorldPoint{1040, 1010}));
    EXPECT_EQ(position(b), (qor::mapedit::WorldPoint{1140, 1010}));
    EXPECT_EQ(editor->history.position, 1u);
    EXPECT_FALSE(ui->drawing.preview().applied());
    editor->undo();
    EXPECT_EQ(position(a), (qor::mapedit::WorldPoint{1000, 1000}));
}

// The anchor snaps by the grid setting, a door always to whole cells.
TEST_F(MapInputTest, AMoveSnapsItsAnchor) {
    struct Case {
        int snap;
        bool door;
        float wantX;
    };
    for (const Case c : {Case{0, false, 1028}, Case{1, false, 1035}, Case{2, false, 1023.5f}, Case{3, false, 1032},
                         Case{0, true, 1035}, Case{2, true, 1035}}) {
        SCOPED_TRACE(std::to_string(c.snap) + (c.door ? " door" : ""));
        editor->document = blankDoc();
        auto o = record("Barrel", 1000, 1000);
        if (c.door)
            o.xfer = qor::map::xfer::Door{};
        const std::uint32_t id = put(editor->document, std::move(o));
        editor->settings.snap = c.snap;
        editor->settings.snapCustom = 8;
        editor->select({}, true);
        drag({at(1000, 1000), at(1015, 1000), at(1028, 1000)});
        EXPECT_FLOAT_EQ(position(id).x, c.wantX);
    }
}

// Shift toggles, Ctrl removes; a click on empty ground clears only without
// modifiers; a box adds with Shift and removes with Ctrl.
TEST_F(MapInputTest, ModifiersChangeWhatClicksAndBoxesSelect) {
    const std::uint32_t a = put(editor->document, "Barrel", 1000, 1000);
    const std::uint32_t b = put(editor->document, "Barrel", 1100, 1000);
    const std::uint32_t c = put(editor->document, "Barrel", 1200, 1000);
    struct Case {
        const char* name;
        bool shift, ctrl;
        Selection before;
        std::array<float, 2> from, to;
        Selection want;
    };
    const Case cases[] = {
        {"shift click adds", true, false, objects({a}), {1100, 1000}, {1100, 1000}, objects({a, b})},
        {"shift click removes", true, true, objects({a, b}), {1100, 1000}, {1100, 1000}, objects({a})},
        {"ctrl click removes", false, true, objects({a, b}), {1000, 1000}, {1000, 1000}, objects({b})},
        {"click on ground clears", false, false, objects({a}), {1050, 1100}, {1050, 1100}, Selection{}},
        {"shift click on ground keeps", true, false, objects({a}), {1050, 1100}, {1050, 1100}, objects({a})},
        {"ctrl click on ground keeps", false, true, objects({a}), {1050, 1100}, {1051, 1101}, objects({a})},
        {"box selects", false, false, objects({a}), {1050, 950}, {1250, 1050}, objects({b, c})},
        {"shift box adds", true, false, objects({a}), {1150, 950}, {1250, 1050}, objects({a, c})},
        {"ctrl box removes", false, true, objects({a, b, c}), {950, 950}, {1150, 1050}, objects({c})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        editor->select(k.before, true);
        shift = k.shift;
        ctrl = k.ctrl;
        drag(
            {at(k.from[0], k.from[1]), at((k.from[0] + k.to[0]) / 2, (k.from[1] + k.to[1]) / 2), at(k.to[0], k.to[1])});
        EXPECT_EQ(editor->selection, k.want);
        EXPECT_EQ(position(a), (qor::mapedit::WorldPoint{1000, 1000}));
    }
}

// A lasso takes a point only when the mouse is more than 4 pixels from the
// last one, and selects what its polygon closes in.
TEST_F(MapInputTest, ALassoAddsPointsAfterFourPixels) {
    const std::uint32_t a = put(editor->document, "Barrel", 1000, 1000);
    editor->settings.regionShape = 2;
    press(at(950, 950));
    hover(at(954, 950), 0);
    EXPECT_EQ(ui->gestures.region.points.size(), 2u);
    hover(at(955, 950), 0);
    EXPECT_EQ(ui->gestures.region.points.size(), 3u);
    hover(at(1050, 950), 0);
    hover(at(1050, 1050), 0);
    hover(at(950, 1050), 0);
    release(at(950, 1050));
    EXPECT_EQ(editor->selection, objects({a}));
}

// A right click during a move cancels it: the document and the selection as
// they were, no menu, and the release moves nothing.
TEST_F(MapInputTest, ARightClickCancelsAMove) {
    const std::uint32_t a = put(editor->document, "Barrel", 1000, 1000);
    const std::uint32_t b = put(editor->document, "Barrel", 1100, 1000);
    editor->select(objects({a, b}), true);
    const auto before = editor->document;
    press(at(1000, 1000));
    hover(at(1046, 1000), 0);
    EXPECT_EQ(position(a).x, 1046);
    MouseFrame m;
    m.pos = at(1046, 1000);
    m.down[0] = true;
    m.clicked[1] = m.down[1] = true;
    step(m);
    EXPECT_EQ(editor->statusText, "Drag cancelled");
    EXPECT_EQ(editor->document, before);
    EXPECT_EQ(editor->selection, objects({a, b}));
    release(at(1046, 1000), 1);
    release(at(1046, 1000));
    EXPECT_FALSE(ui->gestures.openMenu);
    EXPECT_EQ(editor->document, before);
    EXPECT_EQ(editor->history.position, 0u);
}

// An edit applied or undone while a move is shown meets the document
// without the preview, and taking the preview back later keeps it.
TEST_F(MapInputTest, EditsDuringAMoveAreKept) {
    const std::uint32_t a = put(editor->document, "Barrel", 1000, 1000);
    const std::uint32_t b = put(editor->document, "Barrel", 1200, 1000);
    editor->select(objects({a}), true);
    ASSERT_TRUE(editor->apply(qor::mapedit::moveSelection(editor->document, editor->selection, nullptr, 0, 50)));
    press(at(1000, 1050));
    hover(at(1030, 1050), 0);
    EXPECT_TRUE(ui->drawing.preview().applied());
    EXPECT_TRUE(ui->toolBusy(*editor));
    editor->undo();
    EXPECT_EQ(position(a), (qor::mapedit::WorldPoint{1000, 1000}));
    EXPECT_FALSE(ui->toolBusy(*editor));
    hover(at(1040, 1050), 0);
    EXPECT_EQ(position(a), (qor::mapedit::WorldPoint{1040, 1000}));
    ASSERT_TRUE(editor->apply(qor::mapedit::moveSelection(editor->document, objects({b}), nullptr, 0, 30)));
    EXPECT_EQ(position(a), (qor::mapedit::WorldPoint{1000, 1000}));
    release(at(1040, 1050));
    EXPECT_EQ(position(a), (qor::mapedit::WorldPoint{1040, 1000}));
    EXPECT_EQ(position(b), (qor::mapedit::WorldPoint{1200, 1030}));
    editor->undo();
    EXPECT_EQ(position(a), (qor::mapedit::WorldPoint{1000, 1000}));
    EXPECT_EQ(position(b), (qor::mapedit::WorldPoint{1200, 1030}));
}

// An area copy takes the kinds the copy settings tick; with nothing of them
// in the box the clipboard stays as it was.
TEST_F(MapInputTest, AnAreaCopyTakesTheTickedLayers) {
    tile(editor->document, 44, 44);
    put(editor->document, "Barrel", 1500, 1500);
    editor->registry.run("edit.areaCopy");
    editor->settings.copyKinds.tiles = false;
    drag({at(990, 990), at(1030, 1030), at(1050, 1070)});
    EXPECT_EQ(editor->statusText, "Copy area: nothing of the ticked layers in it");
    EXPECT_FALSE(editor->clip.has_value());
    EXPECT_FALSE(editor->areaCopyArmed);

    editor->settings.copyKinds.tiles = true;
    editor->registry.run("edit.areaCopy");
    drag({at(990, 990), at(1600, 1600)});
    EXPECT_EQ(editor->statusText, "Copied an area: 0 walls, 1 tile, 1 object, 0 waypoints");
    ASSERT_TRUE(editor->clip.has_value());
    EXPECT_EQ(editor->selection, Selection{});
}

// While a pick waits every left click goes to it: nothing is selected or
// moved; a right click cancels it and opens no menu.
TEST_F(MapInputTest, APendingPickTakesEveryLeftClick) {
    const std::uint32_t a = put(editor->document, "Barrel", 1000, 1000);
    int answered = 0;
    MapEditor::PickResult got;
    MapEditor::PickRequest request;
    request.prompt = "Pick a waypoint";
    request.callback = [&](const MapEditor::PickResult& r) {
        ++answered;
        got = r;
    };
    editor->pick(2, request);
    drag({at(1000, 1000), at(1050, 1000)});
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(editor->statusText, "Nothing of that kind there: Pick a waypoint");
    EXPECT_EQ(editor->selection, Selection{});
    EXPECT_EQ(position(a).x, 1000);

    request.snapPoint = true;
    editor->settings.snap = 1;
    editor->pick(0, request);
    shift = true;
    drag({at(1010, 1010)});
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(got.point, (std::array<float, 2>{1012, 1012}));
    EXPECT_TRUE(got.shift);
    EXPECT_FALSE(editor->pickRequest.has_value());

    editor->pick(1, request);
    drag({at(1200, 1200)}, 1);
    EXPECT_FALSE(editor->pickRequest.has_value());
    EXPECT_EQ(editor->statusText, "Pick cancelled");
    EXPECT_FALSE(ui->gestures.openMenu);
}

// What each pick kind finds: never a floor tile, and found only for its
// own kind.
TEST_F(MapInputTest, PickCandidatesByKind) {
    auto& doc = editor->document;
    const std::uint32_t a = put(doc, "Barrel", 100, 100);
    waypoint(doc, 7, 300, 300);
    wall(doc, 20, 20);
    tile(doc, 30, 30);
    struct Case {
        std::int32_t kind;
        std::array<float, 2> at;
        bool found, object, waypoint, wall;
    };
    const std::array<float, 2> tileAt{23 * 30 + 12, 23 * 30 + 35};
    for (const Case c :
         {Case{0, tileAt, true, false, false, false}, Case{1, {100, 100}, true, true, false, false},
          Case{1, {300, 300}, false, false, false, false}, Case{2, {300, 300}, true, false, true, false},
          Case{3, {471.5f, 471.5f}, true, false, false, true}, Case{3, tileAt, false, false, false, false},
          Case{4, {100, 100}, true, true, false, false}, Case{4, {300, 300}, true, false, true, false},
          Case{4, tileAt, false, false, false, false}, Case{5, {100, 100}, false, false, false, false}}) {
        SCOPED_TRACE(c.kind);
        const auto r = EditorWindow::pickCandidate(doc, c.kind, {c.at[0], c.at[1]}, 10);
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(r.hasObject, c.object);
        EXPECT_EQ(r.hasWaypoint, c.waypoint);
        EXPECT_EQ(r.hasWall, c.wall);
        if (c.object) {
            EXPECT_EQ(r.objectId, a);
        }
    }
}

// Snapping per mode, halves away from zero; a custom step of 0 or less
// leaves the coordinate alone.
TEST_F(MapInputTest, SnapModes) {
    struct Case {
        int mode;
        float custom, in, out;
    };
    for (const Case c :
         {Case{0, 8, 12.3f, 12.3f}, Case{1, 8, 11.5f, 23}, Case{1, 8, -11.5f, -23}, Case{2, 8, 5.75f, 11.5f},
          Case{3, 8, 12, 16}, Case{3, 0, 12.3f, 12.3f}, Case{3, -4, 12.3f, 12.3f}, Case{7, 8, 12.3f, 12.3f}}) {
        SCOPED_TRACE(c.mode);
        editor->settings.snap = c.mode;
        editor->settings.snapCustom = c.custom;
        EXPECT_FLOAT_EQ(ui->snapCoordinate(c.in), c.out);
    }
}

} // namespace
} // namespace qorsdl::editor
