// Talks told to the party: the co-op clients' Talk messages and the stock
// clients' one line per talk, and the end of a talk.

#include "modes/coop/tests/coop_fixture.h"

#include <gtest/gtest.h>

namespace qor::coop::test {
namespace {

std::vector<Talk> talksOf(const TestClient& c) {
    std::vector<Talk> out;
    for (const Bytes& m : c.messagesWithCode(kCoopCode))
        if (m.size() > 1 && m[1] == kTalk)
            if (const auto d = decodeTalk(payloadOf(decodeHeader(m))); d.valid)
                out.push_back(d.value);
    return out;
}

TEST_F(CoopTest, AMembersTalkIsToldToStockMembersOncePerTalkAndEnds) {
    startCoop();
    joinHost(1);
    TestClient& talker = join(u"Ann\u00e9", 1);
    TestClient& coop = joinCoop(u"Guest", 1);
    TestClient& stock = join(u"Stocky", 1);
    for (TestClient* c : {&talker, &coop, &stock})
        arrive(*c);
    coopTurns(2);
    qor::server::World& w = host->world();
    qor::server::ServerObject* t = unitOf(talker);
    qor::server::ServerObject* globe = w.spawnObject(things, "SentryGlobe", w.frame, t->x + 20, t->y);
    qor::server::ServerObject* pentagram = w.spawnObject(things, "TeleportPentagram", w.frame, t->x - 20, t->y);
    ASSERT_TRUE(globe && pentagram);
    t->playerData->talkingTo = globe->id;
    director->relayTalk(*t, "Con01a:Greeting");
    director->relayTalk(*t, "Con01a:Again"); // the same talk: stock told once
    t->playerData->talkingTo = pentagram->id;
    director->relayTalk(*t, "Con01a:Other");
    coopTurns(2);
    EXPECT_EQ(stockTexts(stock, "Ann? is talking to Sentry Globe."), 1u);
    EXPECT_EQ(stockTexts(stock, "Ann? is talking to Teleport Pentagram."), 1u);
    EXPECT_EQ(stockTexts(talker, "is talking to"), 0u);
    auto talks = talksOf(coop);
    ASSERT_EQ(talks.size(), 3u);
    EXPECT_TRUE(talks[0].active);
    EXPECT_EQ(talks[0].talker, t->networkNumber());
    EXPECT_EQ(talks[0].listener, globe->networkNumber());
    EXPECT_EQ(talks[0].text, "Con01a:Greeting");
    EXPECT_TRUE(talksOf(talker).empty());
    // The talk ends when the talker stops talking: once.
    t->playerData->talkingTo = 0;
    coopTurns(3);
    talks = talksOf(coop);
    ASSERT_EQ(talks.size(), 4u);
    EXPECT_FALSE(talks[3].active);
    EXPECT_EQ(talks[3].talker, t->networkNumber());
    EXPECT_EQ(talks[3].listener, 0);
    EXPECT_TRUE(talks[3].text.empty());
}

} // namespace
} // namespace qor::coop::test
