// The panel's map side in headless frames: fields picked on the map, the
// link tools, the linked-from list, the gizmo's drag and the overlay's
// recorded draw commands.

#include "qorsdl/src/editor/props/tests/panel_fixture.h"

#include "mapedit/fields/object_fields.h"
#include "qor/map/group_data.h"
#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_fixtures.h"

#include <cmath>
#include <numbers>

namespace qorsdl::props::testing {
namespace {

namespace xf = qor::map::xfer;
using qor::mapedit::FieldDesc;
using qor::mapedit::FieldKind;
using qor::mapedit::FieldValue;
using qor::mapedit::SharedField;

qor::mapedit::DocObject placed(qor::mapedit::DocObject o, float x, float y) {
    o.header.x = x;
    o.header.y = y;
    return o;
}

template <typename Record>
qor::mapedit::DocObject recordOf(const char* type, std::uint32_t extent, Record r, float x = 100, float y = 100) {
    qor::mapedit::DocObject o = placed(object(type, extent), x, y);
    o.xfer = std::move(r);
    return o;
}

class PanelMap : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        ImGui::GetStyle().AntiAliasedLines = false;
        ImGui::GetStyle().AntiAliasedFill = false;
        editor->zoom = 1;
        editor->viewCentre = {640, 400};
    }
    // One frame of the overlay over a 1280 x 800 view at (0, 0); the
    // vertices it drew.
    const ImDrawList& overlay() {
        frame([this] { panel->drawOverlay(*editor, ImGui::GetWindowDrawList(), {0, 0}, {1280, 800}); });
        for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
            if (list->_OwnerName && std::string(list->_OwnerName) == "Properties")
                return *list;
        ADD_FAILURE() << "no draw list";
        return *ImGui::GetDrawData()->CmdLists[0];
    }
    static int verticesOf(const ImDrawList& list, ImU32 colour) {
        int n = 0;
        for (const ImDrawVert& v : list.VtxBuffer)
            n += v.col == colour ? 1 : 0;
        return n;
    }
    static bool drawsNear(const ImDrawList& list, ImU32 colour, ImVec2 p) {
        for (const ImDrawVert& v : list.VtxBuffer)
            if (v.col == colour && std::abs(v.pos.x - p.x) < 4 && std::abs(v.pos.y - p.y) < 4)
                return true;
        return false;
    }
    // A gizmo frame: the overlay places it, then the mouse at a world point.
    bool gizmoFrame(std::array<float, 2> world) {
        bool took = false;
        ImGui::GetIO().AddMousePosEvent(world[0], world[1]);
        frame([&] {
            panel->drawOverlay(*editor, ImGui::GetWindowDrawList(), {0, 0}, {1280, 800});
            took = panel->gizmoInput(*editor, world, true);
        });
        return took;
    }
    bool press(std::array<float, 2> world) {
        ImGui::GetIO().AddMousePosEvent(world[0], world[1]);
        ImGui::GetIO().AddMouseButtonEvent(0, true);
        return gizmoFrame(world);
    }
    bool release(std::array<float, 2> world) {
        ImGui::GetIO().AddMouseButtonEvent(0, false);
        return gizmoFrame(world);
    }
};

TEST_F(PanelMap, APointTypedIsKeptOnTheMapAndAPickedOneIsStoredAsPicked) {
    const std::uint32_t pit = add(recordOf("Pit", 3, xf::Hole{}));
    selectIds({pit});
    SharedField fall;
    for (const SharedField& f : qor::mapedit::sharedFields(editor->document, {pit}, panel->fieldContext))
        if (f.field.key == "hole.fall")
            fall = f;
    ASSERT_EQ(fall.field.kind, FieldKind::Point);
    std::vector<FieldValue> applied;
    const PropertyPanel::Apply record = [&](const FieldDesc&, const FieldValue& v, std::uint64_t) {
        applied.push_back(v);
    };
    const auto drawing = [&] { panel->pointField(fall, record, std::array<float, 2>{100, 100}); };
    panel->focusKey = "hole.fall";
    frame(drawing);
    frame(drawing);
    ImGui::GetIO().AddInputCharactersUTF8("-5");
    frame(drawing);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Tab, true);
    frame(drawing);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Tab, false);
    frame(drawing);
    type("6000", drawing);
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back().f, 0);
    EXPECT_EQ(applied.back().g, 5887);
    // Off the map is stored at its edge, and the edit says so.
    EXPECT_EQ(editor->editNote, fall.field.label + " y: 6000 is more than it takes: set to its most, 5887");

    click(where("Pick"), drawing);
    ASSERT_TRUE(editor->pickRequest);
    EXPECT_EQ(editor->pickRequest->tag, "hole.fall");
    EXPECT_TRUE(editor->pickRequest->snapPoint);
    EXPECT_EQ(editor->pickRequest->prompt, "Click the point for " + fall.field.label);
    MapEditor::PickResult r;
    r.point = {1234.5f, 77.25f};
    editor->pickRequest->callback(r);
    EXPECT_EQ(applied.back().f, 1234.5f);
    EXPECT_EQ(applied.back().g, 77.25f);
}

// A box emptied, or left holding no number, keeps its coordinate: only what
// reads as a number is applied, and the status says what was kept.
TEST_F(PanelMap, AnEmptyOrUnreadablePointBoxKeepsItsCoordinate) {
    const std::uint32_t pit = add(recordOf("Pit", 3, xf::Hole{}));
    selectIds({pit});
    SharedField fall;
    for (const SharedField& f : qor::mapedit::sharedFields(editor->document, {pit}, panel->fieldContext))
        if (f.field.key == "hole.fall")
            fall = f;
    ASSERT_EQ(fall.field.kind, FieldKind::Point);
    // A y the box shows rounded ("1500.3"): left alone it is never re-read.
    fall.value.f = 2944;
    fall.value.g = 1500.25;
    std::vector<FieldValue> applied;
    const PropertyPanel::Apply record = [&](const FieldDesc&, const FieldValue& v, std::uint64_t) {
        applied.push_back(v);
    };
    const auto drawing = [&] { panel->pointField(fall, record, std::nullopt); };
    struct Case {
        const char* typed;
        bool applies;
        double x;
    };
    for (const Case& c : {Case{"", false, 0}, Case{"  ", false, 0}, Case{"-", false, 0}, Case{"1e", false, 0},
                          Case{"2.5e", false, 0}, Case{"1e999", false, 0}, Case{"zz9", false, 0}, Case{"9zz", false, 0},
                          Case{" 250 ", true, 250}, Case{"-3", true, 0}}) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        applied.clear();
        editor->setStatus("");
        panel->focusKey = "hole.fall"; // the x box, its text all selected
        frame(drawing);
        frame(drawing);
        ImGui::GetIO().AddKeyEvent(ImGuiKey_Delete, true);
        frame(drawing);
        ImGui::GetIO().AddKeyEvent(ImGuiKey_Delete, false);
        type(c.typed, drawing);
        idle(drawing);
        ASSERT_EQ(applied.size(), c.applies ? 1u : 0u);
        if (c.applies) {
            EXPECT_EQ(applied.back().f, c.x);
            EXPECT_EQ(applied.back().g, 1500.25);
        } else {
            EXPECT_EQ(editor->statusText,
                      fall.field.label + ": an empty box or one without a number keeps its old value");
        }
    }
}

// A number box emptied digit by digit, or left holding no number, keeps
// the value it had: the box itself holds the last number it could read (the
// first digit of one backspaced away) and that is not what was typed.
TEST_F(PanelMap, AnEmptyOrUnreadableNumberBoxKeepsItsValue) {
    SharedField health;
    health.field.key = "creature.health";
    health.field.label = "Health";
    health.field.kind = FieldKind::Int;
    health.value.i = 2944;
    std::vector<double> applied;
    const auto drawing = [&] {
        if (const auto n = panel->numberBox("##v", health, true, 2944, 0, 100000))
            applied.push_back(*n);
    };
    struct Case {
        const char* typed;
        std::optional<double> applies;
    };
    for (const Case& c :
         {Case{"", std::nullopt}, Case{"-", std::nullopt}, Case{".", std::nullopt}, Case{"1e", std::nullopt},
          Case{"zz9", std::nullopt}, Case{"9z", std::nullopt}, Case{"250", 250}, Case{"-3", 0}}) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        applied.clear();
        editor->setStatus("");
        panel->focusKey = "creature.health";
        frame(drawing);
        frame(drawing);
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(ImGuiKey_End, true);
        frame(drawing);
        io.AddKeyEvent(ImGuiKey_End, false);
        frame(drawing);
        for (int i = 0; i < 4; ++i) { // "2944" backspaced away digit by digit
            io.AddKeyEvent(ImGuiKey_Backspace, true);
            frame(drawing);
            io.AddKeyEvent(ImGuiKey_Backspace, false);
            frame(drawing);
        }
        type(c.typed, drawing);
        idle(drawing);
        if (c.applies) {
            ASSERT_EQ(applied.size(), 1u);
            EXPECT_EQ(applied.back(), *c.applies);
        } else {
            EXPECT_TRUE(applied.empty()) << "applied " << applied.back();
            EXPECT_EQ(editor->statusText, "Health: an empty box or one without a number keeps its old value");
        }
    }
}

TEST_F(PanelMap, PickButtonsAreAnchoredOnlyForOneObject) {
    const std::uint32_t a = add(recordOf("Pit", 3, xf::Hole{}, 300, 200));
    const std::uint32_t b = add(recordOf("Pit", 4, xf::Hole{}, 500, 200));
    for (const auto& [ids, line] : {std::pair{std::vector{a}, true}, std::pair{std::vector{a, b}, false}}) {
        editor->cancelPick();
        selectIds(ids);
        frame();
        frame();
        click(where("Pick"));
        ASSERT_TRUE(editor->pickRequest) << ids.size();
        EXPECT_EQ(editor->pickRequest->showLine, line) << ids.size();
        if (line) {
            EXPECT_EQ(editor->pickRequest->anchor, (std::array<float, 2>{300, 200}));
        }
        idle([this] { panel->draw(editor->selection); });
    }
}

TEST_F(PanelMap, WaypointAndExtentFieldsWarnOfWhatIsMissing) {
    const std::uint32_t gate = add(object("Gate", 5));
    add(object("Crate", 9));
    add(object("Crate", 9));
    struct Case {
        FieldKind kind;
        std::int64_t value;
        const char* shown;
    };
    for (const Case& k : {Case{FieldKind::Extent, 42, "no object has extent 42"},
                          Case{FieldKind::Extent, 9, "Crate #9"}, Case{FieldKind::Waypoint, 7, "no waypoint 7"}}) {
        SharedField f;
        f.field = FieldDesc("k", "Group", "Target", k.kind, "", 0, 0);
        f.value.i = k.value;
        frame([&] {
            if (k.kind == FieldKind::Extent)
                panel->extentField(
                    f, [](auto&&...) {}, std::nullopt);
            else
                panel->waypointField(
                    f, [](auto&&...) {}, std::nullopt);
        });
        EXPECT_TRUE(shows(k.shown)) << k.shown << "\n" << shownText;
    }
    (void)gate;
}

TEST_F(PanelMap, LinkingMakesOneEditLabelledByWhatChanged) {
    struct Case {
        const char* partnerType;
        bool bothWays;
        bool partnerLinked;
        const char* label;
    };
    for (const Case& k : {Case{"Gate", true, true, "Link both ways"}, Case{"Gate", false, false, "Link"},
                          Case{"Lift", true, true, "Link both ways"}, Case{"Crate", true, false, "Link"}}) {
        const std::uint32_t source = add(recordOf("Gate", 70, xf::Transporter{}));
        qor::mapedit::DocObject p = object(k.partnerType, 71);
        if (std::string(k.partnerType) == "Gate")
            p.xfer = xf::Transporter{};
        else if (std::string(k.partnerType) == "Lift")
            p.xfer = xf::Elevator{};
        const std::uint32_t partner = add(p);
        selectIds({source});
        panel->linkBothWays = k.bothWays;
        frame();
        click(where("Pick the partner..."));
        ASSERT_TRUE(editor->pickRequest);
        EXPECT_EQ(editor->pickRequest->prompt, "Click the teleporter it leads to");
        EXPECT_EQ(editor->pickRequest->tag, "link");
        const std::uint64_t before = undoSteps();
        MapEditor::PickResult r;
        r.hasObject = true;
        r.objectId = partner;
        editor->pickRequest->callback(r);
        EXPECT_EQ(undoSteps(), before + 1) << k.partnerType;
        EXPECT_EQ(editor->history.steps.back().edit.label, k.label) << k.partnerType;
        EXPECT_EQ(std::get<xf::Transporter>(at(source).xfer).target, 71u);
        if (k.partnerLinked) {
            const auto& x = at(partner).xfer;
            const std::uint32_t back = std::holds_alternative<xf::Transporter>(x) ? std::get<xf::Transporter>(x).target
                                                                                  : std::get<xf::Elevator>(x).link;
            EXPECT_EQ(back, 70u) << k.partnerType;
        }
        // The source itself, or nothing picked: no edit.
        r.objectId = source;
        editor->pickRequest->callback(r);
        r.hasObject = false;
        editor->pickRequest->callback(r);
        EXPECT_EQ(undoSteps(), before + 1);
        idle([this] { panel->draw(editor->selection); });
        editor->cancelPick();
        editor->apply({"Clear", {qor::mapedit::RemoveObjectsOp{{source, partner}}}});
    }
}

TEST_F(PanelMap, LinkedFromNamesTheElementsAndGoToSelectsThem) {
    const std::uint32_t target = add(placed(object("Gate", 5), 900, 700));
    const std::uint32_t from = add(recordOf("Gate", 6, xf::Transporter{5}, 300, 200));
    qor::mapedit::DocObject chest = placed(object("Crate", 7, true), 400, 450);
    const std::uint32_t holder = add(chest);
    qor::mapedit::DocObject carried = recordOf("Gate", 8, xf::Transporter{5});
    carried.carrier = holder;
    const std::uint32_t inside = add(carried);
    selectIds({target});
    frame();
    EXPECT_TRUE(shows("Linked from (2)")) << shownText;
    EXPECT_TRUE(shows("Gate #6 (Leads to)")) << shownText;
    EXPECT_TRUE(shows("Gate #8 in Crate #7 (Leads to)")) << shownText;

    struct Case {
        const char* step;
        std::uint32_t selected;
    };
    for (const Case& k : {Case{"linked-from-go:0", from}, Case{"linked-from-go:1", holder}}) {
        selectIds({target});
        step(k.step);
        EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{k.selected})) << k.step;
        EXPECT_TRUE(editor->focusActive);
    }
    // A carrying cycle: nothing changes, and the walk ends.
    qor::mapedit::DocObject looped = placed(object("Crate", 7, true), 400, 450);
    looped.carrier = inside;
    editor->document.objects.at(holder).carrier = inside;
    selectIds({target});
    const auto centre = editor->viewCentre;
    step("linked-from-go:1");
    EXPECT_EQ(editor->viewCentre, centre);
}

TEST_F(PanelMap, AGroupsRowNamesTheGroupAndItsGoToOpensTheGroupsPanel) {
    struct Markers : editor::EditorTool {
        std::vector<std::uint32_t> opened;
        bool openGroup(MapEditor&, std::uint32_t id) override {
            opened.push_back(id);
            return true;
        }
    };
    auto markers = std::make_unique<Markers>();
    Markers* seen = markers.get();
    editor->markerTools = std::move(markers);
    const std::uint32_t crate = add(placed(object("Crate", 5), 900, 700));
    qor::map::Group group;
    group.name = "Guards";
    group.members = {5};
    editor->document.groupData.groups = {group};
    editor->document.groupIds = {31};
    // Nothing in the history moved: a new document generation stands for it.
    ++editor->documentGeneration;
    selectIds({crate});
    frame();
    EXPECT_TRUE(shows("Group \"Guards\"")) << shownText;
    step("linked-from-go:0");
    EXPECT_EQ(seen->opened, (std::vector<std::uint32_t>{31}));
    EXPECT_EQ(editor->selection.objects, (std::set<std::uint32_t>{crate}));
}

TEST_F(PanelMap, TheGizmoStartsByWhereThePressFalls) {
    const std::uint32_t crate = add(placed(object("Crate", 1), 640, 400));
    const std::uint32_t sentry = add(recordOf("Sentinel", 2, xf::Sentry{}, 640, 400));
    struct Case {
        std::vector<std::uint32_t> ids;
        std::array<float, 2> offset;
        std::int32_t mode;
    };
    for (const Case& k : {Case{{crate}, {5, 0}, 3}, Case{{crate}, {30, 30}, 1}, Case{{crate}, {30, -30}, 2},
                          Case{{crate}, {74, 0}, 0}, Case{{sentry}, {74, 0}, 4}, Case{{crate}, {200, 200}, 0}}) {
        selectIds(k.ids);
        gizmoFrame({0, 0});
        ASSERT_TRUE(panel->gizmoShown);
        const bool took = press({640 + k.offset[0], 400 + k.offset[1]});
        EXPECT_EQ(took, k.mode != 0) << k.offset[0] << "," << k.offset[1];
        EXPECT_EQ(panel->gizmoMode, k.mode) << k.offset[0] << "," << k.offset[1];
        release({640 + k.offset[0], 400 + k.offset[1]});
        EXPECT_EQ(panel->gizmoMode, 0);
        idle([] {});
    }
}

// A Ctrl+click over a handle is left to the map's selection, which takes
// the object out of the selection or adds it.
TEST_F(PanelMap, ACtrlPressOnAHandleIsTheSelections) {
    const std::uint32_t sentry = add(recordOf("Sentinel", 2, xf::Sentry{}, 640, 400));
    selectIds({sentry});
    for (const std::array<float, 2> at : {std::array<float, 2>{714, 400}, std::array<float, 2>{645, 400}}) {
        gizmoFrame({0, 0});
        ASSERT_TRUE(panel->gizmoRingShown);
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, true);
        EXPECT_FALSE(press(at)) << at[0];
        EXPECT_EQ(panel->gizmoMode, 0);
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, false);
        release(at);
        idle([] {});
    }
    gizmoFrame({0, 0});
    EXPECT_TRUE(press({714, 400}));
    release({714, 400});
}

TEST_F(PanelMap, ATurnDragGoesInFiveDegreeStepsAndWraps) {
    const std::uint32_t sentry = add(recordOf("Sentinel", 2, xf::Sentry{}, 640, 400));
    selectIds({sentry});
    struct Case {
        double degrees;
        bool ctrl;
        float turn;
    };
    for (const Case& k : {Case{47, false, 45}, Case{185, false, -175}, Case{47.4, true, 47.4f}}) {
        gizmoFrame({0, 0});
        ASSERT_TRUE(press({714, 400}));
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, k.ctrl);
        const double a = k.degrees * std::numbers::pi / 180;
        gizmoFrame({640 + static_cast<float>(74 * std::cos(a)), 400 + static_cast<float>(74 * std::sin(a))});
        EXPECT_NEAR(panel->gizmoTurn, k.turn, 0.05) << k.degrees;
        EXPECT_EQ(panel->turnEdit().label,
                  k.ctrl ? "Turn +47 degrees" : (k.turn > 0 ? "Turn +45 degrees" : "Turn -175 degrees"));
        ASSERT_TRUE(panel->cancelDrag(*editor));
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, false);
        ImGui::GetIO().AddMouseButtonEvent(0, false);
        idle([] {});
    }
}

TEST_F(PanelMap, AMoveDragAppliesItsOffsetAndANullOneNothing) {
    const std::uint32_t crate = add(placed(object("Crate", 1), 640, 400));
    selectIds({crate});
    gizmoFrame({0, 0});
    const std::uint64_t before = undoSteps();
    ASSERT_TRUE(press({640, 400}));
    gizmoFrame({640, 400});
    release({640, 400});
    EXPECT_EQ(undoSteps(), before);
    idle([] {});
    gizmoFrame({0, 0});
    ASSERT_TRUE(press({640, 400}));
    gizmoFrame({660, 410});
    release({660, 410});
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(at(crate).header.x, 660);
    EXPECT_EQ(at(crate).header.y, 410);
}

TEST_F(PanelMap, TheGizmoShowsItsRingOnlyForWhatTurns) {
    const std::uint32_t crate = add(placed(object("Crate", 1), 640, 400));
    const std::uint32_t sentry = add(recordOf("Sentinel", 2, xf::Sentry{}, 640, 400));
    const ImU32 ring = IM_COL32(120, 170, 255, 200);
    for (const auto& [selection, shown] :
         {std::pair{std::vector{crate}, false}, std::pair{std::vector{sentry}, true}}) {
        selectIds(selection);
        const ImDrawList& list = overlay();
        EXPECT_EQ(panel->gizmoRingShown, shown);
        EXPECT_EQ(verticesOf(list, ring) > 0, shown);
        EXPECT_GT(verticesOf(list, IM_COL32(240, 90, 90, 255)), 0);
        EXPECT_GT(verticesOf(list, IM_COL32(90, 200, 90, 255)), 0);
    }
    // Walls alone: arms and square, no ring.
    qor::mapedit::Selection walls;
    walls.walls.insert({20, 20});
    editor->document.walls[{20, 20}] = {};
    editor->selection = walls;
    overlay();
    EXPECT_TRUE(panel->gizmoShown);
    EXPECT_FALSE(panel->gizmoRingShown);
    // A pending pick hides the gizmo.
    editor->pick(0, {});
    overlay();
    EXPECT_FALSE(panel->gizmoShown);
}

TEST_F(PanelMap, PartnerArrowsGoToTheLowerIdOfAnExtentAndNowhereForNone) {
    const ImU32 bright = IM_COL32(190, 120, 255, 255), dim = IM_COL32(190, 120, 255, 150);
    struct Case {
        std::uint32_t partner;
        bool drawn;
    };
    for (const Case& k : {Case{0, false}, Case{55, false}, Case{9, true}}) {
        const std::uint32_t gate = add(recordOf("Gate", 1, xf::Transporter{k.partner}, 100, 100));
        const std::uint32_t low = add(placed(object("Crate", 9), 700, 100));
        const std::uint32_t high = add(placed(object("Crate", 9), 100, 700));
        editor->select({});
        const ImDrawList& list = overlay();
        EXPECT_EQ(verticesOf(list, dim) > 0, k.drawn) << k.partner;
        EXPECT_EQ(verticesOf(list, bright), 0);
        if (k.drawn) {
            // The view's centre (640, 400) is the screen's (640, 400).
            EXPECT_TRUE(drawsNear(list, dim, ImVec2(700 - 6, 100)));
            EXPECT_FALSE(drawsNear(list, dim, ImVec2(100, 700 - 6)));
            selectIds({gate});
            EXPECT_GT(verticesOf(overlay(), bright), 0);
        }
        editor->apply({"Clear", {qor::mapedit::RemoveObjectsOp{{gate, low, high}}}});
    }
}

TEST_F(PanelMap, AMoverPathIsDrawnOnceRoundALoop) {
    for (std::uint32_t id : {1u, 2u, 3u}) {
        qor::map::Waypoint w;
        w.id = id;
        w.x = 200.0f * static_cast<float>(id);
        w.y = 300;
        w.links.push_back({id % 3 + 1, 0});
        editor->document.wayPoints.waypoints.push_back(w);
    }
    xf::Mover mover;
    mover.waypoint = 1;
    add(recordOf("Crate", 4, mover, 100, 500));
    editor->select({});
    const ImDrawList& list = overlay();
    // p to 1, 1 to 2, 2 to 3, 3 back to 1: four lines of four vertices, each
    // with a head of three.
    EXPECT_EQ(verticesOf(list, IM_COL32(255, 200, 80, 110)), 4 * (4 + 3));
}

TEST_F(PanelMap, LightsDrawTheirReachByIntensityAndFaintlyWhenAnti) {
    struct Case {
        float intensity;
        std::uint32_t anti;
        std::uint32_t fillAlpha;
        bool drawn;
    };
    for (const Case& k : {Case{1, 0, 45, false}, Case{40, 0, 45, true}, Case{40, 1, 30, true},
                          Case{std::nanf(""), 0, 45, false}, Case{INFINITY, 0, 45, false}}) {
        xf::InvisibleLight light;
        light.intensity = k.intensity;
        light.red = 200;
        light.green = 100;
        light.blue = 50;
        light.omni = 0xFFFF;
        light.anti = k.anti;
        const std::uint32_t id = add(recordOf("Lamp", 1, light, 640, 400));
        selectIds({id});
        const ImDrawList& list = overlay();
        EXPECT_EQ(verticesOf(list, IM_COL32(200, 100, 50, k.fillAlpha)) > 0, k.drawn) << k.intensity;
        EXPECT_EQ(verticesOf(list, IM_COL32(200, 100, 50, 200)) > 0, k.drawn) << k.intensity;
        editor->apply({"Clear", {qor::mapedit::RemoveObjectsOp{{id}}}});
    }
}

TEST_F(PanelMap, ExitsShowTheirReturnPointOnlyWhenSelectedAndGlyphsAlways) {
    xf::Exit exit;
    exit.pointX = 900;
    exit.pointY = 300;
    const std::uint32_t door = add(recordOf("Doorway", 1, exit, 640, 400));
    xf::Glyph glyph;
    glyph.targetX = 100;
    glyph.targetY = 100;
    add(recordOf("Rune", 2, glyph, 300, 400));
    editor->select({});
    const ImU32 exitColour = IM_COL32(120, 255, 200, 255);
    EXPECT_EQ(verticesOf(overlay(), exitColour), 0);
    EXPECT_GT(verticesOf(overlay(), IM_COL32(255, 90, 90, 150)), 0);
    selectIds({door});
    EXPECT_GT(verticesOf(overlay(), exitColour), 0);
}

} // namespace
} // namespace qorsdl::props::testing
