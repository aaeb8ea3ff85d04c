// The link behind a real local host: the host's fade crosses the bridge to
// the main thread, darkens over 26 ticks and hands its function back to the
// host thread; a save's front-end half and a load's run on the host thread
// while the main thread waits at the bridge's meeting point.

#include "qorsdl/src/cinematics/tests/cinematics_fixture.h"

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include "qorsdl/src/gui/window.h"

#include "qor/player/player_file.h"
#include "testdata/gui/fixture_windows.h"
#include "testdata/player_file_builder.h"

#include <atomic>
#include <thread>

namespace qorsdl::test {
namespace {

using namespace std::chrono_literals;
namespace player = qor::player;

class CinematicsOnLocalHost : public LocalHostTest {
protected:
    std::unique_ptr<LocalHost> host;
    std::unique_ptr<CinematicsFixture> cinematics;
    std::atomic<int> hostCalls{0};
    std::vector<std::string> loads;

    void press(std::uint32_t id) {
        Cinematics& c = **cinematics;
        gui::Window* w = c.loadMenuWindow() ? c.loadMenuWindow()->find(id) : nullptr;
        if (w == nullptr && c.dialogWindow())
            w = c.dialogWindow()->find(id);
        ASSERT_NE(w, nullptr) << id;
        w->notify(gui::kClick);
        cinematics->ticks(1);
    }
    void select(int row) {
        for (std::uint32_t id : {510u, 511u, 512u})
            (*cinematics)->loadMenuWindow()->find(id)->selectedRow = row;
    }
    std::string savedName() {
        std::string name;
        host->withGame([&](qor::server::GameHost& g) {
            name = g.world().saveName;
            g.world().saveName.clear();
            g.world().pendingEvent = {};
        });
        return name;
    }

    // With saveOver, the cinematics save and load through the host.
    void start(bool saveOver = false) {
        writeMap();
        HostSettings s = settings();
        s.solo = true;
        host = make(s);
        pumpFor(*host, 10ms);
        Cinematics::Callbacks cb;
        cb.postToHost = [this](std::function<void()> work) { host->runOnHost(std::move(work)); };
        cb.setPaused = [this](int pause, std::uint32_t reason) { host->setPaused(pause, reason); };
        cb.detachFromHost = [this] { host->setFrontEnd(nullptr); };
        if (saveOver) {
            cb.saveGame = [this](const std::string& name) { host->saveGame(name); };
            cb.loadGame = [this](const std::string& name) {
                loads.push_back(name);
                return host->loadGame(name);
            };
            qor::testdata::writeFixtureWindows(folder / "window");
        }
        cinematics = std::make_unique<CinematicsFixture>();
        cinematics->gameFolder = folder.path();
        cinematics->make(std::move(cb));
        (*cinematics)->setSaveFolder(folder.path());
        (*cinematics)->setSaveKeys(qor::testdata::testPlayerKeys());
        host->setFrontEnd(&(*cinematics)->link());
        host->setClientHooks([] { return ClientView{}; }, [this] { (*cinematics)->handleMessages(); });
    }
    void TearDown() override {
        cinematics.reset();
        if (host)
            LocalHost::finish(host);
        host.reset();
    }
    // Runs `work` with the host's client on the host thread; true once it ran.
    bool onHost(std::function<void(qor::server::HostClient&)> work) {
        const int before = hostCalls.load();
        host->post([this, work = std::move(work)](qor::server::GameHost& g) {
            if (qor::server::HostClient* client = g.hostClient())
                work(*client);
            ++hostCalls;
        });
        return pumpUntil(*host, [&] { return hostCalls.load() > before; });
    }
};

TEST_F(CinematicsOnLocalHost, TheHostsFadeReachesTheLinkAndItsFunctionRunsOnTheHostThreadAfter26Ticks) {
    start();
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    std::thread::id hostThread;
    ASSERT_TRUE(onHost([&](qor::server::HostClient& client) {
        hostThread = std::this_thread::get_id();
        client.fadeToBlack(25, true, [&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    }));
    // The call waits in the bridge for the main thread's pump.
    ASSERT_TRUE(pumpUntil(*host, [&] { return (*cinematics)->findEffect(Cinematics::kFadeToBlack).has_value(); }));
    for (int i = 0; i < 25; ++i)
        cinematics->ticks(1);
    pumpFor(*host, 20ms);
    EXPECT_FALSE(ran.load());
    cinematics->ticks(1);
    EXPECT_EQ((*cinematics)->screenEffectList().at(0).value, 254);
    ASSERT_TRUE(pumpUntil(*host, [&] { return ran.load(); }));
    EXPECT_EQ(ranOn, hostThread);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST_F(CinematicsOnLocalHost, ASavesFrontEndHalfAndALoadRunOnTheHostThread) {
    qor::testdata::installTestKeyTable();
    start();
    const std::filesystem::path file = qor::testdata::writeCharacter(folder / "Save" / "AUTOSAVE" / "Player.plr",
                                                                     qor::testdata::hostSections(u"Jack", 2, "arena"));
    qor::server::ClientSaveResult saved;
    ASSERT_TRUE(onHost([&](qor::server::HostClient& client) {
        saved = client.saveFrontEnd(file, {1, 4, 3, "arena"});
    }));
    EXPECT_TRUE(saved.handled);
    EXPECT_TRUE(saved.success);
    const player::PlayerFile written = player::loadPlayerFile(file);
    EXPECT_NE(written.find(player::guiSection), nullptr);
    EXPECT_NE(written.find(player::fileInfoSection), nullptr);
    EXPECT_NE(written.find(player::musicSection), nullptr);

    std::optional<std::uint8_t> creatureCommand;
    bool loaded = false;
    ASSERT_TRUE(onHost([&](qor::server::HostClient& client) {
        loaded = client.loadFrontEnd(file, creatureCommand);
        client.gameLoaded();
    }));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(creatureCommand, std::optional<std::uint8_t>(3));
    // A file that does not read fails the load.
    bool badLoad = true;
    ASSERT_TRUE(onHost([&](qor::server::HostClient& client) {
        std::optional<std::uint8_t> unused;
        badLoad = client.loadFrontEnd(folder / "none.plr", unused);
        client.gameLoaded();
    }));
    EXPECT_FALSE(badLoad);
}

TEST_F(CinematicsOnLocalHost, TheHostsQuestionsReadTheScreenOnTheHostThreadWhileTheMainThreadWaits) {
    start();
    (*cinematics)->link().wideScreen(true);
    std::pair<bool, bool> state;
    bool busy = false, shown = false;
    int room = 0;
    ASSERT_TRUE(onHost([&](qor::server::HostClient& client) {
        // The save's first step meets the main thread; the questions after
        // it reach the cinematics themselves, here on the host thread.
        client.beforeSave();
        state = client.wideScreenState();
        busy = client.conversationBusy();
        shown = client.dialogShown();
        room = client.itemAllowance(3, 1);
        client.gameLoaded();
    }));
    EXPECT_EQ(state, (std::pair<bool, bool>{true, true}));
    EXPECT_TRUE(busy);
    EXPECT_TRUE(shown);
    EXPECT_EQ(room, qor::server::HostClient::kNoItemLimit);
    // The question slots started nothing: the bars are the only effect.
    int used = 0;
    for (const auto& e : (*cinematics)->effects())
        used += (e.flags & Cinematics::kInUse) != 0;
    EXPECT_EQ(used, 1);
}

TEST_F(CinematicsOnLocalHost, TheLoadMenuSavesAndLoadsThroughTheHost) {
    start(true);
    Cinematics& c = **cinematics;
    // With no save the menu still closes, and the game goes on.
    host->setPaused(-1, 0); // the start's timed pause out of the way
    ASSERT_FALSE(hostPaused(*host));
    c.openLoadMenu();
    EXPECT_TRUE(hostPaused(*host));
    press(503);
    EXPECT_FALSE(c.loadMenuOpen());
    EXPECT_FALSE(hostPaused(*host));

    // The empty entry 3 is saved into at once.
    c.openLoadMenu();
    select(3);
    press(501);
    EXPECT_FALSE(c.dialogOpen());
    EXPECT_EQ(savedName(), "SAVE0003");

    // A used entry asks first; loading it back goes to the host.
    qor::testdata::writeSaveFolder(folder.path(), "SAVE0003",
                                   qor::testdata::sampleFileInfo(u"Jack", 0, 1, {2024, 5, 1, 3, 10, 0, 0, 0}),
                                   {"arena"});
    c.openLoadMenu();
    select(3);
    press(501);
    ASSERT_TRUE(c.dialogOpen());
    EXPECT_EQ(savedName(), "");
    press(gui::kDialogYesId);
    EXPECT_EQ(savedName(), "SAVE0003");
    EXPECT_FALSE(c.loadMenuOpen());
    c.openLoadMenu();
    EXPECT_EQ(c.selectedSave(), 3);
    press(502);
    EXPECT_EQ(loads, std::vector<std::string>{"SAVE0003"});
    // Loaded or refused, the menu never stays paused behind a closed screen.
    if (!c.loadMenuOpen()) {
        EXPECT_FALSE(hostPaused(*host));
    }
}

} // namespace
} // namespace qorsdl::test
