// The live game's share of the game frame: the client's sound events reach
// the audio's cue queue, a weak player's heartbeat, the predicted objects
// that go with their sprites, when the line of sight is on, a map object
// the client shows live drawn once, and the program's picture of a wall
// hiding what stands behind it.
#include "qorsdl/src/app/game_frame.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/app/tests/live_app_rig.h"

#include "qor/crypto/key_table_locator.h"
#include "qor/map/map_writer.h"
#include "testdata/map_builder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

namespace qorsdl {
namespace {

using namespace std::chrono_literals;

TEST(GameFrame, HeartbeatBelowTwoFifthsOfTheMaximum) {
    struct Case {
        int health, maximum;
        std::optional<std::pair<int, int>> beat; // interval, volume
    };
    const Case cases[] = {
        {0, 100, std::nullopt},  // dead: no beat
        {40, 100, std::nullopt}, // at the threshold
        {90, 100, std::nullopt}, // healthy
        {1, 100, {{10, 97}}},    // threshold 40: 1 x 22 / 40 + 10, 39 x 66 / 40 + 33
        {39, 100, {{31, 34}}},   // just below it
        {20, 100, {{21, 66}}},   // half of it
        {1, 2, std::nullopt},    // a threshold of 0 beats never
        {5, 0, std::nullopt},    // no maximum known yet
    };
    for (const auto& c : cases) {
        const auto beat = heartbeatFor(c.health, c.maximum);
        ASSERT_EQ(beat.has_value(), c.beat.has_value()) << c.health << " of " << c.maximum;
        if (beat) {
            EXPECT_EQ(beat->interval, c.beat->first) << c.health;
            EXPECT_EQ(beat->volume, c.beat->second) << c.health;
        }
    }
}

TEST(GameFrame, SoundEventsBecomeCues) {
    const qor::client::WorldEvent e{1234, qor::client::WorldEvent::PlayerAudio, 517, 80, 0xF6};
    const Audio::Cue cue = soundCue(e);
    EXPECT_EQ(cue.time, 1234u);
    EXPECT_EQ(cue.kind, 1);
    EXPECT_EQ(cue.id, 517);
    EXPECT_EQ(cue.volume, 80);
    EXPECT_EQ(cue.pan, -10); // the pan byte is signed
}

TEST(GameFrame, SightIsOnWithAClientUnlessSwitched) {
    App app;
    EXPECT_FALSE(sightWanted(app.game)); // the bare map viewer
    app.process.sightSet = true;
    app.process.sightOn = true; // --sight
    EXPECT_TRUE(sightWanted(app.game));
    app.process.sightOn = false; // the V key switched it off
    EXPECT_FALSE(sightWanted(app.game));
}

// The program's own host joined in process, as the live-game tests do, with
// the dummy audio device.
class GameFrameTest : public ::testing::Test {
public:
    GameFrameTest() {
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
        app.process.gameDir = game.path();
        qor::loadStockKeyTable(game.path(), cache.path(), [](const std::string&) {});
        loadHostTables(app.process);
        app.process.config = std::make_unique<qor::config::Config>(*qor::config::loadConfig(game.path(), nullptr));
        app.process.audio = Audio::start(game.path(), app.process.things);
        if (app.process.audio)
            app.process.audio->setLog(true);
    }
    ~GameFrameTest() override {
        app.game.session.reset();
        if (app.game.localHost)
            LocalHost::finish(app.game.localHost);
        app.game.localHost.reset();
        app.process.audio.reset();
        LocalHost::shutdown(0);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool joinOwnGame() {
        LaunchOptions o;
        o.hostSettings.emplace();
        o.hostSettings->port = 0;
        o.hostSettings->loopbackOnly = true;
        if (startHosting(app, o) != SDL_APP_CONTINUE || !app.game.session)
            return false;
        const auto until = std::chrono::steady_clock::now() + 8s;
        while (std::chrono::steady_clock::now() < until) {
            LocalHost::poll();
            pollHosting(app.game);
            if (liveGameStep(app) != SDL_APP_CONTINUE)
                return false;
            if (app.game.session->client.state == qor::client::ClientState::InGame &&
                app.game.session->client.localPositionKnown)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    test::FixtureFolder game;
    qor::testdata::TempFolder cache{"qor-keys"};
    test::LogLines log;
    App app;
};

TEST_F(GameFrameTest, TheClientsSoundEventsReachTheCueQueueAndPlayWhenDue) {
    ASSERT_TRUE(app.process.audio);
    ASSERT_TRUE(joinOwnGame());
    auto& world = app.game.session->client.world;
    world.events.clear();
    // MSG_AUDIO_EVENT as the host sends it: pan 20, sound 517 at volume 2 x 40,
    // due five frames after the frame the frame's game time stands at.
    const std::uint32_t due = world.currentFrame + 5;
    const std::uint16_t word = 517 | (40 << 10);
    const std::uint8_t message[] = {0xA6, 20, static_cast<std::uint8_t>(word & 0xFF),
                                    static_cast<std::uint8_t>(word >> 8)};
    world.apply(message, sizeof message, due);
    ASSERT_EQ(world.events.size(), 1u);
    EXPECT_EQ(playSoundEvents(app.game, due - 5), 1u);
    EXPECT_TRUE(world.events.empty()); // handed over once
    EXPECT_EQ(app.process.audio->queuedCues(), 1u);
    EXPECT_FALSE(log.hasPrefix("audio: cue 0 517"));
    // The next frame reaches its time: it plays.
    EXPECT_EQ(playSoundEvents(app.game, due), 0u);
    EXPECT_EQ(app.process.audio->queuedCues(), 0u);
    EXPECT_TRUE(log.hasPrefix("audio: cue 0 517 ")) << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_TRUE(log.hasPrefix("audio: cue 0 517 ") && std::any_of(log.lines.begin(), log.lines.end(), [](auto& l) {
                    return l.rfind("audio: cue 0 517 ", 0) == 0 && l.find("vol 80 pan 20") != std::string::npos;
                }));
}

// The first frame in game notes the time the shot waits from; the HUD's
// tubes draw the health and mana the host reports for the player's class:
// a wizard on the fixture folder has both.
TEST_F(GameFrameTest, EnteringTheGameAndTheHealthAndManaTheHudDraws) {
    app.process.playerSetup.playerClass = 1;
    app.process.shotAfterSeconds = 2;
    EXPECT_FALSE(liveShotDue(app.editing, 5000));
    EXPECT_TRUE(liveShotDue(app.editing, 32001)); // never in game: the shot all the same
    ASSERT_TRUE(joinOwnGame());
    EXPECT_EQ(app.game.gameEnteredAt, 0u); // no map view in this test
    app.process.thingArt = std::make_unique<ThingArt>(app.process.things);
    app.process.mapView = std::make_unique<MapView>(app.process.shownMap, app.process.things, *app.process.thingArt,
                                                    app.process.modifiers, 0);
    enterGameStep(app.game);
    const std::uint64_t entered = app.game.gameEnteredAt;
    EXPECT_GT(entered, 0u);
    enterGameStep(app.game);
    EXPECT_EQ(app.game.gameEnteredAt, entered); // once a game
    // The shot waits from the entry (as if the game had been entered 1 s
    // into the run), whatever the time since the start.
    app.game.gameEnteredAt = 1000;
    EXPECT_FALSE(liveShotDue(app.editing, 2999));
    EXPECT_TRUE(liveShotDue(app.editing, 3000));
    const auto& world = app.game.session->client.world;
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until && (world.maxHealth == 0 || world.maxMana == 0)) {
        LocalHost::poll();
        pollHosting(app.game);
        ASSERT_EQ(liveGameStep(app), SDL_APP_CONTINUE);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GT(world.maxHealth, 0);
    EXPECT_EQ(world.health, world.maxHealth);
    EXPECT_GT(world.maxMana, 0);
    EXPECT_EQ(world.mana, world.maxMana);
}

TEST_F(GameFrameTest, AWeakPlayersHeartbeatFollowsItsInterval) {
    ASSERT_TRUE(app.process.audio);
    ASSERT_TRUE(joinOwnGame());
    auto& world = app.game.session->client.world;
    auto beats = [&] {
        return test::countLines(
            [&] {
                std::string all;
                for (const auto& l : log.lines)
                    all += l + "\n";
                return all;
            }(),
            "audio: play 896 ");
    };
    world.maxHealth = 100;
    world.health = 60;
    EXPECT_FALSE(heartbeatStep(app.game, 1000)); // healthy
    world.health = 1;
    EXPECT_TRUE(heartbeatStep(app.game, 1000));
    EXPECT_TRUE(log.has("audio: play 896 " + std::string(qor::audio::soundName(896)) + " vol 97"));
    EXPECT_FALSE(heartbeatStep(app.game, 1009)); // 9 frames: not yet
    EXPECT_TRUE(heartbeatStep(app.game, 1009.5));
    EXPECT_EQ(beats(), 2u);
    world.health = 0; // dead: silence
    EXPECT_FALSE(heartbeatStep(app.game, 2000));
}

TEST_F(GameFrameTest, PredictedObjectsOutOfSightGoWithTheirSprites) {
    ASSERT_TRUE(joinOwnGame());
    auto& world = app.game.session->client.world;
    auto& seen = world.drawables[900];
    seen.id = 900;
    seen.predicted = true;
    auto& gone = world.drawables[901];
    gone.id = 901;
    gone.predicted = true;
    std::vector<MapView::SceneSprite> scene(3);
    scene[0].sightId = 900 | 0x10000;
    scene[1].sightId = 901 | 0x10000;
    scene[2].sightId = 901 | 0x10000; // its carried item
    dropPredictedWithItems(app.game.session->client, scene, [](const qor::client::Drawable& d) { return d.id == 901; });
    EXPECT_TRUE(world.drawables.count(900));
    EXPECT_FALSE(world.drawables.count(901));
    ASSERT_EQ(scene.size(), 1u);
    EXPECT_EQ(scene[0].sightId, 900 | 0x10000);
    // Without a sight the camera's rectangle decides.
    auto& far = world.drawables[902];
    far.id = 902;
    far.predicted = true;
    far.x = far.y = 100;
    world.drawables[903] = far;
    world.drawables[903].id = 903;
    world.drawables[903].x = world.drawables[903].y = 2000;
    app.game.sight.reset();
    dropUnseenPredictions(app.game, Camera{2000, 2000, 1, 640, 480}, scene);
    EXPECT_FALSE(world.drawables.count(902));
    EXPECT_TRUE(world.drawables.count(903));
}

// The host gives a map's object its extent as its id, and a client that
// shows the object as a live object draws its live sprite: the world's draw
// leaves that object to it, so it is drawn once, and draws the map's other
// objects as before.
class LiveWorldDraw : public test::LiveAppRig {
public:
    // The extents of the map objects one draw of the world drew.
    std::set<std::uint32_t> drawnExtents(const Camera& camera, const std::set<std::uint32_t>* live) {
        drawWorld(app.game, camera, {}, nullptr, nullptr, live);
        std::set<std::uint32_t> out;
        app.process.mapView->forEachDrawnObject([&](const MapView::MapObject& o) { out.insert(o.extent); });
        return out;
    }
    // A game on a small floor holding chests of these extents, 40 apart from
    // (1500, 1500), shown by the game's view of its map as the client's map
    // load makes it.
    void playOnChests(const char* name, std::initializer_list<std::uint32_t> extents) {
        qor::testdata::MapBuilder b;
        b.writeEmptySections = true;
        for (int y = 60; y < 70; ++y)
            for (int x = 60; x < 70; ++x)
                b.addFloor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 1);
        float x = 1500;
        for (std::uint32_t extent : extents) {
            b.addObject("Chest", extent, x, 1500).version = 60;
            x += 40;
        }
        const qor::StockKeys keys(qor::testdata::testKeyTable());
        qor::map::saveMapFiles(game.path() / "maps", name,
                               qor::map::packMapImages(qor::map::encodeMap(b.build(), app.process.things), keys),
                               "fixture");
        startTapped();
        app.process.shownMap = qor::map::MapFile::load(game.path() / "maps" / name / (std::string(name) + ".map"));
        ASSERT_TRUE(app.process.thingArt);
        app.process.mapView = std::make_unique<MapView>(app.process.shownMap, app.process.things, *app.process.thingArt,
                                                        app.process.modifiers, 1);
    }
};

TEST_F(LiveWorldDraw, AMapObjectTheClientShowsLiveIsLeftToItsLiveSprite) {
    playOnChests("Chests", {7, 8});
    if (HasFatalFailure())
        return;
    const Camera camera{1520, 1500, 1, 1024, 768};
    EXPECT_EQ(drawnExtents(camera, nullptr), (std::set<std::uint32_t>{7, 8}));
    ASSERT_NE(frameLiveExtents(app.game), nullptr);
    EXPECT_EQ(drawnExtents(camera, frameLiveExtents(app.game)), (std::set<std::uint32_t>{7, 8}));
    qor::client::Drawable& chest = app.game.session->client.world.drawables[7];
    chest.id = 7;
    chest.x = 1500;
    chest.y = 1500;
    const std::set<std::uint32_t>* live = frameLiveExtents(app.game);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(*live, (std::set<std::uint32_t>{7}));
    EXPECT_EQ(drawnExtents(camera, live), (std::set<std::uint32_t>{8})) << "a chest drawn beside its live sprite";

    app.game.session.reset();
    EXPECT_EQ(frameLiveExtents(app.game), nullptr);
}

// A sight that sees everything or nothing.
struct SwitchedSight : MapSight {
    bool seen = true;
    bool visibleAt(float, float) const override { return seen; }
    int drawableVisibility(const TypeArt*, std::uint32_t, int, DrawnSize, float, float, float) const override {
        return seen ? 1 : 0;
    }
    std::optional<std::array<std::uint8_t, 4>> cellAt(int, int) const override { return std::nullopt; }
    WallSpan wallSpan(int, int, std::uint8_t shape, bool) const override {
        WallSpan span;
        span.facing = shape;
        span.shape = shape;
        return span;
    }
    void drawShadow(SDL_Renderer*, const Camera&) const override {}
};

// With "FadeObjects" a map object that leaves the player's sight fades on
// the game's clock and is gone 30 frames after it was last seen; without
// it, it goes at once.
TEST_F(LiveWorldDraw, AMapObjectLeavingSightFadesOnTheGamesClock) {
    playOnChests("Chest", {7});
    if (HasFatalFailure())
        return;
    const Camera camera{1500, 1500, 1, 1024, 768};
    SwitchedSight sight;
    auto& clock = app.game.session->client.world.currentFrame;
    // Whether the chest is drawn at that frame of the game.
    const auto drawnAt = [&](std::uint32_t frame) {
        clock = frame;
        drawWorld(app.game, camera, {}, nullptr, &sight, nullptr);
        bool drawn = false;
        app.process.mapView->forEachDrawnObject([&](const MapView::MapObject& o) { drawn = drawn || o.extent == 7; });
        return drawn;
    };
    for (const bool fade : {true, false}) {
        SCOPED_TRACE(fade ? "FadeObjects" : "no fading");
        app.process.fadeObjects = fade;
        sight.seen = true;
        const std::uint32_t seen = fade ? 1000 : 2000;
        EXPECT_TRUE(drawnAt(seen));
        sight.seen = false;
        EXPECT_EQ(drawnAt(seen + 10), fade);
        EXPECT_EQ(drawnAt(seen + 30), fade);
        EXPECT_FALSE(drawnAt(seen + 31));
        EXPECT_FALSE(drawnAt(seen + 300));
    }
}

// A map of the fixture's types: a straight wall down and right of the
// player start, one crate in front of it and one behind, under a white
// ambient light (the viewer lights a map by it), so that what is seen shows
// in its own colours.
void writeWalledMap(const std::filesystem::path& gameFolder, const qor::things::ThingDb& things) {
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    b.ambient = qor::map::AmbientData{1, 255, 255, 255};
    for (int y = 20; y < 45; ++y)
        for (int x = 20; x < 45; ++x)
            b.addFloor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 1);
    // Cells (66 + k, 66 - k) of facing 0: the line x + y = 3059.
    for (int k = -16; k <= 16; ++k)
        b.addWall(static_cast<std::uint8_t>(66 + k), static_cast<std::uint8_t>(66 - k), 0);
    std::uint32_t extent = 1;
    b.addObject("PlayerStart", extent++, 1500, 1500).version = 60;
    b.addObject("Crate", extent++, 1440, 1520).version = 60; // in front
    b.addObject("Crate", extent++, 1600, 1600).version = 60; // behind
    const qor::StockKeys keys(qor::testdata::testKeyTable());
    qor::map::saveMapFiles(gameFolder / "maps", "Walled",
                           qor::map::packMapImages(qor::map::encodeMap(b.build(), things), keys), "fixture");
}

TEST(GameFramePicture, WithSightAWallHidesWhatStandsBehindIt) {
    test::FixtureFolder game;
    qor::testdata::TempFolder cache("qor-keys"), home("qor-home");
    {
        App tables;
        tables.process.gameDir = game.path();
        qor::loadStockKeyTable(game.path(), cache.path(), [](const std::string&) {});
        loadHostTables(tables.process);
        writeWalledMap(game.path(), tables.process.things);
    }
    const std::map<std::string, std::string> env = {{"SDL_VIDEO_DRIVER", "offscreen"},
                                                    {"SDL_AUDIO_DRIVER", "dummy"},
                                                    {"XDG_DATA_HOME", (home / "data").string()},
                                                    {"HOME", home.path().string()},
                                                    {"QOR_DATA", ""}};
    auto shoot = [&](const std::string& name, bool sight) {
        std::vector<std::string> args = {
            "--game-dir",           game.path().string(), "--map",      "Walled", "--screenshot",
            (home / name).string(), "--no-gpu",           "--no-audio", "--log",  (home / (name + ".txt")).string()};
        if (sight)
            args.push_back("--sight");
        EXPECT_EQ(test::runProgram(QORCORE_PROGRAM, args, env), 0) << test::readText(home / (name + ".txt"));
        return test::readPng(home / name);
    };
    const test::Picture open = shoot("open.png", false), hidden = shoot("sight.png", true);
    ASSERT_GT(open.width, 0);
    ASSERT_EQ(open.width, hidden.width);
    // The share of crate-coloured pixels round a world point.
    const int cx = open.width / 2, cy = open.height / 2;
    auto crate = [&](const test::Picture& p, int wx, int wy) {
        int n = 0;
        for (int y = cy + wy - 1500 - 16; y < cy + wy - 1500; ++y)
            for (int x = cx + wx - 1500 - 10; x < cx + wx - 1500 + 10; ++x) {
                const auto c = p.at(x, y);
                n += c[0] > 150 && c[1] > 120 && c[2] < 130 ? 1 : 0;
            }
        return n;
    };
    std::printf("crate pixels in front / behind: open %d / %d, with sight %d / %d\n", crate(open, 1440, 1520),
                crate(open, 1600, 1600), crate(hidden, 1440, 1520), crate(hidden, 1600, 1600));
    EXPECT_GT(crate(open, 1440, 1520), 100);
    EXPECT_GT(crate(open, 1600, 1600), 100);
    EXPECT_GT(crate(hidden, 1440, 1520), 100); // in sight
    EXPECT_EQ(crate(hidden, 1600, 1600), 0);   // behind the wall
}

} // namespace
} // namespace qorsdl
