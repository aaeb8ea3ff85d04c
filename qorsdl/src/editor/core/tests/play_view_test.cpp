#include "editor_fixture.h"

#include "qorsdl/src/editor/core/play_view.h"

#include <imgui.h>

namespace qorsdl::editor::testing {
namespace {

using qor::mapedit::parseChord;

// The application's side of a play-test, as the play view sees it.
struct FakeGame {
    bool running = false;
    PlayTestStatus status;
    std::vector<bool> pauses;
    std::vector<bool> inputs;
    int starts = 0;
    int ends = 0;

    void wire(EditorContext& c) {
        c.startPlayTest = [this](const PlayTestRequest&) {
            ++starts;
            return std::string();
        };
        c.playTestRunning = [this] { return running; };
        c.playTestStatus = [this] { return status; };
        c.setPlayTestPaused = [this](bool p) {
            pauses.push_back(p);
            status.paused = p;
        };
        c.setGameHasInput = [this](bool i) {
            inputs.push_back(i);
            status.gameHasInput = i;
        };
        c.endPlayTest = [this] { ++ends; };
    }
};

SDL_Event key(SDL_Keycode k, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = k;
    e.key.mod = mod;
    e.key.repeat = repeat;
    e.key.down = true;
    return e;
}

std::vector<std::string> labels(const std::vector<PlayView::Button>& buttons) {
    std::vector<std::string> out;
    for (const auto& b : buttons)
        out.push_back(b.label);
    return out;
}

class PlayViewTest : public EditorTest {
protected:
    MapEditor& openWithGame() {
        EditorContext c = context();
        game.wire(c);
        return open(std::move(c));
    }
    FakeGame game;
};

TEST_F(PlayViewTest, WithoutAPlayTestThePlayCommandsAreDisabled) {
    MapEditor& e = openWithGame();
    ASSERT_NE(e.play(), nullptr);
    EXPECT_FALSE(e.registry.enabled("play.pause"));
    EXPECT_FALSE(e.registry.enabled("play.release"));
    EXPECT_FALSE(e.registry.find("play.pause")->checkedTest());
    EXPECT_FALSE(e.play()->gameInMapPanel());
    EXPECT_EQ(labels(e.play()->toolbarButtons()), std::vector<std::string>{"Play"});
    EXPECT_EQ(e.play()->toolbarButtons()[0].tooltip,
              "Play-test the map in the Map panel\nIts game mode, players dying and whether it fills the window are "
              "in the Play menu.");
    // Without the application's services there is no toolbar at all.
    MapEditor& bare = open();
    EXPECT_TRUE(bare.play()->toolbarButtons().empty());
    bare.registry.run("play.pause");
}

TEST_F(PlayViewTest, ASessionPlayHasNoPauseStopOrReload) {
    MapEditor& e = openWithGame();
    game.running = true;
    game.status.inSession = true;
    EXPECT_FALSE(e.registry.enabled("play.pause"));
    EXPECT_EQ(labels(e.play()->toolbarButtons()), std::vector<std::string>{"Edit (F2)"});
    const auto caption = e.play()->toolbarCaption();
    EXPECT_EQ(caption.status, "Playing in the session");
    EXPECT_EQ(caption.note, "(click the game to play)");
    EXPECT_EQ(e.play()->gameHint(0), "Click the game to play,  F2 edits");
}

TEST_F(PlayViewTest, AFullWindowPlayTestBehindTheEditor) {
    MapEditor& e = openWithGame();
    e.frame();
    game.running = true;
    game.status.behindEditor = true;
    game.status.gameHasInput = true;
    EXPECT_FALSE(e.play()->gameInMapPanel());
    EXPECT_EQ(labels(e.play()->toolbarButtons()),
              (std::vector<std::string>{"Back to Game", "Pause", "Stop", "Reload"}));
    EXPECT_EQ(e.play()->toolbarCaption().note, "(full window, behind the editor)");
    e.frame();
    EXPECT_FALSE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouse);
    EXPECT_FALSE(e.play()->inputWithGame);
}

TEST_F(PlayViewTest, TheGameInTheMapPanelTakesTheMouseAndShowsItsHintForSixSeconds) {
    MapEditor& e = openWithGame();
    game.running = true;
    game.status.inSession = true;
    game.status.gameHasInput = true;
    e.frame();
    EXPECT_TRUE(e.play()->gameInMapPanel());
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouse);
    const std::uint64_t since = e.play()->inputSince;
    EXPECT_EQ(e.play()->gameHint(since + 5999), "F2 edits,  Shift+F1 frees the mouse");
    EXPECT_EQ(e.play()->gameHint(since + 6000), "");
    EXPECT_EQ(e.play()->toolbarCaption().note, "(Shift+F1 frees the mouse)");
    game.status.gameHasInput = false;
    e.frame();
    EXPECT_FALSE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouse);
    EXPECT_FALSE(e.play()->inputWithGame);
}

TEST_F(PlayViewTest, PauseRunsOncePerPressAndShiftF1ReleasesTheMouse) {
    MapEditor& e = openWithGame();
    game.running = true;
    game.status.gameHasInput = true;
    EXPECT_TRUE(e.playViewKey(key(SDLK_PAUSE)));
    EXPECT_FALSE(e.playViewKey(key(SDLK_PAUSE, SDL_KMOD_NONE, true)));
    EXPECT_EQ(game.pauses, std::vector<bool>{true});
    EXPECT_TRUE(e.registry.find("play.pause")->checkedTest());
    EXPECT_EQ(labels(e.play()->toolbarButtons()), (std::vector<std::string>{"Resume", "Stop", "Reload"}));
    EXPECT_EQ(e.play()->toolbarCaption().status, "Paused");
    EXPECT_TRUE(e.playViewKey(key(SDLK_F1, SDL_KMOD_LSHIFT)));
    EXPECT_EQ(game.inputs, std::vector<bool>{false});
    // Other keys go to the game.
    EXPECT_FALSE(e.playViewKey(key(SDLK_A)));
    EXPECT_FALSE(e.playViewKey(key(SDLK_LSHIFT, SDL_KMOD_LSHIFT)));
}

TEST_F(PlayViewTest, ARebindingOfReleaseChangesItsTextsAndItsKey) {
    MapEditor& e = openWithGame();
    e.registry.setShortcut("play.release", *parseChord("Ctrl+M"));
    game.running = true;
    game.status.gameHasInput = true;
    e.frame();
    EXPECT_EQ(e.play()->toolbarCaption().note, "(Ctrl+M frees the mouse)");
    EXPECT_EQ(e.play()->gameHint(e.play()->inputSince), "Ctrl+M frees the mouse");
    EXPECT_FALSE(e.playViewKey(key(SDLK_F1, SDL_KMOD_LSHIFT)));
    EXPECT_TRUE(e.playViewKey(key(SDLK_M, SDL_KMOD_LCTRL)));
    EXPECT_EQ(game.inputs, std::vector<bool>{false});
}

TEST_F(PlayViewTest, TheFullWindowSettingChangesThePlayButtonsTooltip) {
    MapEditor& e = openWithGame();
    // A setting, and its label says so: no action of its own.
    EXPECT_EQ(e.registry.find("play.fullWindow")->label, "Play-Tests Fill the Window");
    e.registry.run("play.fullWindow");
    EXPECT_TRUE(e.settings.playFullWindow);
    EXPECT_TRUE(e.registry.find("play.fullWindow")->checkedTest());
    EXPECT_EQ(e.play()->toolbarButtons()[0].tooltip,
              "Play-test the map over the whole window (F2 in the game comes back)\nIts game mode, players dying and "
              "whether it fills the window are in the Play menu.");
    e.registry.add({"play.start", "Play", "Play", *parseChord("F5"), "", [] {}, {}, {}});
    EXPECT_TRUE(e.play()->toolbarButtons()[0].tooltip.starts_with(
        "Play-test the map over the whole window (F2 in the game comes back)  (F5)\n"));
}

TEST_F(PlayViewTest, TheGameIsDrawnIntoItsPanel) {
    MapEditor& e = openWithGame();
    game.running = true;
    game.status.paused = true;
    e.imgui->newFrame();
    ImGui::Begin("Map");
    e.play()->drawGame({10, 10}, {400, 300});
    ImGui::End();
    e.imgui->render();
    EXPECT_EQ(e.play()->gameHint(0), "Click the game to play");
}

} // namespace
} // namespace qorsdl::editor::testing
