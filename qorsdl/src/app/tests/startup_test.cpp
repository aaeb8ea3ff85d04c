// Start-up in process, over the fixture game folder: the failures it
// reports, the default start on the seams of this build, the files it
// touches, the keys of the bare viewer, and the opening sequence.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/start_failure.h"
#include "qorsdl/src/app/start_sequence.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/draw/sprite_cache.h"

#include "qor/net/udp_socket.h"
#include "testdata/gui/trade_windows.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/test_key_table.h"
#include "testdata/vqa_movie_builder.h"

#include "qor/core/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace qorsdl {
namespace {

using test::FixtureFolder;
using test::LogLines;
using test::readText;

// SDL's drivers of the tests, and the per-user folder (where the key
// table's cache goes) a test's own. Set in the process and in SDL's copy of
// the environment, which SDL drops when it quits.
void useTestEnvironment() {
    static qor::testdata::TempFolder folder{"qor-app-user"};
    const std::pair<const char*, std::string> values[] = {
        {"XDG_DATA_HOME", folder.path().string()}, {"SDL_VIDEO_DRIVER", "offscreen"}, {"SDL_AUDIO_DRIVER", "dummy"}};
    for (const auto& [name, value] : values) {
        ::setenv(name, value.c_str(), 1);
        SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name, value.c_str(), true);
    }
}

class Started {
public:
    explicit Started(std::vector<std::string> words) {
        useTestEnvironment();
        words.insert(words.begin(), test::kLoopbackWords.begin(), test::kLoopbackWords.end());
        words.insert(words.begin(), "qorcore");
        words.push_back("--log");
        words.push_back((log_.path() / "log.txt").string());
        std::vector<char*> argv;
        for (auto& w : words_ = std::move(words))
            argv.push_back(w.data());
        result = appInit(&state, static_cast<int>(argv.size()), argv.data());
    }
    ~Started() { end(); }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    App& app() { return *static_cast<App*>(state); }
    void end() {
        if (ended_)
            return;
        ended_ = true;
        appQuit(state, result);
        closeLogFile();
        SDL_Quit();
    }
    SDL_AppResult send(SDL_Event event) { return appEvent(state, &event); }

    void* state = nullptr;
    SDL_AppResult result = SDL_APP_FAILURE;

private:
    qor::testdata::TempFolder log_{"qor-app-log"};
    std::vector<std::string> words_;
    bool ended_ = false;
};

SDL_Event keyDown(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = key;
    e.key.down = true;
    return e;
}

// A thing.bin cut mid-block: the loader passes the cipher's refusal on, and
// the start's failure names the file around it.
TEST(StartUp, AThingBinCutMidBlockFailsNamingTheFile) {
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder game;
    game.write("thing.bin", std::string(13, '\0'));
    for (const char* table : {"gamedata.bin", "modifier.bin", "monster.bin"})
        game.write(table, std::string(16, '\0'));
    LogLines log;
    Started run({"--game-dir", game.path().string(), "--screenshot", (game / "x.png").string()});
    EXPECT_EQ(run.result, SDL_APP_FAILURE);
    EXPECT_TRUE(
        log.hasPrefix("loading failed: thing.bin: Blowfish: data size is not a multiple of the block size "
                      "(the file is cut short, or isn't the game's)"))
        << ::testing::PrintToString(log.lines);
    run.end();
}

TEST(StartUp, EmptyGameFolderFailsOnTheThingDatabase) {
    qor::testdata::TempFolder empty;
    LogLines log;
    Started run({"--game-dir", empty.path().string(), "--screenshot", (empty / "x.png").string()});
    EXPECT_EQ(run.result, SDL_APP_FAILURE);
    EXPECT_TRUE(log.has("game folder: " + empty.path().string() + " (--game-dir)"));
    EXPECT_TRUE(log.hasPrefix("loading failed: ")) << ::testing::PrintToString(log.lines);
    EXPECT_NE(run.app().process.window, nullptr); // the failure came after the window
    run.end();
    EXPECT_FALSE(std::filesystem::exists(empty / "x.png"));
}

// The hint of the box names what went wrong: a folder the player named was
// not searched for, so it is not "not found where it's usually installed".
TEST(StartUp, TheLoadingFailureHintFitsWhereTheFolderCameFrom) {
    struct Case {
        const char* whereFrom;
        bool named;
    };
    for (const Case c : {Case{"--game-dir", true}, Case{"QOR_DATA", true}, Case{"a Wine prefix", false}}) {
        const std::string text = loadingFailureText("cannot open thing.bin", "/games/qor", c.whereFrom);
        EXPECT_TRUE(text.starts_with("cannot open thing.bin\n\nGame folder: /games/qor")) << text;
        EXPECT_EQ(text.find("usually installed") == std::string::npos, c.named) << text;
        EXPECT_EQ(text.find(std::string("named by ") + c.whereFrom) != std::string::npos, c.named) << text;
        EXPECT_NE(text.find("GAME.EXE and thing.bin."), std::string::npos) << text;
    }
    // A named folder that is there but holds no game, and one that isn't there.
    qor::testdata::TempFolder there;
    const std::string held = loadingFailureText("cannot open thing.bin", there.path().string(), "--game-dir");
    EXPECT_NE(held.find("doesn't hold a copy of Qor that loads"), std::string::npos) << held;
    const std::string gone =
        loadingFailureText("cannot open thing.bin", (there.path() / "nowhere").string(), "QOR_DATA");
    EXPECT_NE(gone.find("This folder doesn't exist."), std::string::npos) << gone;
    EXPECT_EQ(gone.find("doesn't hold"), std::string::npos) << gone;
}

// The system's box shows each line whole: a long reason is broken at its
// spaces to fit a screen, its own breaks and a long path kept whole.
TEST(StartUp, TheBoxsTextIsBrokenIntoLinesThatFitTheScreen) {
    const std::string gone =
        "Couldn't join 127.0.0.1:29731: the host is gone: nothing came from it for 8 s during "
        "the download of map Bigmap.map, at 29522 of 152319 bytes (19%)";
    const std::string path(120, 'p');
    const struct {
        std::string text, lines;
    } cases[] = {
        {"short", "short"},
        {gone,
         "Couldn't join 127.0.0.1:29731: the host is gone: nothing came from it for 8 s during the\n"
         "download of map Bigmap.map, at 29522 of 152319 bytes (19%)"},
        {"a\n\nb", "a\n\nb"},
        {"in " + path + " here", "in\n" + path + "\nhere"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boxLines(c.text), c.lines) << c.text;
}

TEST(StartUp, EmptyGameDirWordFindsNoFolder) {
    LogLines log;
    Started run({"--game-dir", "", "--screenshot", "x.png"});
    EXPECT_EQ(run.result, SDL_APP_FAILURE);
    EXPECT_TRUE(log.has("game folder: none found"));
    EXPECT_TRUE(log.has("loading failed: no folder with the game's data (thing.bin, gamedata.bin...) found"));
    EXPECT_EQ(run.app().process.window, nullptr);
}

TEST(StartUp, MapPictureWritesTheMapsPictureAndEnds) {
    FixtureFolder game;
    LogLines log;
    {
        Started run({"--game-dir", game.path().string(), "--map-picture", "Estate", (game.path() / "p.png").string()});
        EXPECT_EQ(run.result, SDL_APP_SUCCESS);
        EXPECT_TRUE(log.hasPrefix("map picture Estate: "));
        EXPECT_EQ(run.app().process.window, nullptr) << "no window for a picture";
    }
    const auto png = qor::readFile(game.path() / "p.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
    };
    EXPECT_EQ(word(16), word(20)) << "square";
    EXPECT_LE(word(16), 512u);
    EXPECT_GT(word(16), 0u);

    // A map the folder lacks, and a name that leaves the maps folder: no file.
    for (const char* name : {"Nowhere", "../Estate"}) {
        Started run({"--game-dir", game.path().string(), "--map-picture", name, (game.path() / "q.png").string()});
        EXPECT_EQ(run.result, SDL_APP_FAILURE) << name;
        EXPECT_TRUE(log.hasPrefix(std::string("map picture ") + name + ": no such map")) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(game.path() / "q.png"));
}

// The message boxes a run shows, in place of SDL's.
class Boxes {
public:
    Boxes() {
        saved_ = messageBoxShower();
        messageBoxShower() = [this](const std::string& title, const std::string& text, SDL_Window*) {
            shown.emplace_back(title, text);
        };
    }
    ~Boxes() { messageBoxShower() = saved_; }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
    std::vector<std::pair<std::string, std::string>> shown;

private:
    MessageBoxShower saved_;
};

// A start mode that can't start ends the start with a box that says why
// and where the log is; a screenshot run logs the box's text instead.
TEST(StartUp, StartModesThatCantStartSayWhy) {
    FixtureFolder game;
    for (const char* map : {"Wiz01a", "wiz01a"})
        std::filesystem::remove_all(game.path() / "maps" / map);
    struct Case {
        std::vector<std::string> words;
        const char* text; // the start of the box's text
    };
    const Case cases[] = {
        {{"--host", "NoSuchMap", "--host-loopback"}, "The game on NoSuchMap couldn't be started: no map NoSuchMap"},
        // A mode's game is named by its mode, whatever map it was asked on.
        {{"--host", "Estate", "--host-mod", "nosuchmode", "--host-loopback"},
         "The game of nosuchmode couldn't be started: no game mode nosuchmode"},
        // The folder has no wizard's first map.
        {{"--solo", "--class", "wizard"}, "The solo game on Wiz01a couldn't be started: no map Wiz01a"},
        {{"--connect", "127.0.0.1:99999", "--no-lan", "--no-zirv"}, "Couldn't join 127.0.0.1:99999."},
    };
    for (const Case& c : cases) {
        for (const bool shot : {false, true}) {
            std::vector<std::string> words{"--game-dir", game.path().string(), "--no-audio"};
            words.insert(words.end(), c.words.begin(), c.words.end());
            if (shot)
                words.insert(words.end(), {"--screenshot", (game.path() / "s.png").string()});
            Boxes boxes;
            LogLines log;
            Started run(words);
            EXPECT_EQ(run.result, SDL_APP_FAILURE) << c.text;
            const std::string details = "The log has the details: " + logFileShown();
            EXPECT_NE(logFileShown().find("log.txt"), std::string::npos);
            if (!shot) {
                ASSERT_EQ(boxes.shown.size(), 1u) << c.text << ::testing::PrintToString(log.lines);
                EXPECT_EQ(boxes.shown[0].first, "QoR Core: the game couldn't start");
                EXPECT_EQ(boxes.shown[0].second.rfind(c.text, 0), 0u) << boxes.shown[0].second;
                EXPECT_NE(boxes.shown[0].second.find("\n\n" + details), std::string::npos) << boxes.shown[0].second;
            } else {
                EXPECT_TRUE(boxes.shown.empty());
                EXPECT_TRUE(log.hasPrefix(std::string("message box (not shown in a screenshot run): QoR Core: the game "
                                                      "couldn't start: ") +
                                          c.text))
                    << ::testing::PrintToString(log.lines);
            }
            EXPECT_EQ(run.app().game.session, nullptr);
            EXPECT_EQ(run.app().game.localHost, nullptr);
        }
    }
}

// A join that starts but that nobody answers ends, after the client's wait,
// with the box of a join that failed, naming the log in full.
TEST(StartUp, AJoinNobodyAnswersEndsWithItsBox) {
    FixtureFolder game;
    const std::uint16_t port = qor::net::UdpSocket::open(0, true).localPort();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    Boxes boxes;
    LogLines log;
    Started run({"--game-dir", game.path().string(), "--no-audio", "--connect", address, "--no-lan", "--no-zirv"});
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    SDL_AppResult result = SDL_APP_CONTINUE;
    while (result == SDL_APP_CONTINUE && std::chrono::steady_clock::now() < until) {
        result = appIterate(run.state);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(result, SDL_APP_FAILURE);
    ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(boxes.shown[0].first, "QoR Core: couldn't join");
    EXPECT_EQ(boxes.shown[0].second, "Couldn't join " + address + " (see " + logFileShown() + ")");
    EXPECT_TRUE(std::filesystem::path(logFileShown()).is_absolute());
}

// The default start runs the opening on its seams (no movie player, no
// legal screen) into the bare viewer; the intro was not due, so TrackData
// and the stock settings file stay as they were. Start-up never writes
// qorcore.cfg, and carries qorsdl.cfg over once.
TEST(StartUp, DefaultStartShowsEstateAndWritesNoSettings) {
    FixtureFolder game;
    const std::string stock = "TrackData = 5\n---\nMousePickup = Left\n---\n";
    qor::testdata::TempFolder unused;
    game.folder.write("qor.cfg", stock);
    game.folder.write("qorsdl.cfg", "Gamma = 3\r\n");
    // Without its movies: the start goes straight on (the intro's run is
    // the start sequence's test).
    std::filesystem::remove_all(game.path() / "movies");
    {
        LogLines log;
        Started run({"--game-dir", game.path().string(), "--no-audio"});
        ASSERT_EQ(run.result, SDL_APP_CONTINUE) << ::testing::PrintToString(log.lines);
        // The fixture folder here has no window files: no menus.
        EXPECT_TRUE(log.has("menus: no window files; showing Estate"));
        EXPECT_TRUE(log.has("qorsdl 0.1.0: Estate.map"));
        ASSERT_TRUE(run.app().process.mapView);
        EXPECT_EQ(run.app().process.trackData(), 5);
        EXPECT_EQ(run.app().process.gamma, 3);
        EXPECT_EQ(run.app().process.logicalWidth, 1024); // VideoMode made "1024 576 16"
        EXPECT_EQ(run.app().process.logicalHeight, 576);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(appIterate(run.state), SDL_APP_CONTINUE);
    }
    EXPECT_EQ(readText(game.path() / "qor.cfg"), stock);
    EXPECT_EQ(readText(game.path() / "qorcore.cfg"), "Gamma = 3\r\n");
    EXPECT_EQ(readText(game.path() / "qorsdl.cfg"), "Gamma = 3\r\n");
    game.folder.write("qorsdl.cfg", "Gamma = 9\n");
    {
        LogLines log;
        Started run({"--game-dir", game.path().string(), "--no-audio", "--map", "War01a"});
        ASSERT_EQ(run.result, SDL_APP_CONTINUE);
        EXPECT_EQ(run.app().process.gamma, 3); // the copy is made once
        EXPECT_FALSE(log.hasPrefix("qorcore.cfg:"));
    }
    EXPECT_EQ(readText(game.path() / "qorcore.cfg"), "Gamma = 3\r\n");
}

// Keys and the pointer move the bare viewer's camera; Esc ends the program.
TEST(StartUp, PushedKeysPanAndZoom) {
    FixtureFolder game;
    LogLines log;
    Started run({"--game-dir", game.path().string(), "--map", "Estate", "--no-audio", "--zoom", "2"});
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    App& app = run.app();
    const auto start = app.process.camera;
    EXPECT_EQ(app.process.zoom, 2.0f);

    // Through SDL's own queue, as the program gets them.
    SDL_Event e = keyDown(SDLK_RIGHT);
    SDL_PushEvent(&e);
    e = keyDown(SDLK_W);
    e.key.repeat = true; // repeats pan too
    SDL_PushEvent(&e);
    SDL_Event got;
    while (SDL_PollEvent(&got)) {
        if (got.type == SDL_EVENT_KEY_DOWN) {
            EXPECT_EQ(run.send(got), SDL_APP_CONTINUE);
        }
    }
    EXPECT_EQ(app.process.camera[0], start[0] + 32);
    EXPECT_EQ(app.process.camera[1], start[1] - 32);

    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.y = 1;
    run.send(wheel);
    EXPECT_EQ(app.process.zoom, 2.5f);
    wheel.wheel.y = 0; // no direction: zooms out
    run.send(wheel);
    EXPECT_EQ(app.process.zoom, 2.0f);
    for (int i = 0; i < 40; ++i)
        run.send(keyDown(SDLK_EQUALS));
    EXPECT_EQ(app.process.zoom, 16.0f);
    for (int i = 0; i < 40; ++i)
        run.send(keyDown(SDLK_KP_MINUS));
    EXPECT_EQ(app.process.zoom, 0.125f);

    SDL_Event button{};
    button.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    run.send(button);
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.xrel = 1;
    motion.motion.yrel = -2;
    const auto before = app.process.camera;
    run.send(motion);
    EXPECT_EQ(app.process.camera[0], before[0] - 8);
    EXPECT_EQ(app.process.camera[1], before[1] + 16);
    button.type = SDL_EVENT_MOUSE_BUTTON_UP;
    run.send(button);
    run.send(motion);
    EXPECT_EQ(app.process.camera[0], before[0] - 8);

    run.send(keyDown(SDLK_V));
    EXPECT_TRUE(app.process.sightOn && app.process.sightSet);
    run.send(keyDown(SDLK_L));
    EXPECT_FALSE(app.process.lightOn);
    EXPECT_EQ(appIterate(run.state), SDL_APP_CONTINUE);
    EXPECT_EQ(run.send(keyDown(SDLK_ESCAPE)), SDL_APP_SUCCESS);
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    EXPECT_EQ(run.send(quit), SDL_APP_SUCCESS);
}

TEST(StartUp, FrameLimitEndsTheRun) {
    FixtureFolder game;
    LogLines log;
    Started run({"--game-dir", game.path().string(), "--map", "Estate", "--no-audio", "--frames", "2"});
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    EXPECT_EQ(appIterate(run.state), SDL_APP_CONTINUE);
    EXPECT_EQ(appIterate(run.state), SDL_APP_SUCCESS);
}

// A screenshot that cannot be written ends the run with failure and a
// line, and nothing escapes the callback.
TEST(StartUp, UnwritableScreenshotFailsTheRun) {
    FixtureFolder game;
    LogLines log;
    Started run({"--game-dir", game.path().string(), "--map", "Estate", "--no-audio", "--screenshot",
                 (game.path() / "no/such/folder/s.png").string()});
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    EXPECT_EQ(appIterate(run.state), SDL_APP_FAILURE);
    EXPECT_TRUE(log.hasPrefix("screenshot: ")) << ::testing::PrintToString(log.lines);
}

// The player's screenshots: numbered BMP files in the game folder, the first
// free number after the last one used.
TEST(StartUp, NumberedScreenshotsTakeTheNextFreeNumber) {
    FixtureFolder game;
    game.folder.write("qor1.bmp", "x");
    game.folder.write("qor2.bmp", "x");
    LogLines log;
    Started run({"--game-dir", game.path().string(), "--map", "Estate", "--no-audio", "--size", "64x48"});
    ASSERT_EQ(run.result, SDL_APP_CONTINUE);
    run.app().process.screenshotRequested = true;
    EXPECT_EQ(appIterate(run.state), SDL_APP_CONTINUE);
    EXPECT_FALSE(run.app().process.screenshotRequested);
    EXPECT_GT(std::filesystem::file_size(game.path() / "qor3.bmp"), 64u * 48u);
    std::filesystem::remove(game.path() / "qor1.bmp");
    run.app().process.screenshotRequested = true;
    appIterate(run.state);
    EXPECT_TRUE(std::filesystem::exists(game.path() / "qor4.bmp"));
    EXPECT_FALSE(std::filesystem::exists(game.path() / "qor1.bmp"));

    // The console names each file, and one it could not write.
    ASSERT_TRUE(run.app().process.console);
    const auto printed = [&run](const std::string& text, std::uint8_t colour) {
        const auto& lines = run.app().process.console->lines;
        return std::any_of(lines.begin(), lines.end(),
                           [&](const Console::Line& l) { return l.text == text && l.colour == colour; });
    };
    EXPECT_TRUE(printed("screenshot: " + (game.path() / "qor3.bmp").string(), 15));
    EXPECT_TRUE(printed("screenshot: " + (game.path() / "qor4.bmp").string(), 15));
    std::filesystem::create_symlink(game.path() / "no" / "such" / "folder.bmp", game.path() / "qor5.bmp");
    run.app().process.screenshotRequested = true;
    appIterate(run.state);
    EXPECT_TRUE(printed("screenshot: couldn't write " + (game.path() / "qor5.bmp").string(), 6));
}

// The steps of the opening, as the log shows them.
struct Recorded {
    std::vector<std::string> steps;
};

// The opening with a movie player and a legal screen: the chain's order, its
// music and the intro's mark (TrackData 5 becomes 133, saved).
TEST(StartSequence, OrderMusicAndTheIntroMark) {
    FixtureFolder game;
    game.folder.write("qor.cfg", "TrackData = 5\n---\nMousePickup = Left\n---\n");
    qor::testdata::installTestKeyTable();
    useTestEnvironment();
    LogLines log;
    App app;
    app.process.gameDir = game.path();
    app.process.things = qor::things::loadThingDb(game.path() / "thing.bin");
    app.process.thingArt = std::make_unique<ThingArt>(app.process.things);
    app.process.config = std::make_unique<qor::config::Config>(*qor::config::loadConfig(game.path()));
    app.process.audio = Audio::start(game.path(), app.process.things);
    ASSERT_TRUE(app.process.audio);
    Recorded r;
    // The three opening movies, tiny; the player logs each one it opens.
    for (const char* name : {"TQLogo.vqa", "Intro.vqa", "QorLogo.vqa"})
        game.folder.write(std::string("movies/") + name, qor::testdata::bandMovie(8, 2, 2, 0, 0x7FFF));
    app.process.moviePlayer = std::make_unique<MoviePlayer>(
        nullptr, nullptr, game.path(), game.path() / "HDVideo", [&](const std::string& line) {
            if (line.starts_with("movie ") && line.ends_with(" fps"))
                r.steps.push_back(line.substr(6, line.find(':') - 6));
        });
    std::filesystem::create_directories(game.path() / "window");
    qor::testdata::writeWindowFileTo(game.path() / "window", "legal.wnd", qor::testdata::legalWindow());
    std::uint64_t now = 0;
    // The legal screen runs out by itself after its 301 steps.
    auto closeLegal = [&] {
        ASSERT_TRUE(app.front.legalScreen);
        app.front.legalScreen->update(now += 1);
        app.front.legalScreen->update(now += 301 * 33);
        EXPECT_TRUE(app.front.legalScreen->finished());
        r.steps.push_back("legal");
    };
    // Runs the movie in hand to its end and its onDone.
    auto finishMovie = [&] {
        ASSERT_TRUE(app.process.moviePlayer->active());
        for (int i = 0; i < 3; ++i)
            app.process.moviePlayer->update(now += 10000);
    };

    startUp(app);
    finishMovie(); // the maker's logo
    finishMovie(); // the intro: the game's logo starts, then the intro is marked
    EXPECT_EQ(app.process.trackData(), 133);
    EXPECT_NE(readText(game.path() / "qor.cfg").find("TrackData = 133"), std::string::npos);
    finishMovie(); // the game's logo
    ASSERT_TRUE(app.front.legalScreen);
    ASSERT_TRUE(app.front.legalScreen->root());
    EXPECT_EQ(app.front.legalScreen->root()->find(LegalScreen::kVersionId)->text, "V:0.1.0");
    EXPECT_EQ(app.process.audio->musicPlayer().request().track, 14);
    EXPECT_FALSE(app.process.mapView);
    closeLegal();
    EXPECT_EQ(app.process.audio->musicPlayer().request().track, 25);
    EXPECT_TRUE(app.process.mapView); // the menus' stand-in: the bare viewer
    EXPECT_EQ(r.steps, (std::vector<std::string>{"TQLogo.vqa", "Intro.vqa", "QorLogo.vqa", "legal"}));

    // A second opening leaves the intro out.
    r.steps.clear();
    startUp(app);
    finishMovie();
    finishMovie();
    closeLegal();
    EXPECT_EQ(r.steps, (std::vector<std::string>{"TQLogo.vqa", "QorLogo.vqa", "legal"}));

    // A legal screen that can't be built leads straight to the main menu.
    app.front.legalScreen.reset();
    std::filesystem::remove(game.path() / "window" / "legal.wnd");
    showLegal(app);
    EXPECT_FALSE(app.front.legalScreen);
    EXPECT_TRUE(log.hasPrefix("legal.wnd: "));
    app.process.audio.reset();
}

// The HD image pack of the fixture folder: on from the command line, off and
// on again through the program settings, which the options window and the
// console share.
TEST(StartUp, HdImagesFollowTheProgramSettings) {
    FixtureFolder game;
    std::filesystem::remove_all(game.path() / "movies");
    LogLines log;
    Started run({"--game-dir", game.path().string(), "--no-audio", "--map", "Estate", "--hd-images"});
    ASSERT_EQ(run.result, SDL_APP_CONTINUE) << ::testing::PrintToString(log.lines);
    App& app = run.app();
    ASSERT_TRUE(app.process.sprites);
    EXPECT_TRUE(app.process.sprites->hasPack());
    EXPECT_TRUE(app.process.settings.hdImages);
    EXPECT_TRUE(log.hasPrefix("image pack " + (game.path() / "video_hd.qxp").string() + ": "));
    EXPECT_TRUE(log.hasPrefix("image pack: HD images decoded on "));
    // The session's and the map's images are queued at once.
    EXPECT_TRUE(log.hasPrefix("session images: ")) << ::testing::PrintToString(log.lines);
    EXPECT_TRUE(log.hasPrefix("map preload Estate.map: ")) << ::testing::PrintToString(log.lines);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(appIterate(run.state), SDL_APP_CONTINUE);

    ProgramSettings off = currentProgramSettings(app.process);
    off.hdImages = false;
    applyProgramSettings(app.game, off);
    EXPECT_FALSE(app.process.sprites->hasPack());
    EXPECT_FALSE(currentProgramSettings(app.process).hdImages);
    EXPECT_TRUE(log.has("images: video.bag"));
    EXPECT_EQ(appIterate(run.state), SDL_APP_CONTINUE);

    ProgramSettings on = currentProgramSettings(app.process);
    on.hdImages = true;
    applyProgramSettings(app.game, on);
    EXPECT_TRUE(app.process.sprites->hasPack());
    EXPECT_TRUE(currentProgramSettings(app.process).hdImages);
    EXPECT_EQ(appIterate(run.state), SDL_APP_CONTINUE);
    // Attached again: the map's list is handed over again.
    EXPECT_FALSE(app.process.sprites->mapWanted.empty());

    // A game's end hands the map's preload an empty list: nothing wanted,
    // nothing pending, done.
    app.clearGameState();
    EXPECT_TRUE(app.process.sprites->mapWanted.empty());
    EXPECT_TRUE(app.process.sprites->mapPending.empty());
    EXPECT_TRUE(app.process.sprites->mapDone);
    EXPECT_FALSE(app.process.sprites->mapLoading);
}

} // namespace
} // namespace qorsdl
