// The panel's 22 commands and their rules offline and in a session, the
// play-test's choices of mode and class, the font scale and the places of
// the files.

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

#include "mapedit/base/chord.h"
#include "qor/core/files.h"

namespace qorsdl::script_panel::testing {
namespace {

const char* const kCommands[] = {
    "window.script",      "script.focus",          "window.scriptReference", "window.functionInfo", "script.compile",
    "script.reload",      "script.restartScripts", "script.restartMap",      "script.runTests",     "script.decompile",
    "script.exportQs",    "script.importObj",      "script.reimportSave",    "script.exportObj",    "script.fontBigger",
    "script.fontSmaller", "script.fontReset",      "script.watch",           "play.start",          "play.here",
    "play.stop",          "play.playersCanDie",
};

TEST_F(ScriptPanelTest, TheTwentyTwoCommandsAreRegisteredInOrder) {
    std::vector<std::string> ours;
    for (const auto& c : editor->registry.commands())
        for (const char* id : kCommands)
            if (c.id == id)
                ours.push_back(c.id);
    ASSERT_EQ(ours.size(), 22u);
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], kCommands[i]);
    const std::pair<const char*, const char*> chords[] = {
        {"script.focus", "Ctrl+Shift+E"}, {"script.compile", "Ctrl+B"},
        {"script.reload", "Ctrl+R"},      {"script.restartScripts", "Ctrl+Shift+R"},
        {"script.runTests", "Ctrl+T"},    {"play.start", "F5"},
        {"play.here", "Ctrl+F5"},         {"play.stop", "Shift+F5"},
        {"script.exportQs", ""},          {"window.script", ""},
    };
    for (const auto& [id, chord] : chords)
        EXPECT_EQ(qor::mapedit::formatChord(editor->registry.shortcut(id)),
                  qor::mapedit::formatChord(qor::mapedit::parseChord(chord).value_or(qor::mapedit::Chord{})))
            << id;
    EXPECT_EQ(editor->registry.find("script.importObj")->label, "Import qsc .obj...");
    EXPECT_EQ(editor->registry.find("play.start")->menu, "Play");
    EXPECT_EQ(editor->registry.find("window.functionInfo")->menu, "Window");
}

TEST_F(ScriptPanelTest, EnabledRulesOfflineAndInASession) {
    struct Case {
        const char* id;
        bool offline;
        bool session;
    };
    const Case cases[] = {
        {"script.reload", false, true}, {"script.restartScripts", false, true}, {"script.restartMap", false, true},
        {"play.stop", false, true},     {"play.start", false, false},           {"play.here", false, false},
        {"script.compile", true, true}, {"script.runTests", true, true},        {"script.reimportSave", false, false},
        {"script.watch", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editor->registry.enabled(c.id), c.offline) << c.id;
    joinSession();
    for (const Case& c : cases)
        EXPECT_EQ(editor->registry.enabled(c.id), c.session) << c.id;

    // In a session a read-only source keeps reload and restart disabled.
    editor->document.scriptObject.bytes = compiledBytes("int object.hp; void MapInitialize() { }", true);
    ++session.counter;
    EXPECT_FALSE(editor->registry.enabled("script.reload"));
    EXPECT_FALSE(editor->registry.enabled("script.restartScripts"));
    EXPECT_TRUE(editor->registry.enabled("script.restartMap"));
}

TEST_F(ScriptPanelTest, APlayTestStarterAndARunningTestEnableTheirCommands) {
    bool running = false;
    int stops = 0;
    editor::EditorContext c = context();
    c.startPlayTest = [](const qor::mapedit::PlayTestRequest&) { return std::string(); };
    c.playTestRunning = [&running] { return running; };
    c.endPlayTest = [&] {
        ++stops;
        running = false;
    };
    open(std::move(c));
    EXPECT_TRUE(editor->registry.enabled("play.start"));
    EXPECT_TRUE(editor->registry.enabled("play.here"));
    EXPECT_FALSE(editor->registry.enabled("play.stop"));
    running = true;
    EXPECT_TRUE(editor->registry.enabled("play.stop"));
    EXPECT_TRUE(editor->registry.enabled("script.reload"));
    panel->startedPlayTest = true;
    editor->registry.run("play.stop");
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(panel->startedPlayTest);

    // A play-test of the panel's that ends by itself is told of once.
    running = true;
    panel->startedPlayTest = true;
    wait(16);
    EXPECT_TRUE(panel->startedPlayTest);
    running = false;
    wait(16);
    EXPECT_FALSE(panel->startedPlayTest);
    EXPECT_EQ(editor->statusText, "The play-test ended");

    // Loading a document stops the panel's own test.
    running = true;
    panel->startedPlayTest = true;
    panel->loadDocumentScript();
    EXPECT_EQ(stops, 2);
    EXPECT_FALSE(panel->startedPlayTest);
}

TEST_F(ScriptPanelTest, WithoutThePlayTestServicesTheCommandsSayWhy) {
    panel->reload(ScriptPanel::Reload::Hot);
    EXPECT_EQ(editor->statusText, "No play-test is running");
    panel->reload(ScriptPanel::Reload::Map);
    EXPECT_EQ(editor->statusText, "No play-test is running");
    panel->playTest(std::nullopt);
    EXPECT_EQ(editor->statusText, "Play-test isn't available here");
    panel->playHere({10, 10});
    EXPECT_EQ(editor->statusText, "Play-test isn't available here");
}

TEST_F(ScriptPanelTest, TogglesAndFocus) {
    EXPECT_TRUE(panel->panelShown);
    editor->registry.run("window.script");
    EXPECT_FALSE(panel->panelShown);
    EXPECT_FALSE(editor->registry.find("window.script")->checkedTest());
    editor->registry.run("script.focus");
    EXPECT_TRUE(panel->panelShown);
    EXPECT_EQ(panel->focusFrames, 2);
    EXPECT_TRUE(panel->source.focusRequested);
    editor->registry.run("window.functionInfo");
    EXPECT_TRUE(panel->functionInfoShown);
    editor->registry.run("window.scriptReference");
    EXPECT_FALSE(panel->referenceShown);
    editor->registry.run("play.playersCanDie");
    EXPECT_TRUE(panel->playersCanDie);
    EXPECT_TRUE(editor->registry.find("play.playersCanDie")->checkedTest());
    // The source's keyboard holds off the editor's own shortcuts.
    panel->source.focused = true;
    EXPECT_TRUE(editor->scriptPanel->wantsKeyboard(*editor));
    panel->panelShown = false;
    EXPECT_FALSE(editor->scriptPanel->wantsKeyboard(*editor));
}

TEST_F(ScriptPanelTest, TheMapsOwnModeIsTheFirstOfTheTable) {
    struct Case {
        std::uint32_t flags;
        std::int32_t mode;
    };
    const Case cases[] = {{0x4 | 0x8, 0x100}, {0, 0x100},          {0x8, 0x20},
                          {0x2 | 0x1, 0x800}, {0x20 | 0x40, 0x40}, {0x80, 0x100}};
    for (const Case& c : cases) {
        editor->document.info.gameTypes = c.flags;
        EXPECT_EQ(panel->mapGameMode(), c.mode) << c.flags;
    }
}

TEST_F(ScriptPanelTest, TheMapsClassComesFromItsName) {
    const std::pair<const char*, std::int32_t> cases[] = {{"war01a", 0}, {"WIZ02", 1},    {"con1", 2}, {"war", -1},
                                                          {"warX1", -1}, {"estate1", -1}, {"", -1},    {"Con9x", 2}};
    for (const auto& [name, cls] : cases)
        EXPECT_EQ(ScriptPanel::classFromMapName(name), cls) << name;
    editor->document.name = "wiz03";
    EXPECT_EQ(panel->playTestClass(), 1);
    panel->chosenClass = 2;
    EXPECT_EQ(panel->playTestClass(), 2);
    editor->document.name = "estate1";
    panel->chosenClass = -1;
    EXPECT_EQ(panel->playTestClass(), -1);
}

TEST_F(ScriptPanelTest, FontScaleStepsClampAndSnap) {
    struct Case {
        float from;
        const char* command;
        float to;
    };
    const Case cases[] = {{2.9f, "script.fontBigger", 3.0f},
                          {0.52f, "script.fontSmaller", 0.5f},
                          {0.95f, "script.fontBigger", 1.045f},
                          {1.7f, "script.fontReset", 1.0f}};
    for (const Case& c : cases) {
        editor->settings.scriptFontScale = c.from;
        editor->registry.run(c.command);
        EXPECT_FLOAT_EQ(editor->settings.scriptFontScale, c.to) << c.command << " from " << c.from;
    }
    panel->setFontScale(1.01f);
    EXPECT_EQ(editor->settings.scriptFontScale, 1.0f);
    // The settings file is written a second after the last change.
    std::filesystem::remove(user.path() / "settings.txt");
    panel->setFontScale(1.5f);
    EXPECT_EQ(panel->settingsSaveDue, ticks + 1000);
    wait(999);
    EXPECT_FALSE(std::filesystem::exists(user.path() / "settings.txt"));
    wait(1);
    EXPECT_TRUE(std::filesystem::exists(user.path() / "settings.txt"));
    EXPECT_EQ(panel->settingsSaveDue, 0u);
    // An unchanged scale changes nothing.
    panel->setFontScale(1.5f);
    EXPECT_EQ(panel->settingsSaveDue, 0u);
}

TEST_F(ScriptPanelTest, PlayFromHereIsTheMouseOrTheViewsCentre) {
    editor->viewCentre = {300, 400};
    EXPECT_EQ(panel->playFromHerePoint(), (std::array<float, 2>{300, 400}));
}

TEST_F(ScriptPanelTest, TheUntitledSourceFile) {
    editor->document.name.clear();
    EXPECT_EQ(panel->sourceFilePath(), user.path() / "tests" / "untitled.qs");
    editor::EditorContext c = context();
    c.playTestFolder.clear();
    open(std::move(c));
    editor->document.name.clear();
    EXPECT_EQ(panel->playTestFolder(), user.path() / "playtest");
    EXPECT_EQ(panel->sourceFilePath(), user.path() / "playtest" / "untitled.qs");
}

} // namespace
} // namespace qorsdl::script_panel::testing
