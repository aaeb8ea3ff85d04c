// The Object tool on a real editor: where clicks place, multi-place, the
// eyedropper, right-click deletes, turning, scatter strokes, prefabs and the
// user's content file.

#include "qorsdl/src/editor/object_tools/tests/tools_fixture.h"

#include "mapedit/prototypes/prototypes.h"
#include "qorsdl/src/draw/thing_art.h"

#include <cmath>

namespace qorsdl::objects::testing {
namespace {

using qor::mapedit::WorldPoint;

TEST_F(ToolsTest, PlacementPointsSnapDoorsAndStayOnTheMap) {
    open();
    struct Case {
        int snap;
        const char* type;
        bool armPrefab;
        WorldPoint in, out;
    };
    tools->prefabs.push_back({"p", {}});
    for (const Case& c : {
             Case{0, "Ogre", false, {100, 101}, {100, 101}},
             Case{0, "WoodenDoor", false, {100, 101}, {92, 92}},
             Case{0, "Ogre", false, {0.2f, 6000}, {1, 5887}},
             Case{0, "WoodenDoor", true, {100, 101}, {100, 101}},
             Case{1, "WoodenDoor", true, {100, 101}, {92, 92}},
             Case{2, "Ogre", false, {100, 101}, {103.5f, 103.5f}},
             Case{-2, "Ogre", false, {100, 101}, {100, 101}},
         }) {
        editor->settings.snap = c.snap;
        tools->selectedType = c.type;
        tools->armedPrefab = c.armPrefab ? 0 : -1;
        EXPECT_EQ(tools->placementPoint(c.in.x, c.in.y), c.out) << c.type << " snap " << c.snap;
    }
    editor->settings.snap = 3;
    editor->settings.snapCustom = 0.25f;
    tools->armedPrefab = -1;
    EXPECT_EQ(tools->placementPoint(100.4f, 100.6f), (WorldPoint{100, 101}));
    EXPECT_EQ(tools->placementPoint(NAN, 3), (WorldPoint{1, 3}));
}

TEST_F(ToolsTest, EveryClickPlacesAndTheTypeIsRecentOnce) {
    open();
    tools->pickType("TreeAspen");
    EXPECT_EQ(editor->tool, MapEditor::Tool::Object);
    const std::uint64_t before = undoSteps();
    click(2944, 2944);
    click(2944, 2944);
    EXPECT_EQ(objectsOf("TreeAspen").size(), 2u);
    EXPECT_EQ(undoSteps(), before + 2);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Place TreeAspen");
    EXPECT_EQ(tools->recent, (std::deque<std::string>{"TreeAspen"}));
    EXPECT_EQ(tools->placements, 2u);
    EXPECT_EQ(editor->selection.objects.size(), 1u);

    // Nothing chosen: only the message.
    tools->selectedType.clear();
    click(2944, 2944);
    EXPECT_EQ(status(), "Pick something to place in the Content Browser");
    // A type the game can't make.
    std::string nope = "Nope";
    EXPECT_FALSE(tools->place(nope, {10, 10}));
    EXPECT_EQ(status(), "Can't place Nope: map editor: object type Nope is not in thing.bin");
    EXPECT_EQ(undoSteps(), before + 2);
    EXPECT_EQ(tools->placements, 2u);
}

TEST_F(ToolsTest, APlacedCreatureTheGameNeverShowsIsToldAtOnce) {
    // The fixture's creatures are live: placing them says nothing more.
    open();
    for (const char* creature : {"Bear", "Ogre"}) {
        tools->pickType(creature);
        click(2944, 2944);
        ASSERT_EQ(objectsOf(creature).size(), 1u) << creature;
        EXPECT_EQ(status().find("never shows"), std::string::npos) << status();
    }
    close();
    // A Bear that is a creature of neither COMPLEX nor SIMPLE is placed, and
    // the user is told why nobody will see it.
    qor::things::ThingDb things = tables().things;
    for (auto& t : things.types)
        if (t.name == "Bear") {
            std::erase_if(t.lines, [](const std::string& l) { return l.starts_with("CLASS"); });
            t.lines.push_back("CLASS = MONSTER");
            t.bitsCached = false;
        }
    open(false, &things);
    tools->pickType("Bear");
    click(2944, 2944);
    EXPECT_EQ(objectsOf("Bear").size(), 1u);
    const std::string told =
        "Placed Bear, but it never shows in the game: its type Bear is a creature that is "
        "neither COMPLEX nor SIMPLE in thing.bin, so the host never sends it to the players: "
        "nobody sees it";
    EXPECT_EQ(status(), told);
    EXPECT_TRUE(wasLogged("map editor: " + told));
}

TEST_F(ToolsTest, RandomFromFolderFallsBackToTheBrowsersType) {
    open();
    tools->randomFromFolder = true;
    tools->browserFolder = "No Such Folder";
    click(2944, 2944);
    EXPECT_EQ(status(), "Pick something to place in the Content Browser");
    tools->selectedType = "Ogre";
    EXPECT_EQ(tools->randomFolderType(), "Ogre");
    // A folder with pictures: the same counters always give the same type.
    tools->browserFolder = tools->palette.find("TreeAspen")->folder;
    const std::string first = tools->randomFolderType();
    EXPECT_TRUE(tools->palette.find(first)->hasImage);
    EXPECT_EQ(tools->randomFolderType(), first);
}

TEST_F(ToolsTest, RecentsKeepThirtyNewestFirst) {
    open();
    for (int i = 0; i < 35; ++i)
        tools->noteRecent("T" + std::to_string(i));
    tools->noteRecent("T20");
    ASSERT_EQ(tools->recent.size(), 30u);
    EXPECT_EQ(tools->recent.front(), "T20");
    EXPECT_EQ(std::count(tools->recent.begin(), tools->recent.end(), "T20"), 1);
}

TEST_F(ToolsTest, TheToolsFacingTurnsByTheTypesStep) {
    open();
    struct Case {
        const char* type;
        float from;
        int steps;
        float to;
        const char* shown;
    };
    // The fixture has no sentry: a tree stands in for one.
    tools->palette.entries[tools->palette.find("TreeConifer")->typeIndex].xfer = "SentryXfer";
    for (const Case& c : {
             Case{"Ogre", 0, -1, 315, "Facing 315 degrees"},
             Case{"WoodenDoor", 90, 1, 180, "Facing 180 degrees"},
             Case{"TreeConifer", 90, 1, 95, "Facing 95 degrees"},
             Case{"", 400, 1, 85, "Facing 85 degrees"},
         }) {
        tools->selectedType = c.type;
        editor->tool = MapEditor::Tool::Object;
        tools->facing = c.from;
        tools->rotate(c.steps);
        EXPECT_FLOAT_EQ(tools->facing, c.to) << c.type;
        EXPECT_EQ(status(), c.shown);
    }
}

TEST_F(ToolsTest, SelectedObjectsTurnAsOneChange) {
    open();
    const std::uint32_t d1 = add("WoodenDoor", 2944, 2944), d2 = add("WoodenDoor", 2990, 2944),
                        tree = add("TreeAspen", 3000, 3000);
    editor->tool = MapEditor::Tool::Select;
    selectIds({d1, d2, tree});
    const double before = *editor->document.objects.at(d1).facing();
    const std::uint64_t steps = undoSteps();
    tools->rotate(1);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Rotate 2 objects");
    EXPECT_DOUBLE_EQ(*editor->document.objects.at(d1).facing(), std::fmod(before + 90, 360));
    selectIds({tree});
    tools->rotate(1);
    EXPECT_EQ(status(), "Nothing selected turns (doors, creatures, NPCs and sentries do)");
    EXPECT_EQ(undoSteps(), steps + 1);
}

TEST_F(ToolsTest, AltClickTakesTypeAndFacingRightClickDeletes) {
    open();
    tools->facing = 0;
    const std::uint32_t ogre = add("Ogre", 2944, 2944);
    tools->pickType("TreeAspen");
    tools->facing = 135;
    click(5000, 5000, true); // empty ground
    EXPECT_EQ(tools->selectedType, "TreeAspen");
    click(2946, 2944, true);
    EXPECT_EQ(tools->selectedType, "Ogre");
    EXPECT_FLOAT_EQ(tools->facing, 0);
    EXPECT_EQ(status(), "Eyedropper: Ogre");

    tools->rightClickDeletes = false;
    tools->mapInput(ObjectMouse{}, true, true, 2944, 2944);
    EXPECT_TRUE(editor->document.objects.count(ogre));
    tools->rightClickDeletes = true;
    tools->mapInput(ObjectMouse{}, true, true, 2000, 2000);
    EXPECT_TRUE(editor->document.objects.count(ogre));
    tools->mapInput(ObjectMouse{}, true, true, 2944, 2944);
    EXPECT_FALSE(editor->document.objects.count(ogre));
    EXPECT_EQ(editor->history.steps.back().edit.label, "Delete 1 item");
}

TEST_F(ToolsTest, ALockedLayerTakesNoClick) {
    open();
    editor->tool = MapEditor::Tool::Object;
    editor->settings.locks.objects = true;
    tools->selectedType = "Ogre";
    EXPECT_TRUE(tools->toolInput(*editor, {2944, 2944}, true, true));
    EXPECT_EQ(status(), "That layer is locked (Layers panel)");
    EXPECT_TRUE(objectsOf("Ogre").empty());
    editor->tool = MapEditor::Tool::Select;
    EXPECT_FALSE(tools->toolInput(*editor, {2944, 2944}, true, true));
}

TEST_F(ToolsTest, AScatterDragIsOneChangeDabbedByDistance) {
    open();
    step("scattertypes:TreeAspen");
    step("scatter:92,0.5,30");
    const std::uint64_t before = undoSteps();
    // 40 units with a radius of 92: no second dab (the threshold is 46).
    tools->beginStroke(2944, 2944);
    tools->dragStroke(2984, 2944);
    EXPECT_EQ(tools->lastDab, (WorldPoint{2944, 2944}));
    tools->dragStroke(2990, 2944);
    EXPECT_EQ(tools->lastDab, (WorldPoint{2990, 2944}));
    tools->finishStroke();
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_FALSE(objectsOf("TreeAspen").empty());
    EXPECT_EQ(tools->strokeCounter, 2u);
    // A radius of 10: the threshold is 8.
    tools->scatter.radius = 10;
    tools->beginStroke(1000, 1000);
    tools->dragStroke(1007, 1000);
    EXPECT_EQ(tools->lastDab, (WorldPoint{1000, 1000}));
    tools->dragStroke(1008, 1000);
    EXPECT_EQ(tools->lastDab, (WorldPoint{1008, 1000}));
    tools->stroke.reset();
}

TEST_F(ToolsTest, ScatterStrokesThatPlaceNothing) {
    open();
    tools->toolMode = 1;
    drag({{2944, 2944}});
    EXPECT_EQ(status(), "Scatter: add types to the list (or pick one in the browser)");
    EXPECT_FALSE(tools->stroke);
    EXPECT_EQ(tools->strokeCounter, 1u);

    // Off the floor nothing fits; the next stroke takes the next seed.
    tools->selectedType = "TreeAspen";
    const std::uint64_t before = undoSteps();
    drag({{30, 30}, {40, 30}});
    EXPECT_EQ(status(), "Scatter: nothing fitted (spacing, walls or holes)");
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(tools->strokeCounter, 2u);

    // A type the game can't make drops the stroke without an edit.
    step("scattertypes:Nope");
    drag({{2944, 2944}, {3100, 2944}});
    EXPECT_EQ(status(), "Scatter: map editor: object type Nope is not in thing.bin");
    EXPECT_FALSE(tools->stroke);
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(tools->strokeCounter, 3u);
}

TEST_F(ToolsTest, ScatterStrokeStepsAreClampedAndRepeatable) {
    auto run = [this](const std::string& steps) {
        open();
        for (std::size_t at = 0; at < steps.size();) {
            const std::size_t end = std::min(steps.find(';', at), steps.size());
            EXPECT_TRUE(step(steps.substr(at, end - at)));
            at = end + 1;
        }
        std::vector<std::pair<float, float>> placed;
        for (const auto& [id, o] : editor->document.objects)
            placed.emplace_back(o.header.x, o.header.y);
        close();
        return placed;
    };
    const std::string script =
        "scattertypes:TreeAspen=2,TreeConifer;scatter:92,0.5,30;"
        "scatterstroke:2800,2944,3000,2944,4";
    const auto first = run(script);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(run(script), first);
    for (std::size_t i = 0; i < first.size(); ++i)
        for (std::size_t j = i + 1; j < first.size(); ++j)
            EXPECT_GE(std::hypot(first[i].first - first[j].first, first[i].second - first[j].second), 30 - 1e-3);
    // A huge count is a thousand dabs, not a hang.
    const auto many = run("scattertypes:TreeAspen;scatter:20,0.5,30;scatterstroke:2800,2944,3000,2944,1e12");
    EXPECT_FALSE(many.empty());
    // "n" of 0 or 1 is one dab at the start.
    const auto one = run("scattertypes:TreeAspen;scatter:20,0.5,30;scatterstroke:2944,2944,5000,5000,0");
    for (const auto& p : one)
        EXPECT_LT(std::hypot(p.first - 2944, p.second - 2944), 21);
}

TEST_F(ToolsTest, AStepStrokeWithAnUnmakeableTypeReportsIt) {
    open();
    step("scattertypes:,TreeAspen");
    step("scatter:92,0.5,30");
    EXPECT_TRUE(step("scatterstroke:2800,2944,3000,2944,4"));
    EXPECT_EQ(status(), "Scatter: map editor: object type  is not in thing.bin");
    EXPECT_TRUE(objectsOf("TreeAspen").empty());
    EXPECT_EQ(tools->strokeCounter, 2u);
}

} // namespace
} // namespace qorsdl::objects::testing

namespace qorsdl::objects::testing {
namespace {

TEST_F(ToolsTest, LooksAreEmptyWithoutArtAndFollowTheTypesArt) {
    open();
    // Without art the look is empty.
    const std::uint32_t ogre = add("Ogre", 2944, 2944), staff = add("StaffLong", 2944, 2944, ogre);
    qor::mapedit::DocObject worn = editor->document.objects.at(staff);
    worn.header.details.emplace();
    worn.header.details->flags = 0x100;
    std::get<qor::map::xfer::Weapon>(worn.xfer).modifiers.material = "Steel";
    EXPECT_EQ(tools->lookOf(editor->document.objects.at(ogre), {&worn}).kind, 0);
    close();

    ThingArt art(tables().things);
    editor::EditorContext c;
    c.things = &tables().things;
    c.mapsFolder = maps.path();
    c.userFolder = user.path();
    c.keepUserFiles = true;
    c.objectTools = [&art](MapEditor& e) {
        ObjectToolsTables t;
        t.modifiers = &tables().modifiers;
        t.gameData = &tables().gameData;
        t.art = &art;
        return std::make_unique<ObjectTools>(e, std::move(t));
    };
    editor = std::make_unique<MapEditor>(std::move(c));
    tools = static_cast<ObjectTools*>(editor->objectTools.get());
    const qor::mapedit::DocObject o = tools->prototypes->newObject("Ogre", 10, 10);
    LookItem item{"StaffLong", 1, std::array<std::string, 4>{"", "Steel", "", ""}};
    const RecordLook expected = objectLook(*art.byName("Ogre"), &o.xfer, {item}, tables().things, tables().modifiers);
    EXPECT_EQ(tools->lookOf(o, {&worn}).hash(), expected.hash());
    qor::mapedit::DocObject unknown;
    unknown.typeName = "Nope";
    EXPECT_EQ(tools->lookOf(unknown, {}).kind, 0);
}

} // namespace
} // namespace qorsdl::objects::testing
