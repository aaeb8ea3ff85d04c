// The solo game as the front end reaches it through the local host: the
// pause, the save request, a load that finds nothing, the kept byte and the
// loaded-save notice with its lock-free mirror.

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
        EXPECT_FALSE(host->isPaused());
        host->setPaused(1, 0);
        EXPECT_EQ(host->isPaused(), solo);
        EXPECT_EQ((host->flagWord() & world_flag::Paused) != 0, solo);
        host->setPaused(0, 0);
        EXPECT_FALSE(host->isPaused());
        // A timed pause holds against a plain resume, not against a negative count.
        host->withGame([](qor::server::GameHost& g) { g.world().pauseFor(300); });
        host->setPaused(0, 0);
        EXPECT_EQ(host->isPaused(), solo);
        host->setPaused(-1, 0);
        EXPECT_FALSE(host->isPaused());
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
    EXPECT_FALSE(host->loadedSave());

    // The notice is mirrored for the main thread once the world has it, and
    // goes when the front end takes it down.
    host->withGame([](qor::server::GameHost& g) {
        g.world().loadedSaveNotice = 1;
        g.world().loadedSavePath = "Save/SLOT1";
    });
    EXPECT_EQ(host->loadedSave(), std::filesystem::path("Save/SLOT1"));
    host->clearLoadedSave();
    EXPECT_FALSE(host->loadedSave());
}

} // namespace
} // namespace qorsdl::test
