// The solo game as the front end reaches it through the local host: the
// pause, the save request, a load that finds nothing, the kept byte and the
// world's wait for the front end's map.

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include "server/world/world.h"

namespace qorsdl::test {
namespace {

using namespace std::chrono_literals;
namespace world_flag = qor::server::world_flag;

TEST_F(LocalHostTest, TheSoloGamesPauseOnlyPausesASoloGame) {
    writeMap();
    for (const bool solo : {true, false}) {
        SCOPED_TRACE(solo ? "solo" : "network game");
        HostSettings s = settings();
        s.solo = solo;
        auto host = make(s);
        pumpFor(*host, 10ms);
        // A solo map starts under a short timed pause; a negative count lifts it.
        host->setPaused(-1, 0);
        EXPECT_FALSE(hostPaused(*host));
        host->setPaused(1, 0);
        EXPECT_EQ(hostPaused(*host), solo);
        EXPECT_EQ((host->flagWord() & world_flag::Paused) != 0, solo);
        host->setPaused(0, 0);
        EXPECT_FALSE(hostPaused(*host));
        // A timed pause holds against a plain resume, not against a negative count.
        host->withGame([](qor::server::GameHost& g) { g.world().pauseFor(300); });
        host->setPaused(0, 0);
        EXPECT_EQ(hostPaused(*host), solo);
        host->setPaused(-1, 0);
        EXPECT_FALSE(hostPaused(*host));
    }
}

TEST_F(LocalHostTest, SavesLoadsAndTheKeptByteReachTheWorld) {
    writeMap();
    HostSettings s = settings();
    s.solo = true;
    auto host = make(s);
    pumpFor(*host, 10ms);
    // No local player yet: nothing may be saved.
    EXPECT_FALSE(host->canSave());
    host->withGame([](qor::server::GameHost& g) { g.world().pendingEvent = {}; });
    host->saveGame("AUTOSAVE");
    host->setKeptByte(0x5A);
    host->withGame([](qor::server::GameHost& g) {
        EXPECT_EQ(g.world().saveName, "AUTOSAVE");
        EXPECT_EQ(g.world().pendingEventKind(), 1);
        EXPECT_EQ(g.world().keptByte, 0x5A);
        g.world().pendingEvent = {};
    });
    // A save that is not there loads nothing, and the world is not left loading.
    EXPECT_FALSE(host->loadGame("NOSUCH"));
    EXPECT_EQ(host->flagWord() & world_flag::InHostWork, 0u);
    host->withGame([](qor::server::GameHost& g) {
        EXPECT_EQ(g.world().loadedSaveNotice, 0);
        EXPECT_TRUE(g.world().loadedSavePath.empty());
    });
}

// The front end's client reads the host's map file and says when it has
// loaded it; until then the solo world stands still. The client's ready is
// held back here, so only the hook can end the wait.
TEST_F(LocalHostTest, TheSoloWorldWaitsForTheFrontEndsMap) {
    writeMap();
    const std::string goesOn = "hosting: the front end has loaded arena.map; the solo game goes on";
    for (const bool hook : {true, false}) {
        SCOPED_TRACE(hook ? "the front end's hook" : "no hook");
        HostSettings s = settings();
        s.solo = true;
        auto host = make(s);
        auto p = player(*host, "Host");
        p->local = host.get();
        host->setLocalClient(0x7F000001, p->gameSocket.localPort(), true);
        p->client.localMapSource = [&host] { return host->hostMapPath(); };
        if (hook)
            p->client.onMapLoaded = [&host] { host->clientMapLoaded(); };
        p->client.sendJoin(hostTick());
        ASSERT_TRUE(playUntil(*host, {p.get()}, [&] { return p->inGame(); }));
        EXPECT_EQ(p->client.mapPath, host->hostMapPath());
        auto state = [&host] {
            return host->withGame([](qor::server::GameHost& g) {
                return std::pair{g.stepsDone, g.clients.size() == 1 && g.clients.begin()->second.inGame};
            });
        };
        // The player's client is no longer pumped: its ready stays with it.
        if (hook) {
            EXPECT_TRUE(pumpUntil(*host, [&] { return state().first > 0; }));
        } else {
            pumpFor(*host, 300ms);
            EXPECT_EQ(state().first, 0u) << "no step before the front end has the map";
        }
        EXPECT_FALSE(state().second) << "the host has not heard the client's ready";
        // The run with the hook comes first; the other adds no line.
        EXPECT_EQ(logCount(goesOn), 1u);
        // The ready ends the wait all the same.
        ASSERT_TRUE(playUntil(*host, {p.get()}, [&] { return state().second; }));
        EXPECT_TRUE(pumpUntil(*host, [&] { return state().first > 0; }));
        EXPECT_FALSE(host->takeError());
    }
}

} // namespace
} // namespace qorsdl::test
