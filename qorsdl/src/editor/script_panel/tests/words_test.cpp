// Words of the source against the builtins and the navigation information:
// colour classes, hover texts, go to definition; and the find text.

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

#include "qor/script/builtin_table.h"
#include "qorsdl/src/editor/script_panel/builtin_list.h"

#include <imgui.h>

namespace qorsdl::script_panel::testing {
namespace {

qor::script::VariableDebugInfo variable(const char* name, std::uint32_t symbol, std::uint32_t line,
                                        std::uint8_t type = 1, std::uint32_t size = 1) {
    qor::script::VariableDebugInfo v;
    v.name = name;
    v.symbol = symbol;
    v.line = line;
    v.column = 5;
    v.type = type;
    v.size = size;
    return v;
}

qor::script::FunctionDebugInfo function(const char* name, std::uint32_t line,
                                        std::vector<qor::script::VariableDebugInfo> locals = {}) {
    qor::script::FunctionDebugInfo f;
    f.name = name;
    f.line = line;
    f.column = 1;
    f.returns = 0;
    f.symbols = std::move(locals);
    return f;
}

class WordsTest : public ScriptPanelTest {
protected:
    void SetUp() override {
        ScriptPanelTest::SetUp();
        std::string text;
        for (int i = 1; i <= 40; ++i)
            text += "line " + std::to_string(i) + "\n";
        panel->source.setText(text);
        qor::script::DebugInfo info;
        info.globals = {variable("self", 0, 0), variable("a", 1, 0), variable("b", 2, 0), variable("early", 3, 2),
                        variable("score", 4, 3, 2, 8)};
        info.objectVars = {variable("", 0, 0), variable("hp", 1, 4)};
        info.functions = {function("Wall", 10), function("First", 20, {variable("mine", 0, 21)}),
                          function("Second", 30, {variable("theirs", 0, 31)})};
        panel->navigation = info;
    }
    std::int32_t cursorLine() const { return panel->source.cursorPos().line + 1; }
    void cursorAt(std::int32_t line) { panel->source.goTo(line, 1); }
};

TEST_F(WordsTest, BuiltinsComeFirstForColourAndHoverButAFunctionWinsTheJump) {
    EXPECT_EQ(panel->wordKind("Wall"), 3);
    EXPECT_EQ(panel->wordKind("First"), 4);
    EXPECT_EQ(panel->wordKind("score"), 0);
    const std::string hover = panel->hoverText("Wall");
    EXPECT_TRUE(hover.starts_with(editor::builtinPrototype(0) + "\n\n")) << hover;
    EXPECT_TRUE(hover.ends_with("(builtin 0; right-click it for Function Info)")) << hover;
    panel->goToDefinition("Wall");
    EXPECT_EQ(cursorLine(), 10);
    // Without navigation the builtin is only reported.
    panel->navigation.reset();
    EXPECT_EQ(panel->wordKind("First"), 0);
    panel->goToDefinition("Wall");
    EXPECT_EQ(editor->statusText, editor::generatedPrototype(0) + " is a builtin");
    panel->goToDefinition("First");
    EXPECT_EQ(editor->statusText, "No definition of First (compile the script for its names)");
}

TEST_F(WordsTest, HoverTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"First", "void First  line 20 (F12 / Ctrl+click to go there)"},
        {"score", "global float[8] score  line 3"},
        {"early", ""}, // symbol 3 is not shown
        {"hp", "object variable int object.hp  line 4 (each object's own; QoR Core only)"},
        {"", ""},
        {"nothing", ""},
    };
    for (const auto& [word, text] : cases)
        EXPECT_EQ(panel->hoverText(word), text) << word;
}

TEST_F(WordsTest, GoToDefinitionSearchesGlobalsTheEnclosingFunctionsLocalsThenObjectVariables) {
    struct Case {
        const char* word;
        std::int32_t cursor;
        std::int32_t expectedLine; // 0: not found
    };
    const Case cases[] = {
        {"early", 1, 2},   // symbol 3 still jumps when its line is known
        {"self", 1, 0},    // line 0: not a place
        {"mine", 25, 21},  // a local of the function around the cursor
        {"theirs", 25, 0}, // another function's local
        {"mine", 5, 0},    // above the first function nothing encloses the cursor
        {"hp", 35, 4},     // an object variable
        {"Second", 1, 30},
    };
    for (const Case& c : cases) {
        cursorAt(c.cursor);
        editor->statusText.clear();
        panel->goToDefinition(c.word);
        if (c.expectedLine != 0) {
            EXPECT_EQ(cursorLine(), c.expectedLine) << c.word;
        } else {
            EXPECT_EQ(cursorLine(), c.cursor) << c.word;
            EXPECT_EQ(editor->statusText,
                      std::string("No definition of ") + c.word + " (compile the script for its names)");
        }
    }
    editor->statusText.clear();
    panel->goToDefinition("");
    EXPECT_EQ(editor->statusText, "");
}

TEST_F(WordsTest, ARightClickOnABuiltinAsksForItsMenu) {
    panel->wordMenu("First");
    EXPECT_FALSE(panel->wordMenuRequested);
    panel->wordMenu("Wall");
    EXPECT_TRUE(panel->wordMenuRequested);
    EXPECT_EQ(panel->wordMenuBuiltin, 0);
}

TEST_F(WordsTest, FindWalksBothWaysAndATooLongTextIsCutOnACharacter) {
    panel->source.setText("ab x ab y ab\n");
    panel->source.goTo(1, 6);
    panel->setFindText("ab");
    EXPECT_TRUE(panel->editorKey(ImGuiKey_F3));
    EXPECT_EQ(panel->source.cursorPos().column, 7);
    EXPECT_TRUE(panel->editorKey(ImGuiKey_F3));
    EXPECT_EQ(panel->source.cursorPos().column, 12);
    EXPECT_TRUE(panel->editorKey(ImGuiKey_F3 | ImGuiMod_Shift));
    EXPECT_EQ(panel->source.cursorPos().column, 7);
    panel->setFindText("zz");
    EXPECT_FALSE(panel->findInSource(true, true));
    EXPECT_EQ(editor->statusText, "Not found: zz");

    // 126 ASCII bytes and a two-byte character: the character goes whole.
    panel->setFindText(std::string(126, 'a') + "\xc3\xa9" + "tail");
    EXPECT_EQ(std::string(panel->findText.data()), std::string(126, 'a'));
    panel->setFindText(std::string(200, 'b'));
    EXPECT_EQ(std::string(panel->findText.data()), std::string(127, 'b'));
}

} // namespace
} // namespace qorsdl::script_panel::testing
