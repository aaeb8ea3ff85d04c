// A solo world stands still while the local player's front end loads the
// map: from his arrival and from each change of map until the front end has
// it, his client reports ready or leaves, or the wait's time is up. The time
// it stood still is no time of the game's; network games and companions'
// arrivals have no such wait.

#include "server/host/tests/host_fixture.h"

#include <algorithm>
#include <functional>

namespace qor::server::test {
namespace {

constexpr std::uint16_t kLocalPort = 40000; // the fixture's first client

class FrontMapWaitTest : public HostTest {
protected:
    std::vector<std::string> lines;

    // A solo game (or not) whose front end's client is the first to join.
    TestClient& startWithFrontEnd(bool solo, std::int32_t companions = 0) {
        GameHost::Options o = baseOptions();
        o.solo = solo;
        o.coopPlayers = companions;
        o.logSink = [this](const std::string& line) { lines.push_back(line); };
        start(o);
        host->setLocalClient(0x7F000001, kLocalPort, true);
        return join(u"Host");
    }
    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

TEST_F(FrontMapWaitTest, TheWorldGoesOnWhenTheWaitEnds) {
    struct Case {
        const char* name;
        std::function<void(TestClient&)> end;
        bool timeUp;
    };
    const Case cases[] = {
        {"the front end has the map", [this](TestClient&) { EXPECT_TRUE(host->frontMapLoaded()); }, false},
        {"its client reports ready", [this](TestClient& c) { arrive(c); }, false},
        {"its client leaves",
         [this](TestClient& c) {
             c.connection.close();
             turns(3);
             EXPECT_TRUE(host->clients.empty());
         },
         false},
        {"the time is up", [this](TestClient&) { turn(GameHost::kFrontMapWaitMs); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        clients.clear();
        TestClient& own = startWithFrontEnd(true);
        ASSERT_NE(hosted(own), nullptr);
        EXPECT_TRUE(host->awaitingFrontMap);
        turns(30, 100);
        EXPECT_EQ(host->stepsDone, 0u) << "no step while the front end loads the map";
        c.end(own);
        EXPECT_FALSE(host->awaitingFrontMap);
        turns(10);
        EXPECT_GT(host->stepsDone, 0u);
        EXPECT_EQ(logged("solo: the front end hasn't loaded arena.map after 15 s; the game goes on"), c.timeUp);
    }
}

TEST_F(FrontMapWaitTest, EachChangeOfMapWaitsAgainAndTheWaitIsNoGameTime) {
    TestClient& own = startWithFrontEnd(true);
    EXPECT_TRUE(host->frontMapLoaded());
    arrive(own);
    EXPECT_FALSE(host->frontMapLoaded()) << "nothing left to wait for";
    turns(10);
    host->requestMapChange(std::string("arena"));
    for (int i = 0; i < 10 && !host->awaitingFrontMap; ++i)
        turn();
    ASSERT_TRUE(host->awaitingFrontMap);
    const std::uint64_t before = host->stepsDone;
    turns(5, 1000);
    EXPECT_EQ(host->stepsDone, before);
    EXPECT_TRUE(host->frontMapLoaded());
    turn(34);
    // One frame's steps, not the five seconds' backlog.
    EXPECT_LE(host->stepsDone - before, 2u);
    EXPECT_FALSE(host->awaitingFrontMap);
}

TEST_F(FrontMapWaitTest, NetworkGamesAndCompanionsDoNotWait) {
    startWithFrontEnd(false);
    EXPECT_FALSE(host->awaitingFrontMap);
    turns(10);
    EXPECT_GT(host->stepsDone, 0u);
    EXPECT_FALSE(host->frontMapLoaded());

    clients.clear();
    TestClient& own = startWithFrontEnd(true, 1);
    EXPECT_TRUE(host->frontMapLoaded());
    arrive(own);
    TestClient& companion = join(u"Companion");
    ASSERT_NE(hosted(companion), nullptr);
    EXPECT_FALSE(host->awaitingFrontMap) << "a companion's client is not the front end";
}

} // namespace
} // namespace qor::server::test
