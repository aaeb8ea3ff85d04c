// The panel's automation steps, its key chords, the watch of the .qs file
// and the .obj import.

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

#include "qor/core/files.h"
#include "qorsdl/src/editor/script_panel/builtin_list.h"

#include <imgui.h>

#include <algorithm>

namespace qorsdl::script_panel::testing {
namespace {

constexpr int kCtrl = ImGuiMod_Ctrl;
constexpr int kShift = ImGuiMod_Shift;

class StepsTest : public ScriptPanelTest {
protected:
    bool step(const std::string& text) { return panel->runStep(*editor, text); }
    std::int32_t line() const { return panel->source.cursorPos().line + 1; }
    std::int32_t column() const { return panel->source.cursorPos().column + 1; }
    std::size_t edits(const std::string& label) const {
        return static_cast<std::size_t>(std::count_if(editor->history.steps.begin(), editor->history.steps.end(),
                                                      [&](const auto& s) { return s.edit.label == label; }));
    }
    std::size_t saves() const {
        return static_cast<std::size_t>(std::count_if(
            logged.begin(), logged.end(), [](const std::string& l) { return l.starts_with("map editor: Saved "); }));
    }
    void writeText(const std::filesystem::path& path, const std::string& text) {
        qor::writeFile(path, text.data(), text.size());
    }
};

TEST_F(StepsTest, GoToTypeAndPlayChoices) {
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "abcdefgh\n";
    panel->source.setText(text);
    const struct {
        const char* step;
        std::int32_t line, column;
    } gotos[] = {{"script-goto:12", 12, 1}, {"script-goto:0,0", 1, 1},   {"script-goto:7,4", 7, 4},
                 {"script-goto:x", 1, 1},   {"script-goto:-3,-2", 1, 1}, {"script-goto:99999999999999999999,3", 21, 1}};
    for (const auto& g : gotos) {
        EXPECT_TRUE(step(g.step));
        EXPECT_EQ(line(), g.line) << g.step;
        EXPECT_EQ(column(), g.column) << g.step;
    }
    EXPECT_EQ(panel->focusFrames, 2);

    panel->source.setText("");
    EXPECT_TRUE(step("script-type:a\\nb\\cc\\x"));
    EXPECT_EQ(panel->source.text(), "a\nb;c\\x");
    EXPECT_TRUE(panel->typingPending);

    const struct {
        const char* step;
        std::int32_t mode;
    } modes[] = {{"play-mode:capture the flag", 0x20}, {"play-mode:deathmatch", 0}, {"play-mode:QUEST", 0x1000}};
    for (const auto& m : modes) {
        EXPECT_TRUE(step(m.step));
        EXPECT_EQ(panel->chosenMode, m.mode) << m.step;
    }
    const std::pair<const char*, std::int32_t> classes[] = {
        {"play-class:7", 2}, {"play-class:-5", -1}, {"play-class:1", 1}, {"play-class:", 0}};
    for (const auto& [s, c] : classes) {
        EXPECT_TRUE(step(s));
        EXPECT_EQ(panel->chosenClass, c) << s;
    }
    EXPECT_FALSE(step("script-nonsense"));
    EXPECT_TRUE(step("focus:Script Reference"));
    EXPECT_EQ(panel->frontWindow, "Script Reference");
}

TEST_F(StepsTest, BuiltinSteps) {
    EXPECT_TRUE(step("builtin-priority:Wall,9"));
    EXPECT_EQ(editor->settings.builtinPriority.at("Wall"), 3);
    EXPECT_EQ(editor->statusText, "Wall: a favourite");
    EXPECT_TRUE(step("builtin-priority:Wall"));
    EXPECT_TRUE(step("builtin-priority:Nope,2"));
    EXPECT_EQ(editor->settings.builtinPriority.size(), 1u);

    EXPECT_TRUE(step("builtin-info:Nope"));
    EXPECT_EQ(editor->statusText, "No builtin Nope");
    EXPECT_FALSE(panel->functionInfoShown);
    EXPECT_TRUE(step("builtin-menu:Nope"));
    EXPECT_EQ(editor->statusText, "No builtin Nope");
    panel->infoHistory = {4, 5};
    EXPECT_TRUE(step("builtin-info:Wall"));
    EXPECT_TRUE(panel->functionInfoShown);
    EXPECT_EQ(panel->infoBuiltin, 0);
    EXPECT_TRUE(panel->infoHistory.empty());
    EXPECT_TRUE(step("builtin-values:Print"));
    EXPECT_EQ(panel->scrollToValues, 3);
    EXPECT_TRUE(step("builtin-menu:Print"));
    EXPECT_TRUE(panel->menuRequested);

    EXPECT_TRUE(step("builtin-sort:9"));
    EXPECT_EQ(editor->settings.builtinSort, 4);
    EXPECT_TRUE(step("builtin-sort:-1"));
    EXPECT_EQ(editor->settings.builtinSort, 0);
    EXPECT_TRUE(step("builtin-favourites:on"));
    EXPECT_TRUE(editor->settings.builtinFavouritesOnly);
    EXPECT_TRUE(step("script-qorcore:on"));
    EXPECT_TRUE(editor->settings.allowQorCoreFeatures);
    EXPECT_TRUE(step("builtin-search:" + std::string(80, 'q')));
    EXPECT_EQ(std::string(panel->referenceSearch.data()), std::string(63, 'q'));
    EXPECT_TRUE(step("values-search:door"));
    EXPECT_EQ(std::string(panel->valuesSearch.data()), "door");
    EXPECT_EQ(panel->valuesBuiltin, panel->infoBuiltin);

    panel->source.setText("one Two two\n");
    EXPECT_TRUE(step("script-find:two"));
    EXPECT_TRUE(panel->findOpen);
    EXPECT_EQ(panel->source.selectedText(), "Two");
    EXPECT_TRUE(step("script-find:" + std::string(126, 'z') + "\xe2\x82\xac"));
    EXPECT_EQ(std::string(panel->findText.data()), std::string(126, 'z'));
}

TEST_F(StepsTest, ChordsTheSourceTakesAndTheOnesItLeaves) {
    EXPECT_TRUE(editor->saveAs("Probe"));
    const std::size_t saved = saves();

    // Ctrl+S with errors neither reloads nor saves.
    int reloads = 0;
    editor->context.playTestRunning = [] { return true; };
    editor->context.runOnHost = [&reloads](const auto&) { ++reloads; };
    type("void F( {");
    EXPECT_TRUE(panel->editorKey(kCtrl | ImGuiKey_S));
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(saves(), saved);
    type("void F() { }");
    EXPECT_TRUE(panel->editorKey(kCtrl | ImGuiKey_S));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(saves(), saved + 1);

    EXPECT_TRUE(panel->editorKey(kCtrl | kShift | ImGuiKey_S));
    EXPECT_TRUE(editor->saveAsOpen);
    EXPECT_FALSE(panel->editorKey(kCtrl | ImGuiKey_D)); // Edit's Duplicate
    EXPECT_FALSE(panel->editorKey(ImGuiKey_F));         // View's Frame Selection
    EXPECT_FALSE(panel->editorKey(kCtrl | ImGuiKey_C)); // the code editor's own
    EXPECT_FALSE(panel->editorKey(ImGuiKey_F12));       // go to definition
    EXPECT_TRUE(panel->editorKey(kCtrl | ImGuiKey_G));
    EXPECT_TRUE(panel->goToLineRequested);
    EXPECT_TRUE(panel->editorKey(ImGuiKey_F5));            // Play's Play-Test
    EXPECT_TRUE(panel->editorKey(kCtrl | ImGuiKey_Equal)); // Script Font Bigger
    EXPECT_GT(editor->settings.scriptFontScale, 1.0f);

    // Undo through the panel commits the typing first.
    type("void F() { } // more");
    EXPECT_TRUE(panel->editorKey(kCtrl | ImGuiKey_Z));
    EXPECT_FALSE(panel->typingPending);
    EXPECT_EQ(*documentSource(), "void F() { }");
}

TEST_F(StepsTest, CtrlFTakesAOneLineSelectionOnly) {
    panel->setFindText("kept");
    panel->source.setText("alpha beta\ngamma\n");
    panel->source.anchor = {0, 6};
    panel->source.cursor = {1, 2};
    EXPECT_TRUE(panel->editorKey(kCtrl | ImGuiKey_F));
    EXPECT_TRUE(panel->findOpen);
    EXPECT_TRUE(panel->findFocus);
    EXPECT_EQ(std::string(panel->findText.data()), "kept");
    panel->source.anchor = {0, 6};
    panel->source.cursor = {0, 10};
    EXPECT_TRUE(panel->editorKey(kCtrl | ImGuiKey_F));
    EXPECT_EQ(std::string(panel->findText.data()), "beta");
}

TEST_F(StepsTest, TwoQuickOutsideSavesMakeOneEditOnceTheFileRests) {
    panel->setWatch(true);
    const std::filesystem::path qs = panel->watchedPath;
    ASSERT_TRUE(std::filesystem::exists(qs));
    writeText(qs, "void A() { }");
    ticks += 10;
    panel->pollWatchedFile();
    const std::uint64_t seen = ticks;
    writeText(qs, "void A() { } void B() { }");
    ticks += 150;
    panel->pollWatchedFile();
    EXPECT_EQ(edits("Script changed on disk"), 0u);
    ticks = seen + 199;
    panel->pollWatchedFile();
    EXPECT_EQ(edits("Script changed on disk"), 0u);
    ticks = seen + 200;
    panel->pollWatchedFile();
    EXPECT_EQ(edits("Script changed on disk"), 1u);
    EXPECT_EQ(*documentSource(), "void A() { } void B() { }");
    EXPECT_EQ(panel->source.text(), "void A() { } void B() { }");
    EXPECT_TRUE(panel->checked);

    // The same text saved again, and the panel's own commit: no edit.
    writeText(qs, "void A() { } void B() { }");
    for (int i = 0; i < 3; ++i) {
        ticks += 250;
        panel->pollWatchedFile();
    }
    type("void C() { }");
    panel->commitEdit();
    for (int i = 0; i < 3; ++i) {
        ticks += 250;
        panel->pollWatchedFile();
    }
    EXPECT_EQ(edits("Script changed on disk"), 1u);
    EXPECT_EQ(qor::readFile(qs).size(), std::string("void C() { }").size());

    // A file that goes stops the watch's reports.
    std::filesystem::remove(qs);
    ticks += 250;
    panel->pollWatchedFile();
    EXPECT_EQ(edits("Script changed on disk"), 1u);
}

TEST_F(StepsTest, AnOutsideSaveHotReloadsARunningPlayTest) {
    int reloads = 0;
    editor->context.playTestRunning = [] { return true; };
    editor->context.runOnHost = [&reloads](const auto&) { ++reloads; };
    panel->setWatch(true);
    writeText(panel->watchedPath, "void MapInitialize() { }");
    ticks += 10;
    panel->pollWatchedFile();
    ticks += 200;
    panel->pollWatchedFile();
    EXPECT_EQ(edits("Script changed on disk"), 1u);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(editor->statusText, "Hot reload needs the play-test's own host");
}

TEST_F(StepsTest, ImportingAnObjReplacesTheScriptAsOneEditAndABadFileChangesNothing) {
    const std::filesystem::path good = user.path() / "good.obj";
    const std::vector<std::uint8_t> bytes = compiledBytes("int n; void MapInitialize() { n = 2; }");
    qor::writeFile(good, bytes.data(), bytes.size());
    const std::filesystem::path bad = user.path() / "bad.obj";
    writeText(bad, "not a script");

    editor->registry.run("script.reimportSave");
    EXPECT_FALSE(editor->registry.enabled("script.reimportSave"));
    type("void Old() { }");
    const std::uint64_t before = steps();
    panel->importObject(bad.string());
    EXPECT_TRUE(editor->problemText.starts_with("Can't import " + bad.string() + ":\n")) << editor->problemText;
    EXPECT_GT(editor->problemText.size(), ("Can't import " + bad.string() + ":\n").size());
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(panel->typingPending);
    EXPECT_EQ(panel->lastImported, bad.string());

    editor->problemText.clear();
    panel->importObject(good.string());
    EXPECT_EQ(editor->problemText, "");
    EXPECT_EQ(editor->history.steps.back().edit.label, "Import script");
    EXPECT_EQ(editor->document.scriptObject.bytes, bytes);
    ASSERT_TRUE(documentSource());
    EXPECT_NE(documentSource()->find("MapInitialize"), std::string::npos);
    EXPECT_EQ(editor->statusText, "Imported " + good.string() + " (3 functions)");
    // The typing before it went in first, as its own step.
    EXPECT_EQ(edits("Edit script"), 1u);
    editor->undo();
    EXPECT_TRUE(editor->document.scriptObject.bytes.empty());

    EXPECT_TRUE(editor->registry.enabled("script.reimportSave"));
}

} // namespace
} // namespace qorsdl::script_panel::testing
