// The Problems rows, the object-variable gate with its notice, and the
// value sets with what makes them be built again.

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

#include "mapedit/placing/type_palette.h"
#include "qor/core/files.h"

#include <chrono>
#include <thread>

namespace qorsdl::script_panel::testing {
namespace {

using Row = ScriptPanel::ProblemRow;

TEST_F(ScriptPanelTest, CheckProblemsBecomeRowsAndMarks) {
    type("void MapInitialize() { x = 1; }\nvoid Lonely() { }");
    panel->runCheck();
    const auto rows = problemRows(*panel);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].severity, 0);
    EXPECT_EQ(rows[0].where, "script 1:24");
    EXPECT_EQ(rows[0].line, 1);
    EXPECT_EQ(rows[1].severity, 1);
    EXPECT_EQ(rows[1].where.rfind("script 2:", 0), 0u);
    ASSERT_EQ(panel->source.diagnostics.size(), 2u);
    EXPECT_TRUE(panel->source.diagnostics[0].isError);
    EXPECT_FALSE(panel->source.diagnostics[1].isError);
    // The same text and setting again: no new check.
    panel->lastCheck.problems.clear();
    panel->runCheck();
    EXPECT_TRUE(problemRows(*panel).empty());
}

// A large text's background check runs on its own thread: the frame that
// starts it goes on, a later one takes its problems; a small text is still
// checked at once.
TEST_F(ScriptPanelTest, ALargeScriptIsCheckedOffTheFrame) {
    std::string text = "void MapInitialize() { }\n";
    while (text.size() < ScriptPanel::backgroundCheckBytes)
        text += "int x = 1 + 2 * 3;\n";
    type(text);
    panel->runCheck(true);
    ASSERT_TRUE(panel->backgroundCheck);
    for (int i = 0; i < 500 && panel->backgroundCheck; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        panel->takeBackgroundCheck();
    }
    ASSERT_FALSE(panel->backgroundCheck) << "the check never ended";
    const auto rows = problemRows(*panel);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().message, "the global x has two initialisers");
    EXPECT_FALSE(panel->source.diagnostics.empty());
    // Checked: the same text starts nothing again.
    panel->runCheck(true);
    EXPECT_FALSE(panel->backgroundCheck);

    type("void MapInitialize() { x = 1; }");
    panel->runCheck(true);
    EXPECT_FALSE(panel->backgroundCheck);
    EXPECT_EQ(problemRows(*panel).size(), 1u);
}

TEST_F(ScriptPanelTest, AProblemOfTheWholeMapHasNoPlaceInTheSource) {
    qor::mapedit::DocObject crate;
    crate.typeName = "Crate";
    crate.header.extent = 1;
    crate.header.details.emplace();
    crate.header.details->onPickup.emplace();
    crate.header.details->onPickup->name = "Missing";
    crate.header.details->decay = 0;
    ASSERT_TRUE(editor->apply({"Add Crate", {qor::mapedit::AddObjectsOp{{{editor->document.nextObjectId, crate}}}}}));
    type("void MapInitialize() { }");
    panel->runCheck();
    const auto rows = problemRows(*panel);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].where, "script (the map)");
    EXPECT_EQ(rows[0].line, 0);
    EXPECT_TRUE(panel->source.diagnostics.empty());
}

TEST_F(ScriptPanelTest, TestRowsLinkToTheirLines) {
    type("void MapInitialize() { }\n\nvoid TestDoors()\n{\n}\n");
    panel->runCheck();
    ASSERT_TRUE(panel->navigation);
    panel->lastCheck.problems.clear();
    panel->testRun.done = true;
    panel->testRun.mapStart = {"the map didn't start"};
    panel->testRun.tests = {
        {"TestDoors", {"line 12: expected 3 links", "12 apples", "expected 3 links", "line 0"}, true},
        {"TestNothing", {}, false}};
    const std::vector<Row> want = {
        {0, "tests: map start", "the map didn't start", 0, 0},
        {0, "test TestDoors", "stopped: it ran too long (a loop that never ends?)", 3, 1},
        {0, "test TestDoors", "line 12: expected 3 links", 12, 1},
        {0, "test TestDoors", "12 apples", 12, 1},
        {0, "test TestDoors", "expected 3 links", 3, 1},
        {0, "test TestDoors", "line 0", 3, 1},
        {3, "test TestNothing", "passed", 0, 1},
    };
    EXPECT_EQ(problemRows(*panel), want);

    panel->testRun.error = "the map can't be loaded";
    EXPECT_EQ(problemRows(*panel).front(), (Row{0, "tests", "the map can't be loaded", 0, 0}));
    panel->reloadProblems = {{1, "a timer's function went", 4, 2}, {0, "globals kept", 0, 0}};
    const auto rows = problemRows(*panel);
    EXPECT_EQ(rows[0], (Row{1, "hot reload", "a timer's function went", 4, 2}));
    EXPECT_EQ(rows[1], (Row{2, "hot reload", "globals kept", 0, 0}));
}

TEST_F(ScriptPanelTest, MapStartProblemsAloneShowNoSection) {
    panel->testRun.done = true;
    panel->testRun.mapStart = {"ASSERT at start"};
    EXPECT_TRUE(problemRows(*panel).empty());
    panel->testRun.tests = {{"TestA", {}, false}};
    EXPECT_EQ(problemRows(*panel).size(), 2u);
    panel->testRun.done = false;
    EXPECT_TRUE(problemRows(*panel).empty());
}

TEST_F(ScriptPanelTest, ObjectVariablesLockTheSourceUntilAllowed) {
    editor->document.scriptObject.bytes = compiledBytes("int object.hp; void MapInitialize() { }", true);
    panel->loadDocumentScript();
    editor->document.scriptSource = "int object.hp; void MapInitialize() { }";
    panel->syncFromDocument();
    ASSERT_TRUE(panel->readOnlyReason());
    EXPECT_EQ(panel->objectVariableNoticeText(panel->readOnlyReason()), panel->readOnlyReason());
    EXPECT_FALSE(editor->registry.enabled("script.compile"));
    wait(16);
    EXPECT_TRUE(panel->source.readOnly);
    EXPECT_FALSE(panel->compile());
    EXPECT_EQ(editor->statusText,
              "Not compiled: the script uses object variables (QoR Core-only), which Editor Settings doesn't allow");

    panel->allowQorCoreFeatures();
    EXPECT_EQ(editor->statusText,
              "QoR Core-only script features allowed (Editor Settings): maps that use them need a QoR Core server");
    EXPECT_TRUE(editor->registry.enabled("script.compile"));
    EXPECT_NE(qor::readFile(user.path() / "settings.txt").size(), 0u);
    EXPECT_FALSE(panel->objectVariableNoticeText(panel->readOnlyReason()));
    wait(16);
    EXPECT_FALSE(panel->source.readOnly);
    EXPECT_EQ(panel->statusLine().text.rfind("compiles", 0), 0u);
}

TEST_F(ScriptPanelTest, ARefusedObjectVariableShowsTheNotice) {
    type("int object.hp; void MapInitialize() { object.hp = 1; }");
    panel->runCheck();
    EXPECT_TRUE(panel->lastCheck.objectVariablesRefused);
    const auto text = panel->objectVariableNoticeText(std::nullopt);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("The script uses object variables, a QoR Core-only feature"));
    // Turning the setting on makes a check due even on unchanged text.
    editor->settings.allowQorCoreFeatures = true;
    wait(400);
    EXPECT_FALSE(panel->lastCheck.objectVariablesRefused);
    EXPECT_FALSE(panel->objectVariableNoticeText(std::nullopt));
}

TEST_F(ScriptPanelTest, TheGateFollowsSessionUpdates) {
    joinSession();
    EXPECT_FALSE(panel->readOnlyReason());
    // The host's update brings a compiled script with object variables: the
    // history does not move, the session's count does.
    editor->document.scriptObject.bytes = compiledBytes("int object.hp; void MapInitialize() { }", true);
    EXPECT_FALSE(panel->readOnlyReason()) << "cached";
    ++session.counter;
    EXPECT_TRUE(panel->readOnlyReason());
}

qor::mapedit::DocObject named(const char* name) {
    qor::mapedit::DocObject o;
    o.typeName = "Crate";
    o.header.extent = 1;
    o.header.details.emplace();
    o.header.details->onPickup.emplace();
    o.header.details->decay = 0;
    o.header.details->scriptName = name;
    return o;
}

bool hasName(const qor::script::NameLists& sets, std::string_view name) {
    return sets[12] && sets[12]->find(name) != nullptr;
}

TEST_F(ScriptPanelTest, MapValueSetsAreBuiltAgainOnlyWhenTheDocumentChanges) {
    const std::uint32_t id = editor->document.nextObjectId;
    ASSERT_TRUE(editor->apply({"Add Crate", {qor::mapedit::AddObjectsOp{{{id, named("Gate")}}}}}));
    const auto first = panel->valueSets()[12];
    EXPECT_TRUE(hasName(panel->valueSets(), "Gate"));
    EXPECT_EQ(panel->valueSets()[12], first) << "no edit: the same sets";
    EXPECT_EQ(panel->valueSets()[2], panel->gameValueSets()[2]) << "the game's sets are shared";

    // A rename alone counts, for the history moved.
    ASSERT_TRUE(editor->apply({"Rename", {qor::mapedit::ReplaceObjectsOp{{{id, named("Door")}}}}}))
        << editor->statusText;
    EXPECT_TRUE(hasName(panel->valueSets(), "Door"));
    EXPECT_FALSE(hasName(panel->valueSets(), "Gate"));
    EXPECT_FALSE(hasName(panel->gameValueSets(), "Door")) << "the game's sets stay the game's";

    // A session's update leaves the history alone.
    joinSession();
    editor->document.objects.at(id) = named("Lever");
    EXPECT_TRUE(hasName(panel->valueSets(), "Door"));
    ++session.counter;
    EXPECT_TRUE(hasName(panel->valueSets(), "Lever"));
}

TEST_F(ScriptPanelTest, TheGameSetsAreBuiltOnce) {
    const auto& sets = panel->gameValueSets();
    ASSERT_TRUE(sets[2]);
    EXPECT_NE(sets[2]->find("Crate"), nullptr);
    EXPECT_EQ(&panel->gameValueSets(), &sets);
    const auto before = sets[2];
    panel->loadDocumentScript();
    EXPECT_EQ(panel->gameValueSets()[2], before);
}

// The object tools as far as the script panel asks: their palette.
struct PaletteTools : editor::EditorTool {
    qor::mapedit::TypePalette palette{things()};
    const qor::mapedit::TypePalette* typePalette(const MapEditor&) const override { return &palette; }
};

TEST_F(ScriptPanelTest, TheGameSetsDescribeThingTypesAndClassesWithTheObjectToolsPalette) {
    editor::EditorContext c = context();
    c.objectTools = [](MapEditor&) {
        auto tools = std::make_unique<PaletteTools>();
        for (auto& e : tools->palette.entries)
            if (e.name == "Crate")
                e.prettyName = "Wooden crate";
        return tools;
    };
    open(std::move(c));
    const qor::mapedit::TypePalette& palette = *editor->objectTools->typePalette(*editor);
    const auto& sets = panel->gameValueSets();
    ASSERT_TRUE(sets[2]);
    EXPECT_EQ(sets[2]->find("Crate")->detail, "Wooden crate");
    // A type the palette shows no text for is described by its folder.
    ASSERT_TRUE(palette.find("PlayerStart"));
    EXPECT_FALSE(palette.find("PlayerStart")->folder.empty());
    EXPECT_EQ(sets[2]->find("PlayerStart")->detail, palette.find("PlayerStart")->folder);
    EXPECT_EQ(sets[6]->find("IMMOBILE")->detail, "class bit 22, 1 thing type");
    EXPECT_EQ(sets[6]->find("MONSTER")->detail, "class bit 1, 0 thing types");
}

} // namespace
} // namespace qorsdl::script_panel::testing
