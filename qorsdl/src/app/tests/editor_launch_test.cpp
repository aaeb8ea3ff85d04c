#include "qorsdl/src/app/editor_launch.h"
#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"
#include "qor/core/program_log.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/editor_frame.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/launchers.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/play_test.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/host/local_host.h"
#include "qorsdl/src/imgui_host/dock_layout.h"
#include "qorsdl/src/imgui_host/imgui_host.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/files.h"
#include "qor/crypto/key_table_locator.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qorsdl {
namespace {

using test::readText;
using test::runProgram;

std::map<std::string, std::string> editorEnvironment(const std::filesystem::path& home) {
    return {{"SDL_VIDEO_DRIVER", "offscreen"},
            {"SDL_AUDIO_DRIVER", "dummy"},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"HOME", home.string()},
            {"QOR_DATA", ""}};
}

TEST(EditorMapPath, BareNamesPreferTheMapsFolder) {
    qor::testdata::TempFolder maps("qor-maps"), other("qor-game");
    maps.write("Mine/Mine.map", "x");
    // Found whatever the letter case on disk.
    other.write("MAPS/ARENA/Arena.MAP", "x");
    EXPECT_EQ(editorMapPath(maps.path(), other.path(), "arena"), other.path() / "MAPS" / "ARENA" / "Arena.MAP");
    EXPECT_EQ(editorMapPath(maps.path(), other.path(), "test.qxz"), "test.qxz");
    const std::filesystem::path game = "/game";
    EXPECT_EQ(editorMapPath(maps.path(), game, "Mine"), maps.path() / "Mine" / "Mine.map");
    EXPECT_EQ(editorMapPath(maps.path(), game, "Estate"), game / "maps" / "Estate" / "Estate.map");
    EXPECT_EQ(editorMapPath(maps.path(), game, "a/b/Estate.QXZ"), "a/b/Estate.QXZ");
    EXPECT_EQ(editorMapPath(maps.path(), game, "a/Estate"), "a/Estate.map");
}

// The editor over the fixture's Estate, its settings in a folder of the
// test's own; then a screenshot run that touches no user file.
TEST(Qorcore, MapEditorOpensEstateAndLeavesScreenshotRunsAlone) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto user = home / "U";
    const auto maps = home / "M";
    std::filesystem::create_directories(maps);
    const auto log = home / "log.txt";
    ASSERT_EQ(
        runProgram(QORCORE_PROGRAM,
                   {"--game-dir", game.path().string(), "--map-editor", "Estate", "--editor-user-dir", user.string(),
                    "--editor-maps-dir", maps.string(), "--frames", "30", "--no-gpu", "--log", log.string()},
                   editorEnvironment(home.path())),
        0)
        << readText(log);
    const std::string text = readText(log);
    const auto estate = game.path() / "maps" / "Estate" / "Estate.map";
    EXPECT_NE(text.find("map editor: open (maps in " + maps.string() + ")\n"), std::string::npos) << text;
    EXPECT_NE(text.find("map editor: Opened " + estate.string() + " (a stock map: Save asks for a new name)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("not in this build"), std::string::npos);
    EXPECT_NE(readText(user / "settings.txt").find("recent=" + estate.string() + "\n"), std::string::npos);

    // The compressed copy, its extension in capitals: its size word, then the
    // ".map" image compressed.
    const std::vector<std::uint8_t> image = qor::readFile(estate);
    std::vector<std::uint8_t> qxz(4);
    for (int i = 0; i < 4; ++i)
        qxz[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(image.size() >> (8 * i));
    const std::vector<std::uint8_t> packed = qor::qxzCompress(image);
    qxz.insert(qxz.end(), packed.begin(), packed.end());
    const auto compressed = home.write("Estate.QXZ", qxz);
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--map-editor", compressed.string(), "--editor-user-dir",
                          user.string(), "--frames", "3", "--no-gpu", "--log", log.string()},
                         editorEnvironment(home.path())),
              0)
        << readText(log);
    EXPECT_NE(readText(log).find("map editor: Opened " + compressed.string() + " (a stock map"), std::string::npos)
        << readText(log);

    const auto noise = home.write("noise.map", std::vector<std::uint8_t>(64, 0x5A));
    const auto shot = home / "shot.png";
    const auto user2 = home / "U2";
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--map-editor", noise.string(), "--editor-user-dir",
                          user2.string(), "--screenshot", shot.string(), "--no-gpu", "--log", log.string()},
                         editorEnvironment(home.path())),
              0)
        << readText(log);
    EXPECT_NE(readText(log).find("map editor: Open failed: "), std::string::npos) << readText(log);
    const test::Picture picture = test::readPng(shot);
    ASSERT_GT(picture.width, 10);
    // The corner is the editor's menu bar in the dark theme's grey (15),
    // dimmed by the Problem box that tells why the map didn't open. The dim
    // (black at 0.55) fades in, so a slow machine's shot may be darker: 6
    // once it is whole.
    const auto corner = picture.at(5, 5);
    EXPECT_EQ(corner[0], corner[1]);
    EXPECT_EQ(corner[1], corner[2]);
    EXPECT_GE(corner[0], 6);
    EXPECT_LE(corner[0], 15);
    EXPECT_FALSE(std::filesystem::exists(user2 / "settings.txt"));
    EXPECT_FALSE(std::filesystem::exists(user2 / "layout.ini"));
}

// A timed shot that can't be written ends the editor's run with failure.
// Bears of the Content Browser placed on Workshop by seven clicks on the
// grass and a drag, as a level designer places them: the editor goes on
// running, saves them and closes. (Each placement rebuilds the view's
// objects; a frame that followed the last drawing into them read freed
// memory, which the address-sanitizer build of this test catches.)
TEST(Qorcore, BearsPlacedByClicksAndADragKeepTheEditorRunning) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    std::string steps = "wait:60;object:Bear";
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{-100, 0}, {-60, 20}, {-20, 40}, {20, 0}, {60, 20}, {100, 40}, {-100, -60}})
        steps += fmt::format(";@wmouse:{},{};ldown;lup;wait:12", x, y);
    steps += ";@wmouse:0,-80;ldown;wait:2;@wmouse:40,-80;wait:2;@wmouse:80,-80;wait:2;lup;wait:12";
    steps += ";save-as:Bears;wait:5;file.close";
    const auto log = home / "log.txt";
    ASSERT_EQ(runProgram(QORCORE_PROGRAM,
                         {"--game-dir", game.path().string(), "--map-editor", "Workshop", "--editor-user-dir",
                          (home / "U").string(), "--editor-maps-dir", (home / "M").string(), "--editor-run", steps,
                          "--no-gpu", "--log", log.string()},
                         editorEnvironment(home.path())),
              0)
        << readText(log);
    const std::string text = readText(log);
    EXPECT_EQ(test::countLines(text, "map editor: Place Bear"), 8u) << text;
    EXPECT_NE(text.find("map editor: Saved " + (home / "M" / "Bears" / "Bears.map").string() + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("map editor: closed, to quit\n"), std::string::npos) << text;
}

TEST(Qorcore, AnUnwritableEditorShotFailsTheRun) {
    qor::testdata::TempFolder game("qor-game"), home("qor-home");
    ASSERT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0);
    const auto log = home / "log.txt";
    const int status = runProgram(
        QORCORE_PROGRAM,
        {"--game-dir", game.path().string(), "--map-editor", "Estate", "--editor-user-dir", (home / "U").string(),
         "--screenshot", (home / "no" / "such" / "s.png").string(), "--no-gpu", "--log", log.string()},
        editorEnvironment(home.path()));
    EXPECT_NE(status, 0) << readText(log);
    EXPECT_NE(readText(log).find("screenshot: "), std::string::npos) << readText(log);
    EXPECT_EQ(readText(log).find("frame: "), std::string::npos) << readText(log);
}

// The App on an offscreen window with the fixture's data, as start-up has it.
class EditorOnApp : public ::testing::Test {
public:
    EditorOnApp() {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        if (!SDL_Init(SDL_INIT_VIDEO))
            return;
        app.process.window = SDL_CreateWindow("editor", 1280, 800, 0);
        app.process.renderer = app.process.window ? SDL_CreateRenderer(app.process.window, "software") : nullptr;
        app.process.gameDir = game.path();
        qor::loadStockKeyTable(game.path(), cache.path(), [](const std::string&) {});
        loadStartData(app, LaunchOptions{});
        app.process.options.editorUserDir = (cache / "U");
        app.process.options.editorMapsDir = (cache / "M");
    }
    ~EditorOnApp() override {
        app.editing.mapEditor.reset();
        app.process.sprites.reset();
        app.process.font.reset();
        if (app.process.renderer)
            SDL_DestroyRenderer(app.process.renderer);
        if (app.process.window)
            SDL_DestroyWindow(app.process.window);
        app.process.renderer = nullptr;
        app.process.window = nullptr;
    }
    test::FixtureFolder game;
    qor::testdata::TempFolder cache{"qor-editor-app"};
    test::LogLines log;
    App app;
};

TEST_F(EditorOnApp, StepsRunOnceThePointerIsTheSystemsAndTheStartScreenShows) {
    if (!app.process.renderer)
        GTEST_SKIP() << "no offscreen window here";
    app.process.options.editorRun = "wait:2;;wait:3";
    SDL_ShowCursor();
    openEditor(app, {});
    ASSERT_TRUE(app.editing.mapEditor);
    EXPECT_EQ(app.editing.mapEditor->automationSteps, (std::vector<std::string>{"wait:2", "wait:3"}));
    EXPECT_TRUE(app.editing.mapEditor->startScreenRequested);
    EXPECT_TRUE(log.has("map editor: open (maps in " + (cache / "M").string() + ")"));
    // Already the system's pointer: nothing to say.
    EXPECT_FALSE(log.hasPrefix("mouse:"));
    EXPECT_TRUE(log.has("map editor: pointer shown, mouse absolute"));
    EXPECT_EQ(app.editing.mapEditor->context.playTestFolder, cache / "M" / "_playtest");
    ASSERT_TRUE(app.editing.mapEditor->context.startPlayTest && app.editing.mapEditor->context.startPrivateTest);

    // A second editor replaces the first without the steps again; a hidden
    // pointer comes back.
    const MapEditor* first = app.editing.mapEditor.get();
    SDL_HideCursor();
    ASSERT_FALSE(SDL_CursorVisible());
    openEditor(app, {});
    EXPECT_NE(app.editing.mapEditor.get(), first);
    EXPECT_TRUE(app.editing.mapEditor->automationSteps.empty());
    EXPECT_TRUE(log.has("mouse: map editor, system pointer (was absolute, hidden; now absolute, shown)"));
    // The game's captured mouse, where the driver has one.
    if (SDL_SetWindowRelativeMouseMode(app.process.window, true) &&
        SDL_GetWindowRelativeMouseMode(app.process.window)) {
        SDL_HideCursor();
        openEditor(app, {});
        EXPECT_TRUE(log.has("mouse: map editor, system pointer (was relative, hidden; now absolute, shown)"));
        EXPECT_FALSE(SDL_GetWindowRelativeMouseMode(app.process.window));
    }

    // A screenshot run shows no start screen.
    app.process.screenshotPath = (cache / "s.png").string();
    openEditor(app, {});
    EXPECT_FALSE(app.editing.mapEditor->startScreenRequested);
    // Without a play test the editor's operations do nothing.
    const editor::EditorContext& c = app.editing.mapEditor->context;
    EXPECT_FALSE(c.playTestRunning());
    EXPECT_FALSE(c.windowToWorld(10, 10));
    bool ran = false;
    c.hostCommand("x", [&](const std::vector<std::string>&) { ran = true; });
    c.runOnHost([&](qor::server::GameHost&) { ran = true; });
    c.setPlayTestPaused(true);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(log.hasPrefix("play-test: paused"));
}

// The tools' own windows take the places the default layout gives them in
// the editor's dock, instead of floating over the panels.
TEST_F(EditorOnApp, TheToolsWindowsTakeTheirPlacesInTheDock) {
    if (!app.process.renderer)
        GTEST_SKIP() << "no offscreen window here";
    app.process.options.editorRun = "window.mapInfo;window.waypoints;window.minimap;window.strings";
    openEditor(app, "Estate");
    ASSERT_TRUE(app.editing.mapEditor && app.editing.mapEditor->imgui);
    for (int i = 0; i < 6; ++i) {
        bool editorEnds = false;
        editorFrameStart(app, editorEnds);
        runEditorFrame(app);
    }
    const editor::DockLayout& dock = app.editing.mapEditor->imgui->dock();
    for (const char* name :
         {"Content Browser", "Script Reference", "Map Info", "Waypoints", "Minimap", "Game Texts", "Object List"}) {
        EXPECT_TRUE(dock.isDocked(name)) << name;
        EXPECT_NE(dock.nodeOf(name), 0u) << name;
    }
    // Each where the layout puts it: Map Info beside Properties, the
    // Waypoints beside Layers, the Minimap beside Tool Options.
    EXPECT_EQ(dock.nodeOf("Map Info"), dock.nodeOf("Properties"));
    EXPECT_EQ(dock.nodeOf("Waypoints"), dock.nodeOf("Layers"));
    EXPECT_EQ(dock.nodeOf("Minimap"), dock.nodeOf("Tool Options"));
    const ImGuiWindow* info = ImGui::FindWindowByName("Map Info");
    ASSERT_NE(info, nullptr);
    EXPECT_GT(info->Pos.x, ImGui::GetMainViewport()->Pos.x + 640) << "floating at its first place";
}

// The events of a play test in the Map panel: the game's while it has the
// input, but F2, a press outside it and a lost focus give them back.
TEST_F(EditorOnApp, ThePanelGameTakesEventsUntilTheyComeBack) {
    if (!app.process.renderer)
        GTEST_SKIP() << "no offscreen window here";
    openEditor(app, {});
    startLiveSession(app, "127.0.0.1:9");
    ASSERT_TRUE(app.game.session);
    app.editing.playTest = true;
    app.editing.playInPanel = true;
    app.process.letterbox = {200, 100, 640, 360};
    setInputToGame(app.editing, true);
    EXPECT_TRUE(log.has("play-test: the keyboard and mouse to the game"));

    SDL_AppResult result = SDL_APP_FAILURE;
    SDL_Event press{};
    press.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.down = true;
    press.button.x = 300;
    press.button.y = 200;
    EXPECT_FALSE(editorEvent(app, press, result)); // the game's
    press.button.x = 840;                          // the right edge is outside
    EXPECT_TRUE(editorEvent(app, press, result));
    EXPECT_FALSE(app.editing.inputToGame);
    EXPECT_TRUE(log.has("play-test: the keyboard and mouse to the editor"));
    press.button.x = 300;
    EXPECT_TRUE(editorEvent(app, press, result)); // now the editor's
    EXPECT_EQ(result, SDL_APP_CONTINUE);
    // A pointer put down on the toolbar at once is reported on the game's
    // edge while the game holds the mouse: the system's pointer says where
    // it is, and the press is the editor's.
    setInputToGame(app.editing, true);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(app.process.window, &wx, &wy);
    float gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    press.button.x = 300;
    press.button.y = 100; // the top edge
    ASSERT_LT(gy - static_cast<float>(wy), 99.0f) << "the system's pointer is not above the game here";
    {
        EXPECT_TRUE(editorEvent(app, press, result));
        EXPECT_FALSE(app.editing.inputToGame);
    }
    setInputToGame(app.editing, true);
    press.button.x = 300;
    press.button.y = 101; // inside, off the edge: the game's whatever the system says
    EXPECT_FALSE(editorEvent(app, press, result));
    EXPECT_TRUE(app.editing.inputToGame);
    setInputToGame(app.editing, false);

    SDL_Event key{};
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.key = SDLK_F2;
    key.key.down = true;
    setInputToGame(app.editing, true);
    EXPECT_TRUE(editorEvent(app, key, result));
    EXPECT_FALSE(app.editing.inputToGame);

    SDL_Event focus{};
    focus.type = SDL_EVENT_WINDOW_FOCUS_LOST;
    setInputToGame(app.editing, true);
    EXPECT_TRUE(editorEvent(app, focus, result));
    EXPECT_FALSE(app.editing.inputToGame);

    // Over the whole window F2 hands the window back to the editor.
    app.editing.playInPanel = false;
    app.editing.fullWindowShown = true;
    EXPECT_TRUE(editorEvent(app, key, result));
    EXPECT_FALSE(app.editing.fullWindowShown);
    SDL_Event other{};
    other.type = SDL_EVENT_KEY_DOWN;
    other.key.key = SDLK_A;
    app.editing.fullWindowShown = true;
    EXPECT_FALSE(editorEvent(app, other, result));

    // The program may end: nothing is unsaved.
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    EXPECT_TRUE(editorEvent(app, quit, result));
    EXPECT_EQ(result, SDL_APP_SUCCESS);
    app.editing.playTest = false;
    app.editing.fullWindowShown = false;
}

// A key pressed in the editor (F5 there hands the whole window to the game)
// and let go in the game is let go in the editor too: held down there, it
// would repeat into a command when the editor gets the window back.
TEST_F(EditorOnApp, AKeyLetGoInTheWholeWindowGameIsLetGoInTheEditor) {
    if (!app.process.renderer)
        GTEST_SKIP() << "no offscreen window here";
    openEditor(app, {});
    MapEditor& e = *app.editing.mapEditor;
    e.frame();
    SDL_Event key{};
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.key = SDLK_F9;
    key.key.scancode = SDL_SCANCODE_F9;
    key.key.windowID = SDL_GetWindowID(app.process.window);
    key.key.down = true;
    e.handleEvent(key);
    e.frame();
    ASSERT_TRUE(ImGui::IsKeyDown(ImGuiKey_F9));

    app.editing.playTest = true;
    app.editing.fullWindowShown = true;
    SDL_AppResult result = SDL_APP_FAILURE;
    key.type = SDL_EVENT_KEY_UP;
    key.key.down = false;
    EXPECT_FALSE(editorEvent(app, key, result)); // the game has it as well
    SDL_Event f2{};
    f2.type = SDL_EVENT_KEY_DOWN;
    f2.key.key = SDLK_F2;
    f2.key.down = true;
    EXPECT_TRUE(editorEvent(app, f2, result));
    EXPECT_FALSE(app.editing.fullWindowShown);
    e.frame();
    EXPECT_FALSE(ImGui::IsKeyDown(ImGuiKey_F9));
    app.editing.playTest = false;
}

// The live game's host greets its client as an edit session's.
void greetAsSession(App& app) {
    const std::vector<std::uint8_t> hello = qor::mapedit::encodeSessionHello({0, 0, true, 0, 2, "Yard"});
    std::uint32_t counter = 0;
    for (const auto& packet : qor::mapedit::sessionPackets(static_cast<std::uint8_t>(qor::mapedit::SessionKind::Hello),
                                                           hello.data(), hello.size(), counter))
        app.game.session->client.modeHandlers.at(qor::mapedit::sessionMessageCode)(packet);
}

// The session's game played in the Map panel, as the editor's play setting
// has it by default: the editor's operations see it as the live game; F2,
// the Edit button and Stop go back to editing with the game still running.
TEST_F(EditorOnApp, TheSessionsGamePlaysInTheMapPanelAndF2EditsAgain) {
    if (!app.process.renderer)
        GTEST_SKIP() << "no offscreen window here";
    openEditor(app, {});
    startLiveSession(app, "127.0.0.1:9");
    ASSERT_TRUE(app.game.session && app.editing.sessionClient);
    greetAsSession(app);
    ASSERT_TRUE(app.editing.sessionClient->helloReceived());
    const editor::EditorContext& c = app.editing.mapEditor->context;
    EXPECT_FALSE(c.playTestRunning());

    ASSERT_FALSE(app.editing.mapEditor->settings.playFullWindow);
    playSession(app.editing, false);
    EXPECT_TRUE(app.editing.sessionPlayInPanel);
    EXPECT_FALSE(app.editing.sessionPlayFullWindow);
    EXPECT_TRUE(app.editing.inputToGame);
    EXPECT_TRUE(gameInPanel(app.editing));
    EXPECT_FALSE(gameHoldsWindow(app.editing));
    EXPECT_TRUE(c.playTestRunning());
    editor::PlayTestStatus status = c.playTestStatus();
    EXPECT_TRUE(status.inSession && status.gameHasInput && !status.behindEditor && !status.paused);
    // The panel's picture is where the letterbox puts the game.
    app.process.letterbox = {200, 100, 640, 360};
    app.process.screenWidth = 640;
    app.process.screenHeight = 360;
    app.process.zoom = 1;
    app.process.camera = {1000, 1000};
    status = c.playTestStatus();
    EXPECT_EQ(status.gamePos, (std::array<float, 2>{200, 100}));
    EXPECT_EQ(status.gameSize, (std::array<float, 2>{640, 360}));
    const auto point = c.windowToWorld(520, 280);
    ASSERT_TRUE(point);
    EXPECT_FLOAT_EQ((*point)[0], 1000);
    EXPECT_FLOAT_EQ((*point)[1], 1000);
    // Play-test-only work does nothing here.
    bool ran = false;
    c.hostCommand("x", [&](const std::vector<std::string>&) { ran = true; });
    c.setPlayTestPaused(true);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(log.hasPrefix("play-test: paused"));

    // The keyboard and mouse given back and taken again leave the game in the panel.
    c.setGameHasInput(false);
    EXPECT_FALSE(app.editing.inputToGame);
    EXPECT_TRUE(app.editing.sessionPlayInPanel);
    c.giveInputToGame();
    EXPECT_TRUE(app.editing.inputToGame);

    SDL_AppResult result = SDL_APP_FAILURE;
    SDL_Event key{};
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.key = SDLK_F2;
    key.key.down = true;
    SDL_Event other = key;
    other.key.key = SDLK_A;
    EXPECT_FALSE(editorEvent(app, other, result)); // the game's key
    // F2 edits again, whoever had the keyboard.
    c.setGameHasInput(false);
    EXPECT_TRUE(editorEvent(app, key, result));
    EXPECT_FALSE(app.editing.sessionPlayInPanel || app.editing.inputToGame || gameInPanel(app.editing));
    EXPECT_FALSE(c.playTestRunning());
    EXPECT_TRUE(app.game.session);
    // F2 in the editor plays again; the Edit button (and Stop) edit again.
    EXPECT_TRUE(editorEvent(app, key, result));
    EXPECT_TRUE(app.editing.sessionPlayInPanel && app.editing.inputToGame);
    c.endPlayTest();
    EXPECT_FALSE(app.editing.sessionPlayInPanel || app.editing.inputToGame);
    EXPECT_TRUE(app.game.session);

    // With Play in Full Window the game takes the whole window instead.
    app.editing.mapEditor->settings.playFullWindow = true;
    playSession(app.editing, false);
    EXPECT_TRUE(app.editing.sessionPlayFullWindow);
    EXPECT_FALSE(app.editing.sessionPlayInPanel || gameInPanel(app.editing));
    EXPECT_TRUE(gameHoldsWindow(app.editing));
    EXPECT_TRUE(editorEvent(app, key, result));
    EXPECT_FALSE(app.editing.sessionPlayFullWindow);
    app.editing.mapEditor->settings.playFullWindow = false;

    // The game gone under the panel: the check drops the session and the
    // keyboard and mouse come back to the editor.
    playSession(app.editing, false);
    ASSERT_TRUE(app.editing.sessionPlayInPanel);
    app.game.session.reset();
    checkEditSession(app);
    EXPECT_FALSE(app.editing.sessionPlayInPanel || app.editing.inputToGame);
    EXPECT_EQ(app.editing.sessionClient, nullptr);
}

// Going from the session's game to its editor puts the game's view away:
// a cinematic's bars, a black screen and a fade end there, and a HUD the
// cinematic hid is shown again, so the next play does not start behind them.
TEST_F(EditorOnApp, TheEditorTakesTheGameBackWithoutItsBarsBlackOrHiddenHud) {
    if (!app.process.renderer)
        GTEST_SKIP() << "no offscreen window here";
    openEditor(app, {});
    startLiveSession(app, "127.0.0.1:9");
    ASSERT_TRUE(app.game.session && app.editing.sessionClient && app.game.cinematics);
    greetAsSession(app);
    ASSERT_TRUE(app.editing.sessionClient->helloReceived());
    playSession(app.editing, false);
    ASSERT_TRUE(app.editing.sessionPlayInPanel);

    Cinematics& c = *app.game.cinematics;
    ASSERT_TRUE(c.startBars());
    c.startBlack(true);
    bool faded = false;
    c.startFadeToBlack(25, false, [&] { faded = true; });
    c.setHud(true);
    for (int tick = 0; tick < 3; ++tick) {
        c.stepEffects(false);
        c.stepEffects(true);
    }
    c.setMapDrawn(false);
    ASSERT_TRUE(c.barsShown());
    ASSERT_FALSE(c.screenEffectList().empty());

    editSession(app);
    EXPECT_FALSE(app.editing.sessionPlayInPanel);
    EXPECT_FALSE(c.barsShown()) << "the bars outlive the game's view";
    for (const Cinematics::ScreenEffect& e : c.effects())
        EXPECT_EQ(e.flags & 1, 0) << "an effect still runs, kind " << int(e.kind);
    EXPECT_TRUE(faded) << "the fade's completion never ran";
    EXPECT_TRUE(c.worldEffectList().empty());
    EXPECT_TRUE(c.screenEffectList().empty());
    EXPECT_TRUE(c.mapDrawn());
    EXPECT_FALSE(c.hudHidden());
}

TEST_F(EditorOnApp, TheSessionRowOpensTheHostDialogAndHostStartsTheSessionOnLoopback) {
    if (!app.process.renderer)
        GTEST_SKIP() << "no offscreen window here";
    app.process.options.loopback = true;
    launchFromMenus(app, "@hostnetedit", qor::client::PlayerProfile{});
    ASSERT_TRUE(app.editing.mapEditor);
    EXPECT_TRUE(app.editing.sessionFromGameList);
    EXPECT_FALSE(log.hasPrefix("menus: @hostnetedit"));
    MapEditor& e = *app.editing.mapEditor;
    ASSERT_TRUE(e.hosting && e.hosting->dialogVisible());
    EXPECT_EQ(e.gameListNote, "Not listed: a local session (join it by address).");
    // Cancelled from the game list, the editor opened for it goes.
    ASSERT_TRUE(e.onHostCancelled);
    e.onHostCancelled();
    EXPECT_TRUE(e.closeRequested);
    e.closeRequested = false;

    // From the editor's own menu there is nothing to close on cancel.
    ASSERT_TRUE(e.context.openSessionSetup);
    e.context.openSessionSetup();
    EXPECT_FALSE(e.onHostCancelled);
    ASSERT_TRUE(e.onHostSession);
    qor::mapedit::SessionSetup setup;
    setup.startMap = "Estate";
    setup.sessionMapName = "Estate2";
    e.onHostSession(setup);
    ASSERT_TRUE(app.game.localHost);
    EXPECT_TRUE(app.game.session);
    EXPECT_TRUE(app.editing.sessionHosted);
    EXPECT_TRUE(std::filesystem::exists(cache / "M" / "Estate2" / "Estate2.map"));
    EXPECT_TRUE(log.has("edit session: hosting Estate2 at 127.0.0.1:" +
                        std::to_string(app.game.localHost->boundPort()) + " (unlisted)"));
    // Host again while the session runs: refused and said, in the console too.
    app.process.console = std::make_unique<Console>(app.process.font.get(), nullptr);
    e.onHostSession(setup);
    EXPECT_TRUE(log.has("edit session: not hosted: a game is already running here"));
    ASSERT_FALSE(app.process.console->lines.empty());
    EXPECT_EQ(app.process.console->lines.back().text, "The edit session wasn't hosted: a game is already running here");
    app.process.console.reset();

    app.editing.sessionClient.reset();
    app.game.session.reset();
    LocalHost::finish(app.game.localHost);
    app.game.localHost.reset();
    LocalHost::shutdown(0);
    qor::setProgramLog({});
}

// The command line's session is hosted the way the Host dialog hosts one: a
// stock map's copy made with its download package, the editor open before
// the session, our client joining; a second start while it runs is refused.
TEST_F(EditorOnApp, TheCommandLineHostsItsSessionAsTheDialogDoes) {
    if (!app.process.renderer)
        GTEST_SKIP() << "no offscreen window here";
    app.process.options.loopback = true;
    app.process.playerSetup.name = "Abcdefghijklmnopqrst";
    LaunchOptions o;
    o.hostEditMap = "Estate";
    startHostedEditSession(app, o, 0);
    ASSERT_TRUE(app.game.localHost);
    EXPECT_TRUE(app.editing.mapEditor);
    EXPECT_TRUE(app.game.session);
    EXPECT_TRUE(app.editing.sessionHosted);
    const std::string address = "127.0.0.1:" + std::to_string(app.game.localHost->boundPort());
    EXPECT_TRUE(log.has("edit session: the map Estate is edited as ed_estat"));
    EXPECT_TRUE(log.has("edit session: hosting ed_estat at " + address + " (unlisted)"));
    EXPECT_TRUE(log.has("qorsdl 0.1.0: edit session ed_estat"));
    // A joining player downloads the copy's own package.
    EXPECT_TRUE(std::filesystem::exists(cache / "M" / "ed_estat" / "ed_estat.qxz"));
    const auto [limit, name] = app.game.localHost->withGame([](qor::server::GameHost& g) {
        return std::pair{g.options.maxPlayers, g.options.gameName};
    });
    EXPECT_EQ(limit, 16u);
    EXPECT_EQ(name, "[EDIT] Abcdefghijklmno"); // the director marks a session's name
    try {
        startHostedEditSession(app, o, 0);
        ADD_FAILURE() << "a second session was hosted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "edit session: a game is already running here");
    }
    EXPECT_TRUE(app.editing.sessionHosted);
    app.editing.sessionClient.reset();
    app.game.session.reset();
    LocalHost::finish(app.game.localHost);
    app.game.localHost.reset();
    LocalHost::shutdown(0);
    qor::setProgramLog({});
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

bool pointerHeld(SDL_Window* window) {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_MOUSE_GRABBED) != 0;
}

// While the play-test's game has the input its frames hold the pointer in
// the window; the mouse released to the editor (Shift+F1), the whole window
// handed back and the test's end (Stop) each let it go, and the game takes
// it again when it has the input once more.
TEST_F(EditorOnApp, APlayTestsEndAndTheEditorsInputLetThePointerGo) {
    if (!app.process.renderer)
        GTEST_SKIP() << "no offscreen window here";
    openEditor(app, "Estate");
    ASSERT_TRUE(app.editing.mapEditor);
    MapEditor& e = *app.editing.mapEditor;
    app.process.ownPointer = true;
    const auto frame = [&] {
        LocalHost::poll();
        pollHosting(app.game);
        if (app.game.session)
            app.game.session->pump();
        bool editorEnds = false;
        editorFrameStart(app, editorEnds);
    };
    for (const char* end : {"play.release", "play.stop"}) {
        SCOPED_TRACE(end);
        e.registry.run("play.start");
        ASSERT_TRUE(app.editing.playTest) << e.statusText;
        ASSERT_TRUE(app.editing.inputToGame);
        frame();
        ASSERT_TRUE(pointerHeld(app.process.window));
        e.registry.run(end);
        if (std::string_view(end) == "play.release") {
            EXPECT_FALSE(app.editing.inputToGame);
            EXPECT_FALSE(pointerHeld(app.process.window));
            frame();
            EXPECT_FALSE(pointerHeld(app.process.window));
            // Back to the game, and held again.
            setInputToGame(app.editing, true);
            frame();
            EXPECT_TRUE(pointerHeld(app.process.window));
            e.registry.run("play.stop");
        }
        EXPECT_FALSE(app.editing.playTest);
        EXPECT_FALSE(pointerHeld(app.process.window));
        frame();
        EXPECT_FALSE(pointerHeld(app.process.window));
    }
    EXPECT_TRUE(log.has("mouse: the pointer let go of the window"));
    // The whole window handed back to the editor lets it go too.
    app.process.mouseSetUp = false;
    app.applyMouseSettings();
    ASSERT_TRUE(pointerHeld(app.process.window));
    app.editing.fullWindowShown = true;
    releaseFullWindow(app.editing);
    EXPECT_FALSE(pointerHeld(app.process.window));
    LocalHost::shutdown(0);
}

} // namespace
} // namespace qorsdl
