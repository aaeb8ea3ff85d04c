// Argument completion, the Values' insertion and Function Info's history.

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

#include "qor/script/builtin_table.h"
#include "script/name_references.h"

#include <imgui.h>

namespace qorsdl::script_panel::testing {
namespace {

class CompletionTest : public ScriptPanelTest {
protected:
    // The game's sets as the test gives them: sounds, and thing types.
    void gameList(qor::script::RefKind kind, std::vector<std::string> names) {
        if (!panel->gameSets)
            panel->gameSets.emplace();
        std::vector<qor::script::ValueSet::Entry> entries;
        for (auto& n : names) {
            qor::script::ValueSet::Entry e;
            e.name = std::move(n);
            entries.push_back(std::move(e));
        }
        qor::script::ValueSet set(kind, qor::script::MatchMode::exact, std::move(entries));
        qor::script::publishList(*panel->gameSets, set);
        panel->mapSetsValid = false;
    }
    // The text with the caret where the '|' is.
    void sourceWithCaret(const std::string& marked) {
        const std::size_t at = marked.find('|');
        std::string text = marked;
        text.erase(at, 1);
        panel->source.setText(text);
        panel->source.setCursor(panel->source.positionOf(static_cast<std::int64_t>(at)), false);
    }
    void typeAtCaret(const std::string& text) {
        panel->source.insert(text);
        panel->noteTyping();
        panel->updateCompletion(true);
    }
    std::vector<std::string> offered() const {
        std::vector<std::string> out;
        const auto list = qor::script::listOf(panel->valueSets(), panel->completion.kind);
        for (const std::size_t i : panel->completion.rows)
            out.push_back(list->entries[i].name);
        return out;
    }
    std::string text() const { return panel->source.text(); }
    std::int64_t caret() const { return panel->source.offsetOf(panel->source.cursorPos()); }
};

TEST_F(CompletionTest, TypingInASoundLiteralOffersStartsThenContainsAndEscapeHoldsForThatLiteral) {
    gameList(1, {"BoulderMove", "DoorOpen", "DoorClose", "TrapDoorOpen", "Gong"});
    sourceWithCaret("void F() { AudioEvent(\"|\", self); AudioEvent(\"\", self); }");
    typeAtCaret("Do");
    ASSERT_TRUE(panel->completion.active);
    EXPECT_FALSE(panel->completion.explicitly);
    EXPECT_EQ(offered(), (std::vector<std::string>{"DoorClose", "DoorOpen", "TrapDoorOpen"}));
    typeAtCaret("orO");
    EXPECT_EQ(offered(), (std::vector<std::string>{"DoorOpen", "TrapDoorOpen"}));

    EXPECT_TRUE(panel->completionKey(ImGuiKey_Escape));
    EXPECT_FALSE(panel->completion.active);
    typeAtCaret("p");
    EXPECT_FALSE(panel->completion.active);

    // The second call's literal is another one: typing there opens it again.
    const std::size_t second = text().rfind("(\"") + 2;
    panel->source.setCursor(panel->source.positionOf(static_cast<std::int64_t>(second)), false);
    panel->updateCompletion(false);
    EXPECT_FALSE(panel->completion.active); // a move alone opens nothing
    typeAtCaret("G");
    ASSERT_TRUE(panel->completion.active);
    EXPECT_EQ(offered(), std::vector<std::string>{"Gong"});
}

TEST_F(CompletionTest, CtrlSpaceAtAnEmptyArgumentPutsTheValueInQuotesAndTheCaretAfterThem) {
    gameList(1, {"Gong", "Bell"});
    sourceWithCaret("void F() { AudioEvent( |");
    EXPECT_TRUE(panel->editorKey(ImGuiKey_Space | ImGuiMod_Ctrl));
    ASSERT_TRUE(panel->completion.active);
    EXPECT_TRUE(panel->completion.explicitly);
    EXPECT_EQ(offered(), (std::vector<std::string>{"Bell", "Gong"}));
    EXPECT_TRUE(panel->completionKey(ImGuiKey_DownArrow));
    EXPECT_TRUE(panel->completionKey(ImGuiKey_Enter));
    EXPECT_EQ(text(), "void F() { AudioEvent( \"Gong\"");
    EXPECT_EQ(caret(), static_cast<std::int64_t>(text().size()));
    EXPECT_FALSE(panel->completion.active);
    EXPECT_TRUE(panel->typingPending);
}

TEST_F(CompletionTest, AcceptingClosesAnOpenLiteralAndLeavesAClosedOneAlone) {
    gameList(1, {"Gong"});
    for (const bool closed : {false, true}) {
        sourceWithCaret(closed ? "AudioEvent(\"G|\", self);" : "AudioEvent(\"G|");
        typeAtCaret("o");
        ASSERT_TRUE(panel->completion.active);
        EXPECT_TRUE(panel->completionKey(ImGuiKey_Tab));
        EXPECT_EQ(text(), closed ? "AudioEvent(\"Gong\", self);" : "AudioEvent(\"Gong\"");
        EXPECT_EQ(caret(), static_cast<std::int64_t>(std::string("AudioEvent(\"Gong\"").size()));
    }
}

TEST_F(CompletionTest, OutsideANameArgumentCtrlSpaceSaysSoAndChangesNothing) {
    sourceWithCaret("void F() { Wall(|");
    panel->openCompletion(true);
    EXPECT_FALSE(panel->completion.active);
    EXPECT_EQ(editor->statusText,
              "No value list here: the caret isn't in an argument that takes names from a known set (an effect, a "
              "sound, a thing type...)");
    EXPECT_EQ(text(), "void F() { Wall(");
}

TEST_F(CompletionTest, PagingStopsAtTheEndsAndKeysWithoutRowsReachTheEditor) {
    std::vector<std::string> many;
    for (int i = 0; i < 1200; ++i)
        many.push_back("Sound" + std::to_string(1000 + i));
    gameList(1, many);
    sourceWithCaret("AudioEvent(\"|");
    typeAtCaret("S");
    EXPECT_EQ(panel->completion.rows.size(), ScriptPanel::kCompletionRows);
    for (int i = 0; i < 200; ++i)
        panel->completionKey(ImGuiKey_PageDown);
    EXPECT_EQ(panel->completion.selected, 999);
    panel->completionKey(ImGuiKey_PageDown);
    EXPECT_EQ(panel->completion.selected, 999);
    panel->completionKey(ImGuiKey_PageUp);
    EXPECT_EQ(panel->completion.selected, 989);
    EXPECT_FALSE(panel->completionKey(ImGuiKey_LeftArrow));

    typeAtCaret("nothing");
    ASSERT_TRUE(panel->completion.active);
    EXPECT_TRUE(panel->completion.rows.empty());
    EXPECT_TRUE(panel->completionKey(ImGuiKey_DownArrow));
    EXPECT_FALSE(panel->completionKey(ImGuiKey_Tab));
    EXPECT_FALSE(panel->completion.active);
    EXPECT_FALSE(panel->completionKey(ImGuiKey_Tab));
}

TEST_F(CompletionTest, AMapNameWithQuotesIsInsertedAsALiteralThatHoldsIt) {
    sourceWithCaret("void F() { Object(|");
    panel->insertValue(12, "Say \"hi\"\\");
    EXPECT_EQ(text(), "void F() { Object(\"Say \\\"hi\\\"\\\\\"");
    panel->source.insert("); }");
    const qor::script::CompileResult r = qor::script::compile(text(), {});
    ASSERT_TRUE(r.program) << text();
    EXPECT_EQ(r.program->strings.at(0), "Say \"hi\"\\");
    // A value of another kind than the argument's goes in quotes at the caret.
    sourceWithCaret("x = |");
    panel->insertValue(1, "a\"b");
    EXPECT_EQ(text(), "x = \"a\\\"b\"");
}

TEST_F(CompletionTest, FunctionInfoHistoryGoesBackAndKeepsSixtyFour) {
    panel->showBuiltinInfo(1, false);
    for (const std::int32_t n : {2, 3, 4})
        panel->showBuiltinInfo(n, true);
    EXPECT_EQ(panel->infoHistory, (std::vector<std::int32_t>{1, 2, 3}));
    panel->showBuiltinInfo(7, false);
    EXPECT_TRUE(panel->infoHistory.empty());
    for (std::int32_t n = 0; n < 100; ++n)
        panel->showBuiltinInfo(n, true);
    ASSERT_EQ(panel->infoHistory.size(), 64u);
    EXPECT_EQ(panel->infoHistory.front(), 35);
    EXPECT_EQ(panel->infoHistory.back(), 98);
    EXPECT_EQ(panel->infoBuiltin, 99);
}

TEST_F(CompletionTest, TheGlobalsTabLeavesTheCompilersOwnOut) {
    qor::script::DebugInfo info;
    for (const char* name : {"g0", "g1", "g2", "g3", "count", "total"}) {
        qor::script::VariableDebugInfo v;
        v.name = name;
        v.line = 2;
        info.globals.push_back(v);
    }
    qor::script::VariableDebugInfo hp;
    hp.name = "hp";
    hp.size = 3;
    info.objectVars = {qor::script::VariableDebugInfo{}, hp};
    panel->navigation = info;
    std::vector<std::string> labels;
    for (const auto& row : panel->globalRows(""))
        labels.push_back(row.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"int count##g4", "int total##g5", "int[3] object.hp##o1"}));
    EXPECT_EQ(panel->globalRows("tot").size(), 1u);
}

TEST_F(CompletionTest, InsertingABuiltinClosesTheCallOnlyWithoutArguments) {
    const std::pair<const char*, const char*> cases[] = {{"Wall", "Wall("}, {"AutoSave", "AutoSave()"}};
    for (const auto& [name, typed] : cases) {
        panel->source.setText("");
        panel->insertBuiltin(static_cast<std::int32_t>(*qor::script::builtinIndex(name)));
        EXPECT_EQ(text(), typed);
        EXPECT_TRUE(panel->typingPending);
    }
}

TEST_F(CompletionTest, TheDisassemblyFollowsTheFunctionTheCaretIsIn) {
    type("void MapInitialize()\n{\n}\n\nvoid Second()\n{\n}\n");
    EXPECT_EQ(panel->disassemblyFunction(), -1); // not checked yet
    panel->runCheck();
    panel->source.goTo(2, 1);
    const std::int32_t first = panel->disassemblyFunction();
    ASSERT_GE(first, 2);
    EXPECT_EQ(panel->lastCheck.program->functions[static_cast<std::size_t>(first)].name, "MapInitialize");
    panel->source.goTo(6, 1);
    const std::int32_t second = panel->disassemblyFunction();
    ASSERT_GE(second, 2);
    EXPECT_EQ(panel->lastCheck.program->functions[static_cast<std::size_t>(second)].name, "Second");
    type("void MapInitialize( {");
    panel->runCheck();
    EXPECT_EQ(panel->disassemblyFunction(), -1); // no program
}

} // namespace
} // namespace qorsdl::script_panel::testing
