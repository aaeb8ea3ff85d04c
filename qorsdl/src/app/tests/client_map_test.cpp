// What the front end says and answers about the game its client is in: the
// leave's countdown while the host is silent, the solo game, the local
// player's status and flag.
#include "qorsdl/src/app/client_map.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/live_join.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(ClientMap, LeavingTextCountsDownTwentySeconds) {
    const std::string head =
        "Leaving the game: the server isn't answering.\n\nWaiting up to 20 seconds for it to "
        "confirm...\n\n";
    struct Case {
        std::uint32_t elapsed;
        bool force;
        const char* tail; // null: no text
    };
    const Case cases[] = {
        {0, false, nullptr},
        {999, false, nullptr},
        {0, true, "20 seconds left"},
        {1000, false, "19 seconds left"},
        {19500, false, "1 second left"},
        {19000, false, "1 second left"},
        {18999, false, "2 seconds left"},
        {20000, false, "0 seconds left"},
        {25000, true, "0 seconds left"},
    };
    for (const Case& c : cases) {
        const auto text = leavingText(c.elapsed, c.force);
        if (!c.tail) {
            EXPECT_FALSE(text) << c.elapsed;
            continue;
        }
        ASSERT_TRUE(text) << c.elapsed;
        EXPECT_EQ(*text, head + c.tail) << c.elapsed;
    }
}

TEST(ClientMap, TheLocalPlayersGameAsTheClientKnowsIt) {
    qor::testdata::TempFolder folder;
    App app;
    app.process.gameDir = folder.path();
    EXPECT_FALSE(app.game.isSoloGame());
    EXPECT_EQ(app.game.localPlayerStatus(), -1);
    EXPECT_FALSE(app.game.localPlayerFlag());
    EXPECT_FALSE(disconnectText(app.game));
    ASSERT_TRUE(setUpLiveSession(app, "127.0.0.1:9"));
    auto& client = app.game.session->client;
    client.localPlayerId = 12;
    EXPECT_EQ(app.game.localPlayerStatus(), -1); // no entry yet
    client.world.players[12].status = 0x1234;
    EXPECT_EQ(app.game.localPlayerStatus(), 0x34);
    client.world.playerStatus = 0x8000;
    EXPECT_TRUE(app.game.localPlayerFlag());
    client.world.playerStatus = 0x7FFF;
    EXPECT_FALSE(app.game.localPlayerFlag());
    EXPECT_FALSE(app.game.isSoloGame());
    client.world.gameFlags = 0x900;
    EXPECT_TRUE(app.game.isSoloGame());
    // A client that is not leaving shows no countdown.
    EXPECT_FALSE(disconnectText(app.game));
    app.game.session.reset();
}

} // namespace
} // namespace qorsdl
