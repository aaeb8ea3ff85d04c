// The handler field's list of functions, its proposal for a new one, the
// names it accepts and what Create does to the script.

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

#include <cstring>

namespace qorsdl::script_panel::testing {
namespace {

class HandlerTest : public ScriptPanelTest {
protected:
    void setScript(const std::string& text) {
        editor->apply({"Edit script", {qor::mapedit::ScriptSourceOp{text}}});
        panel->syncFromDocument();
        panel->checked = false;
        panel->runCheck();
    }
    bool create(const char* name, std::string& function) {
        std::fill(panel->newFunctionName.begin(), panel->newFunctionName.end(), '\0');
        std::copy_n(name, std::strlen(name), panel->newFunctionName.begin());
        return panel->createFunction(function);
    }
};

TEST(HandlerField, ProposalsAndValidNames) {
    const std::pair<const char*, const char*> proposals[] = {
        {"Stepped on", "OnSteppedOn"},
        {"Player enters", "OnPlayerEnters"},
        {"Monster enters", "OnMonsterEnters"},
        {"Stepped on##v", "OnSteppedOn"},
        {"end of waypoint (2)", "OnEndOfWaypoint2"},
    };
    for (const auto& [label, name] : proposals)
        EXPECT_EQ(ScriptPanel::proposedFunctionName(label), name) << label;
    EXPECT_EQ(ScriptPanel::proposedFunctionName(std::string(100, 'a')).size(), 63u);

    for (const char* bad : {"", "9lives", "my-func", "Wall", "while", "int", "GLOBAL", "caf\xc3\xa9"})
        EXPECT_FALSE(ScriptPanel::validNewFunctionName(bad)) << bad;
    for (const char* good : {"OnSteppedOn", "_x", "a1_b"})
        EXPECT_TRUE(ScriptPanel::validNewFunctionName(good)) << good;
}

TEST_F(HandlerTest, TheListComesFromTheNavigationInfoElseTheCompiledScript) {
    EXPECT_TRUE(panel->functionNames().empty());
    editor->document.scriptObject.bytes = compiledBytes("void Zed() { } void Alpha() { } void MapInitialize() { }");
    EXPECT_EQ(panel->functionNames(), (std::vector<std::string>{"Alpha", "MapInitialize", "Zed"}));
    editor->document.scriptObject.bytes = {1, 2, 3};
    EXPECT_TRUE(panel->functionNames().empty());
    setScript("void Beta() { }");
    EXPECT_EQ(panel->functionNames(), std::vector<std::string>{"Beta"});
}

TEST_F(HandlerTest, CreatingAppendsAFunctionAsOneUndoableEdit) {
    setScript("void MapInitialize() { }");
    std::string handler = "Old";
    EXPECT_FALSE(create("while", handler));
    EXPECT_EQ(handler, "Old");
    EXPECT_TRUE(create("OnSteppedOn", handler));
    EXPECT_EQ(handler, "OnSteppedOn");
    EXPECT_EQ(*documentSource(), "void MapInitialize() { }\n\nvoid OnSteppedOn()\n{\n}\n");
    EXPECT_EQ(editor->history.steps.back().edit.label, "Add function OnSteppedOn");
    EXPECT_EQ(panel->source.cursorPos().line, 2); // at its definition
    ASSERT_TRUE(panel->navigation);
    EXPECT_TRUE(panel->navigation->findFunction("OnSteppedOn"));

    // A name the script has only binds to it.
    const std::uint64_t before = steps();
    handler.clear();
    EXPECT_TRUE(create("MapInitialize", handler));
    EXPECT_EQ(handler, "MapInitialize");
    EXPECT_EQ(steps(), before);

    editor->undo();
    panel->syncFromDocument();
    EXPECT_EQ(*documentSource(), "void MapInitialize() { }");
}

TEST_F(HandlerTest, AScriptWithErrorsStillGetsTheFunctionAndTheCaretGoesThere) {
    setScript("void Broken( {\n");
    std::string handler;
    EXPECT_TRUE(create("OnPit", handler));
    EXPECT_EQ(handler, "OnPit");
    EXPECT_EQ(*documentSource(), "void Broken( {\n\nvoid OnPit()\n{\n}\n");
    EXPECT_EQ(panel->source.cursorPos().line, 2);
    EXPECT_EQ(panel->statusLine().colour, 0); // the check that followed found the errors
}

TEST_F(HandlerTest, AReadOnlyScriptRefusesToCreate) {
    editor->document.scriptObject.bytes = compiledBytes("int object.hp; void MapInitialize() { }", true);
    ++editor->history.revision;
    std::string handler;
    const std::uint64_t before = steps();
    EXPECT_FALSE(create("OnPit", handler));
    EXPECT_EQ(editor->statusText,
              "The script is read-only: it uses object variables, which Editor Settings doesn't allow");
    EXPECT_TRUE(handler.empty());
    EXPECT_EQ(steps(), before);
}

} // namespace
} // namespace qorsdl::script_panel::testing
