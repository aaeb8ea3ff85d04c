// Falls and returns: a fallen member back beside the party 10 seconds on,
// and the whole party fallen.

#include "modes/coop/tests/coop_fixture.h"

#include "server/world/fight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qor::coop::test {
namespace {

using qor::server::ServerObject;
namespace object_flag = qor::server::object_flag;

class FallsTest : public CoopTest {
protected:
    TestClient* h = nullptr;
    TestClient* a = nullptr;
    TestClient* b = nullptr;

    void party(bool third = false) {
        startCoop();
        h = &joinHost(1);
        a = &joinCoop(u"Ann", 1);
        arrive(*a);
        if (third) {
            b = &join(u"Bob", 1);
            arrive(*b);
        }
        coopTurns(2);
    }
    bool fall(TestClient& who, bool fromUpdate = false) {
        unitOf(who)->flags |= object_flag::DEAD;
        qor::server::Fight ctx = host->simulation().fight(host->world().frame);
        return director->playerDied(ctx, *unitOf(who), fromUpdate);
    }
    static std::size_t told(const std::vector<std::string>& notices, const std::string& text) {
        return static_cast<std::size_t>(std::count(notices.begin(), notices.end(), "4:" + text));
    }
};

TEST_F(FallsTest, AFallenMemberIsBackBesideThePartyAfter300Frames) {
    party(true);
    ServerObject* hostUnit = host->world().localPlayer();
    const float px = hostUnit->x, py = hostUnit->y;
    EXPECT_FALSE(fall(*a));
    EXPECT_TRUE(logged("Ann fell"));
    const std::uint8_t ann = peerOf(*a);
    ASSERT_EQ(director->fallen().count(ann), 1u);
    const std::uint64_t due = director->fallen().at(ann);
    EXPECT_EQ(due, host->world().stepCount + 300);
    coopTurns(1);
    EXPECT_EQ(told(noticesOf(*a), "You fell: you'll be back by the party in 10 seconds."), 1u);
    EXPECT_EQ(told(noticesOf(*h), "Ann fell, and will be back in 10 seconds."), 1u);
    EXPECT_EQ(stockTexts(*b, "Ann fell, and will be back in 10 seconds."), 1u);
    // Not yet at 299 frames.
    host->world().stepCount = due - 2;
    coopTurns(1);
    EXPECT_TRUE(unitOf(*a)->flags & object_flag::DEAD);
    host->world().stepCount = due;
    coopTurns(1);
    ServerObject* back = unitOf(*a);
    EXPECT_FALSE(back->flags & object_flag::DEAD);
    EXPECT_LE(std::hypot(back->x - px, back->y - py), 50.5f);
    EXPECT_TRUE(director->fallen().empty());
    coopTurns(1);
    EXPECT_EQ(told(noticesOf(*a), "Back with the party."), 1u);
    EXPECT_TRUE(logged("Ann is back with the party"));
}

TEST_F(FallsTest, TheLastToFallEndsItAndThePlayerDeathEventRunsOnce) {
    party();
    EXPECT_FALSE(fall(*a));
    EXPECT_FALSE(fall(*h));
    EXPECT_TRUE(director->partyFallen());
    EXPECT_TRUE(director->fallen().empty());
    EXPECT_TRUE(logged("the party has fallen"));
    EXPECT_FALSE(fall(*a, true)); // not the last to fall
    EXPECT_TRUE(fall(*h, true));
    EXPECT_FALSE(fall(*h, true));
    coopTurns(1);
    const std::string wipe = "The party has fallen. Waiting for the host to load a saved game.";
    EXPECT_EQ(told(noticesOf(*a), wipe), 1u);
    EXPECT_EQ(told(noticesOf(*h), wipe), 0u);
    // Nobody comes back while the party lies fallen.
    host->world().stepCount += 600;
    coopTurns(1);
    EXPECT_TRUE(unitOf(*a)->flags & object_flag::DEAD);
}

TEST_F(FallsTest, ALonePlayerDiesAsInTheStockGameAndANamelessOneIsAPlayer) {
    startCoop();
    TestClient& only = joinHost(1);
    coopTurns(1);
    EXPECT_TRUE(fall(only));
    EXPECT_TRUE(fall(only, true));
    unitOf(only)->flags &= ~object_flag::DEAD;
    TestClient& c = joinCoop(u"Cy", 1);
    arrive(c);
    coopTurns(1);
    unitOf(c)->playerData->playerName.clear();
    EXPECT_FALSE(fall(c));
    coopTurns(1);
    EXPECT_EQ(told(noticesOf(only), "A player fell, and will be back in 10 seconds."), 1u);
}

} // namespace
} // namespace qor::coop::test
