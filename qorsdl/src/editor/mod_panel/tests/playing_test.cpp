// Play Mod: the refusals, the play-test and private-test requests it hands
// the application, a running test focused instead of restarted, and the
// reload a save then sends.

#include "qorsdl/src/editor/mod_panel/tests/mod_panel_fixture.h"

#include <fstream>

namespace qorsdl::mods::testing {
namespace {

namespace fs = std::filesystem;

// The script panel's side of a play-test of the open map.
struct FakeScriptPanel : editor::EditorTool {
    std::vector<std::pair<std::string, fs::path>> plays;
    void playTestMod(MapEditor&, const std::string& mod, const fs::path& folder) override {
        plays.emplace_back(mod, folder);
    }
};

// An editor attached to a live session, as far as Play Mod asks.
struct AttachedSession : editor::EditorSession {
    qor::mapedit::LockTable table;
    std::optional<std::uint32_t> submit(const qor::mapedit::Edit&, qor::mapedit::Edit&, std::string&) override {
        return std::nullopt;
    }
    StepResult submitStep(const qor::mapedit::Edit&, const qor::mapedit::Edit&) override { return {}; }
    const qor::mapedit::LockTable& locks() const override { return table; }
    std::uint64_t changes() const override { return 0; }
};

class PlayTest : public ModPanelTest {
protected:
    void SetUp() override {
        ModPanelTest::SetUp();
        // Offline unless a test says otherwise.
        panel->sessionLink = {};
        game.write("MAPS/estate/ESTATE.MAP", "x");
        game.write("MAPS/ARENA/arena.map", "x");
        editor::EditorContext& c = editor->context;
        c.gameFolder = game.path();
        c.startPlayTest = [this](const qor::mapedit::PlayTestRequest& r) {
            requests.push_back(r);
            running = playError.empty();
            return playError;
        };
        c.startPrivateTest = [this](const qor::mapedit::PlayTestRequest& r) {
            privateRequests.push_back(r);
            return privateError;
        };
        c.playTestRunning = [this] { return running; };
        c.giveInputToGame = [this] { ++focused; };
        c.hostCommand = [this](const std::string& line, auto) { commands.push_back(line); };
        auto script = std::make_unique<FakeScriptPanel>();
        scriptPanel = script.get();
        editor->scriptPanel = std::move(script);
        step("mod-new:p,P");
        ASSERT_TRUE(panel->modOpen());
    }
    void inSession() {
        panel->sessionLink = [this] { return &session; };
        panel->sessionMod = true;
    }
    ModPanel::CodeTab& tab(const std::string& name) {
        for (auto& t : panel->tabs)
            if (t->name == name)
                return *t;
        ADD_FAILURE() << "no tab " << name;
        return *panel->tabs.front();
    }
    void edit(const std::string& name, const std::string& text) {
        ModPanel::CodeTab& t = tab(name);
        t.editor.setText(text);
        t.dirty = true;
    }
    std::string onDisk(const std::string& name) {
        std::ifstream in(mods / "p" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    qor::testdata::TempFolder game{"qor-modplay-game"};
    std::vector<qor::mapedit::PlayTestRequest> requests, privateRequests;
    std::string playError, privateError;
    bool running = false;
    int focused = 0;
    std::vector<std::string> commands;
    FakeScriptPanel* scriptPanel = nullptr;
    AttachedSession attached;
};

TEST_F(PlayTest, TheModesOwnMapIsEstatesAndTheTestIsFollowed) {
    editor->settings.playFullWindow = true;
    edit("server/main.luau", "return 7\n");
    step("mod-play");
    ASSERT_EQ(requests.size(), 1u);
    const qor::mapedit::PlayTestRequest& r = requests[0];
    EXPECT_EQ(r.mapPath, game / "MAPS/estate/ESTATE.MAP");
    EXPECT_EQ(r.folder, user / "playtest");
    EXPECT_EQ(r.mode, 256u);
    EXPECT_EQ(r.kind, 0u);
    EXPECT_EQ(r.playerClass, -1);
    EXPECT_TRUE(r.playersCanDie);
    EXPECT_TRUE(r.fullWindow);
    EXPECT_EQ(r.mod, "p");
    EXPECT_TRUE(r.modChoosesMap);
    EXPECT_TRUE(r.modFolder.empty());
    // Saved before it started.
    EXPECT_EQ(onDisk("server/main.luau"), "return 7\n");
    EXPECT_TRUE(panel->playing);
    EXPECT_EQ(panel->focusMapCountdown, 2);
    EXPECT_EQ(editor->statusText, "Playing mod p: saving a server script reloads it, its state kept");

    // Again while it runs: nothing saved or restarted, the game gets the input.
    edit("server/main.luau", "return 8\n");
    step("mod-play");
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(onDisk("server/main.luau"), "return 7\n");
    // A save now reloads the running mode.
    panel->save();
    EXPECT_EQ(commands, (std::vector<std::string>{"mode reload keep"}));
    // Once it ended the frame lets it go and Play Mod starts a new one.
    running = false;
    frame();
    EXPECT_FALSE(panel->playing);
    step("mod-play");
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(PlayTest, AMapNameIsResolvedIgnoringCaseAndTheOpenMapIsTheScriptPanels) {
    panel->playMap = "open";
    step("mod-play:Arena");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mapPath, game / "MAPS/ARENA/arena.map");
    EXPECT_FALSE(requests[0].fullWindow);
    EXPECT_EQ(editor->statusText, "Playing mod p on Arena: saving a server script reloads it, its state kept");
    EXPECT_TRUE(scriptPanel->plays.empty());

    running = false;
    frame();
    // "mod-play" ignores the Play Map setting; the command follows it.
    step("mod-play");
    EXPECT_EQ(requests.back().mapPath, game / "MAPS/estate/ESTATE.MAP");
    running = false;
    frame();
    ASSERT_TRUE(editor->registry.enabled("mod.play"));
    // The fake script panel starts nothing, so the mod isn't marked as playing.
    editor->registry.run("mod.play");
    ASSERT_EQ(scriptPanel->plays.size(), 1u);
    EXPECT_EQ(scriptPanel->plays[0], (std::pair<std::string, fs::path>{"p", {}}));
    EXPECT_FALSE(panel->playing);
    running = true;
    step("mod-play:open");
    EXPECT_EQ(editor->statusText, "A play-test is running: stop it first");
}

TEST_F(PlayTest, RefusalsStartNothing) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* step;
        std::string status, problem;
    };
    const Case cases[] = {
        {"no play-test here", [this] { editor->context.startPlayTest = {}; }, "mod-play",
         "Play-test isn't available here", ""},
        {"another test runs", [this] { running = true; }, "mod-play", "A play-test is running: stop it first", ""},
        {"a path for a map", [] {}, "mod-play:../Estate", "No map ../Estate", ""},
        {"a folder for a map", [] {}, "mod-play:maps/Estate", "No map maps/Estate", ""},
        {"a session without its mod",
         [this] {
             inSession();
             panel->sessionMod = false;
         },
         "mod-play", "In a session, Play Mod plays the session's mod (it carries none here)", ""},
        // The editor's own session counts even before the mod's link is there.
        {"an attached editor without the mod's link", [this] { editor->session = &attached; }, "mod-play",
         "In a session, Play Mod plays the session's mod (it carries none here)", ""},
        {"a session without private tests",
         [this] {
             inSession();
             editor->context.startPrivateTest = {};
         },
         "mod-play", "In a session, Play Mod plays the session's mod (it carries none here)", ""},
        {"the game refuses mode.json", [this] { panel->description.id = "Not An Id"; }, "mod-play", "",
         "The mod doesn't load:\n"},
        {"the launcher fails", [this] { playError = "a game is already running here"; }, "mod-play", "",
         "The mod's play-test didn't start:\na game is already running here"},
        {"the private launcher fails",
         [this] {
             inSession();
             privateError = "a private test is running already (close its window first)";
         },
         "mod-play", "",
         "The mod's private test didn't start:\na private test is running already (close its window first)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel->sessionLink = {};
        panel->sessionMod = false;
        editor->session = nullptr;
        panel->description.id = "p";
        editor->context.startPlayTest = [this](const qor::mapedit::PlayTestRequest& r) {
            requests.push_back(r);
            return playError;
        };
        editor->context.startPrivateTest = [this](const qor::mapedit::PlayTestRequest& r) {
            privateRequests.push_back(r);
            return privateError;
        };
        running = false;
        playError.clear();
        privateError.clear();
        editor->statusText.clear();
        editor->problemText.clear();
        c.arrange();
        const std::size_t before = requests.size();
        step(c.step);
        // Only a failing launcher was asked.
        EXPECT_EQ(requests.size() - before, c.problem.starts_with("The mod's play-test") ? 1u : 0u);
        EXPECT_FALSE(panel->playing);
        if (!c.status.empty()) {
            EXPECT_EQ(editor->statusText, c.status);
        }
        EXPECT_EQ(editor->problemText.substr(0, c.problem.size()), c.problem);
        if (c.problem.empty()) {
            EXPECT_TRUE(editor->problemText.empty()) << editor->problemText;
        }
        EXPECT_TRUE(scriptPanel->plays.empty());
    }
    editor->session = nullptr;
}

TEST_F(PlayTest, InASessionEachPlayIsAPrivateTestOfTheSessionsCopy) {
    inSession();
    // Without a play-test folder of the editor's, the per-user "playtest".
    const fs::path copy = user / "playtest" / "session_mod" / "mods" / "p";
    EXPECT_EQ(panel->sessionTestFolder(), user / "playtest" / "session_mod" / "mods");
    EXPECT_TRUE(editor->registry.enabled("mod.play"));
    step("mod-play:arena");
    step("mod-play:arena");
    ASSERT_EQ(privateRequests.size(), 2u);
    EXPECT_TRUE(requests.empty());
    const qor::mapedit::PlayTestRequest& r = privateRequests[0];
    EXPECT_EQ(r.mapPath, game / "MAPS/ARENA/arena.map");
    EXPECT_EQ(r.mod, "p");
    EXPECT_TRUE(r.modChoosesMap);
    EXPECT_EQ(r.modFolder, copy);
    EXPECT_FALSE(r.fullWindow);
    EXPECT_FALSE(panel->playing);
    EXPECT_EQ(editor->statusText, "A private test of the session's mod p in its own window (the session goes on here)");
    step("mod-play:open");
    ASSERT_EQ(scriptPanel->plays.size(), 1u);
    EXPECT_EQ(scriptPanel->plays[0], (std::pair<std::string, fs::path>{"p", copy}));
    EXPECT_EQ(privateRequests.size(), 2u);
    // With one, the session's mod is kept below it.
    editor->context.playTestFolder = game / "_playtest";
    EXPECT_EQ(panel->sessionTestFolder(), game / "_playtest" / "session_mod" / "mods");
    editor->context.playTestFolder.clear();
    // Without its mod the command is off.
    panel->sessionMod = false;
    EXPECT_FALSE(editor->registry.enabled("mod.play"));
}

TEST_F(PlayTest, TheCommandNeedsAnOpenModAndThePlayTestService) {
    EXPECT_TRUE(editor->registry.enabled("mod.play"));
    editor->context.startPlayTest = {};
    EXPECT_FALSE(editor->registry.enabled("mod.play"));
    editor->context.startPlayTest = [](const qor::mapedit::PlayTestRequest&) { return std::string(); };
    panel->closeMod();
    EXPECT_FALSE(editor->registry.enabled("mod.play"));
    step("mod-play");
    EXPECT_EQ(editor->statusText, "No mod is open for mod-play");
}

} // namespace
} // namespace qorsdl::mods::testing
