// Chapter screens for the party and the party's rules for pauses.

#include "modes/coop/tests/coop_director_test_access.h"
#include "modes/coop/tests/coop_fixture.h"

#include <gtest/gtest.h>

namespace qor::coop::test {
namespace {

TEST(CoopPauses, APartyKeepsRunningThroughOnePlayersPauses) {
    CoopDirector d({});
    // Alone: every pause as in solo play.
    for (std::uint32_t reason : {1u, 2u, 3u, 4u, 5u, 7u}) {
        EXPECT_TRUE(d.mayPause(reason)) << reason;
        EXPECT_TRUE(d.mayResume(reason)) << reason;
    }
    qor::coop::CoopDirectorTestAccess::partyMembers(d).resize(2);
    struct Case {
        std::uint32_t reason;
        bool pauses;
    };
    for (const Case c : {Case{1, true}, Case{2, false}, Case{3, false}, Case{4, true}, Case{5, false}, Case{7, true},
                         Case{31, true}, Case{32, true}, Case{0xFFFFFFFFu, true}}) {
        EXPECT_EQ(d.mayPause(c.reason), c.pauses) << c.reason;
        // The resume of a refused pause is swallowed, once.
        EXPECT_EQ(d.mayResume(c.reason), c.pauses) << c.reason;
        EXPECT_TRUE(d.mayResume(c.reason)) << c.reason;
    }
}

TEST_F(CoopTest, AChapterScreenIsShownToAllAndItsResumeWaitsForTheCoopGuest) {
    CoopDirector::Options o;
    o.playerClass = 2; // Conjurer
    startCoop(o);
    TestClient& h = joinHost(2);
    TestClient& coop = joinCoop(u"Guest", 2);
    TestClient& stock = join(u"Stocky", 2);
    arrive(coop);
    arrive(stock);
    coopTurns(2);
    const std::size_t stockChapters = stock.count(0xD6);
    director->chapterScreen(1, true);
    EXPECT_TRUE(logged("chapter 1 screen for the party (waiting for 1)"));
    EXPECT_EQ(qor::coop::CoopDirectorTestAccess::sceneWait(*director).size(), 1u);
    // The world's resume for the chapter screen is held while the guest watches.
    EXPECT_FALSE(director->mayResume(4));
    EXPECT_FALSE(director->mayResume(1));
    coopTurns(2);
    const auto ends = coopOf(coop, kChapterEnd);
    ASSERT_EQ(ends.size(), 1u);
    const auto end = decodeChapterEnd(payloadOf(decodeHeader(ends[0])));
    EXPECT_EQ(end.value.chapter, 1);
    EXPECT_TRUE(end.value.flag);
    auto stocks = stock.messagesWithCode(0xD6);
    ASSERT_EQ(stocks.size(), stockChapters + 1);
    EXPECT_EQ(stocks.back(), (Bytes{0xD6, 1, 1}));
    auto waits = coopOf(h, kWaitCount);
    ASSERT_FALSE(waits.empty());
    auto wait = decodeWaitCount(payloadOf(decodeHeader(waits.back())));
    EXPECT_EQ(wait.value.waiting, 1);
    EXPECT_EQ(wait.value.waitedFor, 1);
    // The guest's screen is done: the wait ends and says so.
    coop.send(encodeChapterDone());
    coopTurns(3);
    EXPECT_TRUE(qor::coop::CoopDirectorTestAccess::sceneWait(*director).empty());
    waits = coopOf(h, kWaitCount);
    wait = decodeWaitCount(payloadOf(decodeHeader(waits.back())));
    EXPECT_EQ(wait.value.waiting, 0);
    EXPECT_EQ(wait.value.waitedFor, 1);
    EXPECT_TRUE(director->mayResume(4));

    // A loss screen: the stock guest gets the 69-byte briefing.
    director->chapterScreen(2, false);
    coopTurns(2);
    std::vector<Bytes> briefings;
    for (Bytes& m : stock.messagesWithCode(0xF0))
        if (m.size() > 1 && m[1] == 0x0D)
            briefings.push_back(std::move(m));
    ASSERT_EQ(briefings.size(), 1u);
    ASSERT_EQ(briefings[0].size(), 69u);
    EXPECT_EQ(briefings[0][2], 3);
    EXPECT_EQ(briefings[0][4], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(briefings[0].data() + 5)), "ConjurerChapterLoss3");
    const auto losses = coopOf(coop, kChapterEnd);
    ASSERT_EQ(losses.size(), 2u);
    const auto loss = decodeChapterEnd(payloadOf(decodeHeader(losses[1])));
    EXPECT_EQ(loss.value.chapter, 2);
    EXPECT_FALSE(loss.value.flag);
}

TEST_F(CoopTest, APartyEndsOnePlayersLevelUpScreenThirtyFramesIn) {
    startCoop();
    joinHost(1);
    TestClient& a = join(u"Ann", 1);
    arrive(a);
    coopTurns(1);
    qor::server::World& w = host->world();
    // The party refused the screen's pause; whatever else held the world is
    // not this test's business.
    w.flags &= ~0x40000u;
    for (const std::uint64_t since : {29u, 30u}) {
        w.levelUpShowing = 1;
        w.levelUpTimed = 1;
        w.levelUpStart = w.stepCount - since;
        director->tick(*host, now);
        EXPECT_EQ(w.levelUpShowing, since < 30 ? 1 : 0) << since;
    }
    // Without the automatic end it is left to the world.
    w.levelUpShowing = 1;
    w.levelUpTimed = 0;
    w.levelUpStart = w.stepCount - 100;
    director->tick(*host, now);
    EXPECT_EQ(w.levelUpShowing, 1);
    w.levelUpShowing = 0;
}

} // namespace
} // namespace qor::coop::test
