// The host's settings window in the application while it hosts a game in
// process: opened with its key binding, the game type and the map changed
// through its controls, and the game started; the game host's own settings
// show the change.
#include "qor/core/program_log.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/game_screens.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/server_options_setup.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/console/bindings.h"
#include "qorsdl/src/server_options/server_options.h"

#include "qor/crypto/key_table_locator.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/map/map_writer.h"
#include "qor/strings/text_conversion.h"
#include "testdata/gui/server_options_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qorsdl {
namespace {

using namespace std::chrono_literals;
using SO = ServerOptions;

class ServerOptionsAppTest : public ::testing::Test {
public:
    ServerOptionsAppTest() {
        app.process.gameDir = game.path();
        qor::loadStockKeyTable(game.path(), cache.path(), [](const std::string&) {});
        loadHostTables(app.process);
        app.process.config = std::make_unique<qor::config::Config>(*qor::config::loadConfig(game.path(), nullptr));
        app.process.bindings = std::make_unique<Bindings>(*app.process.config);
        qor::testdata::writeServerOptionsWindows(game.path() / "window");
        // The maps the host lists: Lobby for chat, Duel for Arena and CTF, Field for Flagball.
        copyMapWithModes("Lobby", 0x80000000u);
        copyMapWithModes("Duel", 0x4 | 0x8);
        copyMapWithModes("Field", 0x40);
        // The window is the run's, made with the other game windows.
        app.game.serverOptions = makeServerOptions(app.game, guiResources(app.process));
    }
    ~ServerOptionsAppTest() override {
        app.game.serverOptions.reset();
        app.game.session.reset();
        if (app.game.localHost)
            LocalHost::finish(app.game.localHost);
        app.game.localHost.reset();
        LocalHost::shutdown(0);
        qor::setProgramLog({});
    }

    // The fixture's Estate under another name, with a map header naming its modes.
    void copyMapWithModes(const std::string& name, std::uint32_t gameTypes) {
        qor::map::MapFile map = qor::map::MapFile::load(game.path() / "maps" / "Estate" / "Estate.map");
        qor::map::MapInfo info;
        info.gameTypes = gameTypes;
        info.minPlayers = 2;
        info.maxPlayers = 8;
        if (auto* section = map.section("MapInfo"))
            section->data = qor::map::writeMapInfo(info);
        else
            map.sections.insert(map.sections.begin(), {"MapInfo", qor::map::writeMapInfo(info), 0});
        qor::map::saveMapFiles(game.path() / "maps", name,
                               qor::map::packMapImages(qor::map::encodeMap(map, app.process.things)), "test");
    }

    SDL_AppResult frame() {
        LocalHost::poll();
        pollHosting(app.game);
        const SDL_AppResult r = liveGameStep(app);
        std::this_thread::sleep_for(5ms);
        return r;
    }
    template <class Done>
    bool framesUntil(Done done, std::chrono::milliseconds limit = 8000ms) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (done())
                return true;
            if (frame() != SDL_APP_CONTINUE)
                return done();
        }
        return done();
    }
    void press(SDL_Scancode key) {
        for (const SDL_EventType type : {SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP}) {
            SDL_Event e{};
            e.type = type;
            e.key.scancode = key;
            e.key.key = SDL_GetKeyFromScancode(key, SDL_KMOD_NONE, false);
            e.key.down = type == SDL_EVENT_KEY_DOWN;
            appEvent(&app, &e);
        }
    }
    gui::Window& control(std::uint32_t id) {
        gui::Window* w = app.game.serverOptions && app.game.serverOptions->mainWindow
                             ? app.game.serverOptions->mainWindow->find(id)
                             : nullptr;
        if (!w)
            throw std::runtime_error("no control " + std::to_string(id));
        return *w;
    }
    void click(std::uint32_t id, int row = -2) {
        gui::Window& w = control(id);
        if (row != -2)
            w.selectedRow = row;
        gui::BusyScope busy(app.game.serverOptions->windows);
        w.notify(gui::kClick);
    }
    qor::server::ServerSettings hostSettings() {
        return app.game.localHost->withGame([](qor::server::GameHost& g) { return g.serverSettings(); });
    }

    test::FixtureFolder game;
    qor::testdata::TempFolder cache{"qor-keys"};
    test::LogLines log;
    App app;
};

TEST_F(ServerOptionsAppTest, TheKeyOpensTheWindowWhoseStartButtonStartsTheChangedGame) {
    // Nothing is hosted: the key does nothing.
    app.process.bindings->config.bindings.push_back({{0x2D}, {"ToggleServerMenu"}});
    app.process.bindings->rebuild();
    press(SDL_SCANCODE_X);
    ASSERT_NE(app.game.serverOptions, nullptr);
    EXPECT_FALSE(app.game.serverOptions->isOpen());

    LaunchOptions o = test::loopbackLaunch(app.process.options);
    o.hostSettings->map = "Lobby";
    o.hostSettings->modeFlags = SO::kChat; // a chat game offers the game type button
    ASSERT_EQ(startHosting(app, o), SDL_APP_CONTINUE);
    ASSERT_TRUE(app.game.localHost && app.game.session);
    ASSERT_TRUE(framesUntil([&] { return app.game.session->client.localPositionKnown; }));

    press(SDL_SCANCODE_X);
    ASSERT_NE(app.game.serverOptions, nullptr);
    ServerOptions& options = *app.game.serverOptions;
    ASSERT_TRUE(options.isOpen());
    EXPECT_EQ(options.flagsAtOpen, SO::kChat);
    EXPECT_EQ(options.settings.mapName, "Lobby");
    EXPECT_TRUE(app.game.localHost->withGame([](qor::server::GameHost& g) { return g.pendingWindow.has_value(); }));
    // The chat maps: the test's own and the fixture's So_Druid.
    EXPECT_EQ(options.mapNames, (std::vector<std::string>{"Lobby", "So_Druid"}));

    // The game type: Arena, which Duel offers.
    click(10119);
    frame();
    ASSERT_FALSE(control(10120).has(gui::status::kHidden));
    click(10120, 1);
    frame();
    EXPECT_EQ(options.settings.modeFlags, SO::kArena);
    // The fixture's own maps offer Arena too.
    EXPECT_EQ(options.mapNames, (std::vector<std::string>{"Arena2", "Duel", "Estate", "So_Druid"}));
    EXPECT_EQ(options.settings.mapName, "Arena2");
    EXPECT_EQ(control(10119).text, "Arena");
    click(10114, 0);
    // The defaults are the host's for Arena.
    const qor::server::ModeLimits defaults =
        app.game.localHost->withGame([](qor::server::GameHost& g) { return g.defaultLimits(SO::kArena); });
    click(10141);
    EXPECT_EQ(control(10134).entryText, qor::strings::toUtf16(std::to_string(defaults.lessons)));
    EXPECT_EQ(control(10135).entryText, qor::strings::toUtf16(std::to_string(defaults.minutes)));

    // The window's own state reaches the host every frame.
    control(10101).entryText = u"Changed";
    frame();
    EXPECT_EQ(app.game.localHost->withGame([](qor::server::GameHost& g) { return g.pendingWindow->gameName; }),
              "Changed");

    click(10145);
    frame();
    EXPECT_FALSE(options.isOpen());
    EXPECT_FALSE(app.game.localHost->withGame([](qor::server::GameHost& g) { return g.pendingWindow.has_value(); }));
    ASSERT_TRUE(framesUntil([&] {
        const qor::server::ServerSettings s = hostSettings();
        return s.mapName == "Arena2" && s.modeFlags == SO::kArena;
    }));
    EXPECT_EQ(hostSettings().gameName, "Changed");

    // The key opens it again, and Escape closes it.
    press(SDL_SCANCODE_X);
    ASSERT_TRUE(options.isOpen());
    EXPECT_EQ(control(10101).entryText, u"Changed");
    press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(options.isOpen());
    // Escape went to the window, not to the game: nobody leaves.
    EXPECT_FALSE(framesUntil([&] { return app.game.session->finished(); }, 300ms));
}

TEST_F(ServerOptionsAppTest, TheSwitchOpensTheWindowOnceInTheGameOnTheAskedPage) {
    app.process.options.serverOptions = true;
    app.process.options.serverOptionsPage = 4; // the bots page
    LaunchOptions o = test::loopbackLaunch(app.process.options);
    ASSERT_EQ(startHosting(app, o), SDL_APP_CONTINUE);
    ASSERT_TRUE(framesUntil([&] { return app.game.serverOptions && app.game.serverOptions->isOpen(); }));
    EXPECT_EQ(app.game.session->client.state, qor::client::ClientState::InGame);
    EXPECT_TRUE(app.game.serverOptions->botsPageShown);
    // Once: closed by the player, it stays closed.
    app.game.serverOptions->close();
    EXPECT_FALSE(framesUntil([&] { return app.game.serverOptions->isOpen(); }, 300ms));
}

// The window stays for the run, but what an open one showed goes with its
// host: nothing of it reaches the next host's game.
TEST_F(ServerOptionsAppTest, TheWindowGoesWithItsHost) {
    LaunchOptions o = test::loopbackLaunch(app.process.options);
    ASSERT_EQ(startHosting(app, o), SDL_APP_CONTINUE);
    // A game this program hosts offers its settings in the quit menu.
    EXPECT_TRUE(canHostOptions(app.game));
    toggleServerOptions(app.game);
    ASSERT_TRUE(app.game.serverOptions && app.game.serverOptions->isOpen());
    LocalHost::finish(app.game.localHost);
    app.game.localHost.reset();
    EXPECT_EQ(serverOptionsFor(app.game), nullptr);
    ASSERT_NE(app.game.serverOptions, nullptr);
    EXPECT_FALSE(app.game.serverOptions->isOpen());
}

// The switches and the access settings are kept for the next game: qor.cfg
// takes the host's rule flags as it settled on them, qorcore.cfg the update
// rate and the map vote only when they change; without a host nothing is
// written.
TEST_F(ServerOptionsAppTest, TheSwitchesAndTheAccessGoToTheSettingsFiles) {
    const ServerOptions::Callbacks cb = serverOptionsCallbacks(app.game);
    cb.setHostSwitches(cb.hostSwitches());
    EXPECT_FALSE(std::filesystem::exists(game.path() / "qor.cfg"));
    EXPECT_EQ(cb.accessSettings().playerLimit, 16);

    LaunchOptions o = test::loopbackLaunch(app.process.options);
    ASSERT_EQ(startHosting(app, o), SDL_APP_CONTINUE);
    auto switches = cb.hostSwitches();
    switches.itemRespawn = 1;
    switches.sendMotd = 0;
    switches.updateRate = app.process.settings.serverUpdateRate;
    switches.mapVotes = app.process.settings.serverMapVote ? 1 : 0;
    cb.setHostSwitches(switches);
    ASSERT_TRUE(std::filesystem::exists(game.path() / "qor.cfg"));
    const auto written = qor::config::loadConfig(game.path(), nullptr);
    ASSERT_TRUE(written);
    const std::uint32_t rules =
        app.game.localHost->withGame([](qor::server::GameHost& g) { return g.options.switches; });
    EXPECT_EQ(written->get("ItemRespawn"), (rules & 0x2) ? "1" : "0");
    EXPECT_EQ(written->get("SendMessageOfTheDay"), "0");
    EXPECT_FALSE(std::filesystem::exists(game.path() / "qorcore.cfg")); // rate and vote unchanged

    switches.updateRate = app.process.settings.serverUpdateRate == 30 ? 60 : 30;
    cb.setHostSwitches(switches);
    EXPECT_EQ(app.process.settings.serverUpdateRate, switches.updateRate);
    EXPECT_TRUE(std::filesystem::exists(game.path() / "qorcore.cfg"));

    auto access = cb.accessSettings();
    access.playerLimit = 99;
    access.sysopPassword = "secret words";
    cb.setAccessSettings(access);
    const auto again = qor::config::loadConfig(game.path(), nullptr);
    ASSERT_TRUE(again);
    const std::uint32_t limit =
        app.game.localHost->withGame([](qor::server::GameHost& g) { return g.options.maxPlayers; });
    EXPECT_EQ(again->get("MaxPlayers"), std::to_string(limit)); // the host's bound, not 99
    EXPECT_EQ(again->get("SysopPassword"), "secret words");
}

} // namespace
} // namespace qorsdl
