// Player votes: casting and withdrawing voices, settling kick, quest kick
// and restart votes, and the dismissal of a player.

#include "server/host/tests/host_fixture.h"

namespace qor::server::test {
namespace {

class VoteTest : public HostTest {
protected:
    static Bytes vote(std::uint8_t sub, std::u16string name = {}) {
        Bytes m{0xEE, sub};
        if (sub <= 3) {
            m.resize(52, 0);
            for (std::size_t i = 0; i < name.size() && i < 25; ++i) {
                m[2 + 2 * i] = static_cast<std::uint8_t>(name[i]);
                m[3 + 2 * i] = static_cast<std::uint8_t>(name[i] >> 8);
            }
        }
        return m;
    }
    GameHost::Options votingOptions(std::uint32_t needed) {
        GameHost::Options o = baseOptions();
        o.kickVoteNeeded = needed;
        o.questKickVotes = 1;
        o.questRestartVotes = 1;
        return o;
    }
    ServerObject& unit(TestClient& c) { return *host->world().objectById(hosted(c)->objectId); }
    std::uint8_t peerOf(const TestClient& c) { return c.connection.channel.peerId; }
    void enterQuest(std::initializer_list<TestClient*> players) {
        host->world().flags |= world_flag::Quest;
        for (TestClient* c : players)
            unit(*c).playerData->questState = 1;
    }
};

TEST_F(VoteTest, TwoVoicesOfThreePlayersSettleAKickVoteAndBanTheNameForFifteenMinutes) {
    start(votingOptions(5));
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    TestClient& m = join(u"Mallory");
    for (TestClient* c : {&a, &b, &m})
        arrive(*c);
    a.send(vote(0, u"Mallory"));
    turns(2);
    ASSERT_EQ(host->votes.size(), 1u);
    EXPECT_EQ(host->votes[0].needed, 5);
    EXPECT_NE(hosted(m), nullptr); // one voice of three settles nothing
    b.send(vote(0, u"Mallory"));
    turns(3);
    EXPECT_EQ(m.count(0xC5), 1u); // the kick notification
    EXPECT_EQ(hosted(m), nullptr);
    EXPECT_TRUE(host->votes.empty());
    ASSERT_EQ(host->banList.size(), 1u);
    EXPECT_EQ(host->banList[0].name, u"Mallory");
    const std::uint32_t left = static_cast<std::uint32_t>(host->banList[0].expiry) - host->lastFrameMs;
    EXPECT_GT(left, 899000u);
    EXPECT_LE(left, 900000u);

    TestClient& again = join(u"Mallory");
    EXPECT_EQ(again.connection.state, qor::net::ClientConnection::State::JoinRefused);
    EXPECT_EQ(again.connection.failCode, 5);

    now += 900001;
    TestClient& later = join(u"Mallory");
    EXPECT_EQ(later.connection.state, qor::net::ClientConnection::State::Connected);
}

TEST_F(VoteTest, WithTwoPlayersOneVoiceNeverSettles) {
    start(votingOptions(5));
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    arrive(a);
    arrive(b);
    a.send(vote(0, u"Bob"));
    turns(5);
    EXPECT_NE(hosted(b), nullptr);
    EXPECT_EQ(host->votes.size(), 1u);
}

TEST_F(VoteTest, VoicesThatDoNotQualifyOpenNothing) {
    struct Case {
        const char* what;
        std::uint32_t needed;
        Bytes message;
    };
    const Case cases[] = {
        {"kick votes off (33)", 33, vote(0, u"Bob")},     {"kick votes off (0)", 0, vote(1, u"Bob")},
        {"a name differing in case", 5, vote(0, u"bob")}, {"a vote on oneself", 5, vote(0, u"Alice")},
        {"a short message", 5, Bytes{0xEE, 0x00, 0x42}},  {"an unknown sub-code", 5, Bytes{0xEE, 0x09}},
        {"a restart vote outside a quest", 5, vote(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clients.clear();
        start(votingOptions(c.needed));
        TestClient& a = join(u"Alice");
        join(u"Bob");
        host->handleVote(peerOf(a), c.message.data(), c.message.size());
        EXPECT_TRUE(host->votes.empty());
    }
}

TEST_F(VoteTest, TeamPlayCountsOnlyTheTargetsTeam) {
    start(votingOptions(5));
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    TestClient& c = join(u"Carol");
    host->world().teamRules |= 0x4;
    unit(a).team = 1;
    unit(b).team = 2;
    unit(c).team = 2;
    host->handleVote(peerOf(a), vote(0, u"Bob").data(), 52);
    EXPECT_TRUE(host->votes.empty()); // another team
    unit(a).team = 0;
    host->handleVote(peerOf(a), vote(0, u"Bob").data(), 52);
    EXPECT_TRUE(host->votes.empty()); // no team
    host->handleVote(peerOf(c), vote(0, u"Bob").data(), 52);
    ASSERT_EQ(host->votes.size(), 1u);
    EXPECT_EQ(host->votes[0].sameTeam, 1);
    // Voters are Bob and Carol: Carol's voice is one short of all but the target, yet a single voice never settles.
    host->resolveVotes();
    EXPECT_NE(hosted(b), nullptr);
}

TEST_F(VoteTest, WithdrawingTheLastVoiceRemovesTheVote) {
    start(votingOptions(5));
    TestClient& a = join(u"Alice");
    join(u"Bob");
    host->handleVote(peerOf(a), vote(0, u"Bob").data(), 52);
    host->handleVote(peerOf(a), vote(1, u"Bob").data(), 52);
    ASSERT_EQ(host->votes.size(), 2u);
    // Sub-code 3 withdraws from the kind 0 vote; the kind 1 vote keeps the voice.
    host->handleVote(peerOf(a), vote(3, u"Bob").data(), 52);
    ASSERT_EQ(host->votes.size(), 1u);
    EXPECT_EQ(host->votes[0].kind, 1u);
    EXPECT_EQ(host->votes[0].count, 1);
    // A second voice of the same voter changes nothing.
    host->handleVote(peerOf(a), vote(1, u"Bob").data(), 52);
    EXPECT_EQ(host->votes[0].count, 1);
}

TEST_F(VoteTest, QuestVotesNeedSixWhateverTheKickSetting) {
    start(votingOptions(2));
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    enterQuest({&a, &b});
    host->handleVote(peerOf(a), vote(0, u"Bob").data(), 52);
    host->handleVote(peerOf(a), vote(4).data(), 2);
    ASSERT_EQ(host->votes.size(), 2u);
    EXPECT_EQ(host->votes[0].kind, 2u);
    EXPECT_EQ(host->votes[1].kind, 3u);
    for (const auto& v : host->votes)
        EXPECT_EQ(v.needed, 6);
    // One voice of two quest players does not settle a quest kick vote.
    host->votes.erase(host->votes.begin());
    host->resolveVotes();
    EXPECT_NE(hosted(b), nullptr);
    EXPECT_EQ(host->votes.size(), 1u);
}

TEST_F(VoteTest, ARestartVoteRespawnsTheQuestPlayers) {
    start(votingOptions(5));
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    TestClient& c = join(u"Carol");
    enterQuest({&a, &b});
    host->world().questStage = 3;
    for (TestClient* p : {&a, &b, &c})
        unit(*p).poison = 7;
    host->handleVote(peerOf(a), vote(4).data(), 2);
    host->resolveVotes();
    EXPECT_EQ(host->votes.size(), 1u); // one of two quest players
    host->handleVote(peerOf(b), vote(4).data(), 2);
    host->resolveVotes();
    EXPECT_TRUE(host->votes.empty());
    EXPECT_EQ(unit(a).poison, 0);
    EXPECT_EQ(unit(b).poison, 0);
    EXPECT_EQ(unit(c).poison, 7); // not in the quest
    EXPECT_EQ(host->world().questStage, 0u);
}

TEST_F(VoteTest, DismissingWithoutCharacterSavesQueuesOneDrop) {
    start(votingOptions(5));
    TestClient& a = join(u"Alice");
    arrive(a);
    Fight ctx = host->simulation().fight(host->world().frame);
    host->dismissPlayer(ctx, unit(a));
    host->dismissPlayer(ctx, unit(a));
    EXPECT_EQ(host->pendingDrops, std::vector<std::uint8_t>{peerOf(a)});
    turns(2);
    EXPECT_EQ(a.count(0xC5), 1u);
    EXPECT_EQ(hosted(a), nullptr);
}

TEST_F(VoteTest, ASecondDismissalWhileTheSaveIsOutOnlyMarksTheDrop) {
    GameHost::Options o = votingOptions(5);
    o.characterSaving = 1;
    start(o);
    TestClient& a = join(u"Alice");
    arrive(a);
    enterQuest({&a});
    const std::uint32_t bit = 1u << (hosted(a)->slot & 31);
    host->saveSentSlots |= bit;
    Fight ctx = host->simulation().fight(host->world().frame);
    host->dismissPlayer(ctx, unit(a));
    EXPECT_EQ(host->dropAfterSaveSlots, bit);
    EXPECT_TRUE(host->pendingDrops.empty());
    // The client's answer to the save drops it.
    a.send({0xF0, 27});
    turns(2);
    EXPECT_EQ(hosted(a), nullptr);
    EXPECT_EQ(a.count(0xC5), 1u);
    EXPECT_EQ(host->saveSentSlots & bit, 0u);
    EXPECT_EQ(host->dropAfterSaveSlots & bit, 0u);
}

} // namespace
} // namespace qor::server::test
