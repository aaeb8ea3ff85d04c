// The team slots and their messages, scores, the timer and the end of a game.

#include "server/host/tests/host_fixture.h"

#include "server/host/game_rules.h"
#include "server/host/teams.h"

namespace qor::server::test {
namespace {

class TeamsTest : public HostTest {
protected:
    World& w() { return host->world(); }
    Fight ctx() { return host->simulation().fight(w().frame); }
    // The team messages the world queued since the last call.
    std::vector<Bytes> queued(std::uint8_t code = 0xC4) {
        std::vector<Bytes> out;
        for (const OutgoingMessage& m : w().clientMessages)
            if (!m.bytes.empty() && m.bytes[0] == code)
                out.push_back(m.bytes);
        w().clientMessages.clear();
        return out;
    }
    ServerObject& unitOf(TestClient& c) { return *w().objectById(hosted(c)->objectId); }
    void setUp(std::uint32_t flags) {
        start();
        w().flags = (w().flags & ~world_flag::ModeMask) | flags;
    }
};

TEST_F(TeamsTest, EveryTeamMessageByteForByte) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    ServerObject& unit = unitOf(a);
    const std::uint16_t code = unit.networkNumber();
    Fight f = ctx();
    queued();

    Team* red = addTeam(w(), 0);
    ASSERT_NE(red, nullptr);
    red->setName(3, u"Red", 1);
    red->score = 7;
    EXPECT_EQ(teamMessage(w(), *red),
              (Bytes{0xC4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 3, 1, 1, 'R', 0, 'e', 0, 'd', 0}));
    joinTeam(w(), red->id, unit, true, false, f.rng, f.frame);
    const Bytes lo{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8)};
    const Bytes type{static_cast<std::uint8_t>(unit.typeId), static_cast<std::uint8_t>(unit.typeId >> 8)};
    Team* blue = addTeam(w(), 0);
    switchTeam(w(), unit, *blue, false, f.rng, f.frame);
    renameTeam(w(), *blue, u"Blue");
    setTeamScore(w(), *blue, -2);
    leaveTeam(w(), unit);
    joinTeam(w(), blue->id, unit, false, false, f.rng, f.frame);
    clearTeamMembers(w(), *blue);
    removeTeam(w(), *red, true);
    resetTeamScores(w());
    removeAllTeams(w(), true);

    Bytes rename{0xC4, 4, 2, 0, 0, 0, 'B', 0, 'l', 0, 'u', 0, 'e', 0};
    rename.resize(6 + 40, 0);
    const std::vector<Bytes> want = {
        Bytes{0xC4, 1, 1, 0, 0, 0, lo[0], lo[1], type[0], type[1]},
        Bytes{0xC4, 3, 2, 0, 0, 0, lo[0], lo[1], 0, 0},
        rename,
        Bytes{0xC4, 8, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
        Bytes{0xC4, 2, lo[0], lo[1], 0, 0},
        Bytes{0xC4, 5, 2, 0, 0, 0},
        Bytes{0xC4, 6, 1, 0, 0, 0},
        Bytes{0xC4, 9},
        Bytes{0xC4, 7},
    };
    EXPECT_EQ(queued(), want);
    EXPECT_EQ(teamCount(w()), 0u);
    EXPECT_EQ(unit.team, 0);
}

TEST_F(TeamsTest, SlotsIdsNamesAndTheGateOfTheMessages) {
    start();
    for (std::uint8_t id : {1, 2, 4})
        ASSERT_NE(addTeam(w(), id), nullptr);
    removeTeam(w(), w().teams[1], false);
    Team* third = addTeam(w(), 0);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->id, 2); // the freed slot and the lowest free id
    EXPECT_EQ(third, &w().teams[1]);
    EXPECT_EQ(third->colour, 2);
    removeAllTeams(w(), false);
    for (std::uint8_t id : {1, 2, 4})
        addTeam(w(), id);
    Team* three = addTeam(w(), 0);
    EXPECT_EQ(three->id, 3);
    EXPECT_EQ(three, &w().teams[3]);
    EXPECT_EQ(three->colour, 4);
    while (addTeam(w(), 0)) {
    }
    EXPECT_EQ(teamCount(w()), 16u);

    removeAllTeams(w(), false);
    Team* t = addTeam(w(), 0);
    renameTeam(w(), *t, u"abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(t->name, u"abcdefghijklmnopqrs");
    const auto sent = queued();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 46u);
    EXPECT_EQ(sent[0][6 + 2 * 18], 's');
    EXPECT_EQ(sent[0][6 + 2 * 19], 0);

    // Without the announcing flag, membership and scores travel silently.
    TestClient& a = join(u"Alice");
    ServerObject& unit = unitOf(a);
    queued();
    w().flags &= ~world_flag::Arena;
    Fight f = ctx();
    joinTeam(w(), t->id, unit, true, false, f.rng, f.frame);
    joinTeam(w(), t->id, unit, true, false, f.rng, f.frame);
    EXPECT_EQ(t->members, (std::vector<std::uint32_t>{unit.id}));
    setTeamScore(w(), *t, 3);
    leaveTeam(w(), unit);
    EXPECT_TRUE(queued().empty());
    resetTeamScores(w());
    EXPECT_EQ(queued().size(), 1u);

    removeAllTeams(w(), false);
    addTeam(w(), 0);
    makeDefaultTeams(w());
    EXPECT_EQ(teamCount(w()), 2u);
    EXPECT_EQ(w().teams[1].colour, 2);
    EXPECT_EQ(w().teams[1].defaultName, 1);
    EXPECT_TRUE(w().teamRules & 0x4);
}

TEST_F(TeamsTest, TheLastMemberLeavingBlanksAFlagTeamAndRemovesAnother) {
    setUp(world_flag::CaptureTheFlag);
    w().flags |= 0x8000;
    TestClient& a = join(u"Alice");
    ServerObject& unit = unitOf(a);
    Fight f = ctx();
    Team* t = addTeam(w(), 0);
    t->setName(3, u"Red", 1);
    t->flagId = 77;
    joinTeam(w(), t->id, unit, false, false, f.rng, f.frame);
    leaveTeam(w(), unit);
    EXPECT_TRUE(t->active);
    EXPECT_EQ(t->name, u"");
    EXPECT_EQ(t->flagId, 77u);

    w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Deathmatch;
    joinTeam(w(), t->id, unit, false, false, f.rng, f.frame);
    leaveTeam(w(), unit);
    EXPECT_EQ(teamCount(w()), 0u);
}

TEST_F(TeamsTest, ADeathmatchEndsAtItsScoreLimit) {
    start();
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    arrive(a);
    arrive(b);
    ServerObject& alice = unitOf(a);
    w().scoreLimits[0] = 10;
    alice.playerData->scores[0] = 9;
    Fight f = ctx();
    queued(0x58);
    checkScoreLimit(f);
    EXPECT_FALSE(w().flags & world_flag::Intermission);
    alice.playerData->scores[0] = 10;
    checkScoreLimit(f);
    EXPECT_TRUE(w().flags & world_flag::Intermission);
    const auto won = queued(0x58);
    ASSERT_EQ(won.size(), 1u);
    const std::uint16_t code = alice.networkNumber();
    EXPECT_EQ(won[0], (Bytes{0x58, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8), 0,
                             static_cast<std::uint8_t>(f.frame), static_cast<std::uint8_t>(f.frame >> 8),
                             static_cast<std::uint8_t>(f.frame >> 16), static_cast<std::uint8_t>(f.frame >> 24)}));
    (void)b;
}

TEST_F(TeamsTest, TheEndOnTimeByMode) {
    struct Case {
        std::uint32_t mode;
        std::int32_t red, blue;
        std::uint8_t opcode;
        std::uint16_t code;
        std::uint8_t how;
    };
    for (const Case& c : std::vector<Case>{
             {world_flag::CaptureTheFlag, 3, 3, 0x57, 0xFFFF, 1},
             {world_flag::CaptureTheFlag, 2, 3, 0x57, 2, 1},
             {world_flag::Flagball, 3, 3, 0x56, 0, 0},
             {world_flag::Flagball, 4, 3, 0x56, 1, 0},
             {world_flag::Elimination, 5, 2, 0x59, 2, 1}, // fewer deaths win
             {world_flag::Deathmatch, 5, 2, 0x59, 1, 1},
             {world_flag::Deathmatch, 5, 5, 0x59, 0, 1},
         }) {
        setUp(c.mode);
        Team* red = addTeam(w(), 1);
        Team* blue = addTeam(w(), 2);
        red->score = c.red;
        blue->score = c.blue;
        w().timeLimits[modeIndex(w().flags)] = 1;
        Fight f = ctx();
        startTimer(w(), f.frame);
        queued(c.opcode);
        Fight later = host->simulation().fight(f.frame + 1801);
        timerFrame(later);
        EXPECT_TRUE(w().flags & world_flag::Intermission) << c.mode;
        const auto won = queued(c.opcode);
        ASSERT_EQ(won.size(), 1u) << c.mode;
        EXPECT_EQ(won[0][1] | won[0][2] << 8, c.code) << c.mode << " " << c.red << ":" << c.blue;
        EXPECT_EQ(won[0][3], c.how) << c.mode;
        EXPECT_EQ(w().timerState, 0);
    }
}

TEST_F(TeamsTest, TheTimerStatusNeverWrapsAndALoneSideLosesItsScores) {
    start();
    TestClient& a = join(u"Alice");
    ServerObject& alice = unitOf(a);
    w().timeLimitEnd = 100;
    w().timerState = 1;
    const Bytes before = timerStatusMessage(w(), 70);
    EXPECT_EQ(before.size(), 13u);
    EXPECT_EQ(before[5] | before[6] << 8, 1000); // 30 frames
    const Bytes after = timerStatusMessage(w(), 130);
    EXPECT_EQ(Bytes(after.begin() + 5, after.begin() + 9), (Bytes{0, 0, 0, 0}));

    alice.playerData->scores[0] = 4;
    alice.playerData->deaths = 2;
    Team* t = addTeam(w(), 0);
    t->score = 9;
    Fight f = ctx();
    resetRound(f);
    EXPECT_EQ(alice.playerData->scores[0], 0u);
    EXPECT_EQ(alice.playerData->deaths, 0u);
    EXPECT_EQ(t->score, 0);
    EXPECT_EQ(w().timerState, 0);
    const auto lessons = queued(0x4E);
    ASSERT_EQ(lessons.size(), 1u);
    EXPECT_EQ(lessons[0].size(), 11u);
}

TEST_F(TeamsTest, ANewcomerIsToldTheTeamsAndAClientAsksToJoinWithItsOwnUnitOnly) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    Team* t = addTeam(w(), 0);
    t->setName(3, u"Red", 1);
    ServerObject& alice = unitOf(a);
    Fight f = ctx();
    joinTeam(w(), t->id, alice, false, false, f.rng, f.frame);
    TestClient& b = join(u"Bob");
    arrive(b);
    const auto told = b.messagesWithCode(0xC4);
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[0], teamMessage(w(), *t));
    EXPECT_EQ(told[1], teamMemberMessage(*t, alice));

    auto request = [](std::uint8_t sub, std::uint32_t team, std::uint16_t code) {
        return Bytes{0xC4,
                     sub,
                     static_cast<std::uint8_t>(team),
                     static_cast<std::uint8_t>(team >> 8),
                     static_cast<std::uint8_t>(team >> 16),
                     static_cast<std::uint8_t>(team >> 24),
                     static_cast<std::uint8_t>(code),
                     static_cast<std::uint8_t>(code >> 8),
                     0,
                     0};
    };
    ServerObject& bob = unitOf(b);
    b.send(request(10, t->id, alice.networkNumber()));       // not its own unit
    b.send(request(10, 0x100 + t->id, bob.networkNumber())); // no team above 255
    turns(3);
    EXPECT_EQ(bob.team, 0);
    b.send(request(10, t->id, bob.networkNumber()));
    turns(3);
    EXPECT_EQ(bob.team, t->id);
    EXPECT_EQ(t->members.front(), bob.id);
}

TEST_F(TeamsTest, TheHostsWorldRunsOnTheHostsRules) {
    start();
    TestClient& a = join(u"Alice");
    arrive(a);
    ServerObject& alice = unitOf(a);
    Fight f = ctx();
    Team* t = addTeam(w(), 0);
    // The world's own calls reach the host's teams: a member joins, a
    // script's score change moves the team's score.
    w().seams->team->joinTeam(f, t->id, alice);
    EXPECT_TRUE(memberOfTeam(w(), alice, t->id));
    EXPECT_EQ(w().seams->team->activeTeamSlot(w(), t->id), 1);
    queued();
    w().seams->team->changeTeamScore(f, alice, 3);
    EXPECT_EQ(t->score, 3);
    EXPECT_EQ(queued(), (std::vector<Bytes>{{0xC4, 8, 1, 0, 0, 0, 3, 0, 0, 0}}));

    // A client asks for the timer.
    w().timerState = 1;
    w().timeLimitEnd = w().frame + 3000;
    a.send({0xD4});
    turns(2);
    const auto timer = a.messagesWithCode(0xD3);
    ASSERT_FALSE(timer.empty());
    EXPECT_EQ(timer.back().size(), 13u);
    EXPECT_EQ(timer.back()[1], 1);
}

// Who counts as a friend follows the teams: a player who joins a team is
// first told to forget every friend he knew, then his new teammates are his
// friends; leaving takes them away again.
TEST_F(TeamsTest, AChangeOfTeamTellsThePlayerHisFriendsAfresh) {
    setUp(world_flag::Arena);
    TestClient& a = join(u"Alice");
    arrive(a);
    TestClient& b = join(u"Bob");
    arrive(b);
    ServerObject& alice = unitOf(a);
    ServerObject& bob = unitOf(b);
    const std::uint32_t bobBit = 1u << (bob.playerData->slot & 31);
    const std::uint32_t aliceBit = 1u << (alice.playerData->slot & 31);
    Team* red = addTeam(w(), 0);
    ASSERT_NE(red, nullptr);
    Fight f = ctx();
    joinTeam(w(), red->id, alice, false, false, f.rng, f.frame);
    ASSERT_EQ(alice.friendlyTo & bobBit, 0u);
    turns(3);
    const std::size_t resetsBefore = b.count(0x36);

    b.send(Bytes{0xC4, 10, red->id, 0, 0, 0, static_cast<std::uint8_t>(bob.networkNumber()),
                 static_cast<std::uint8_t>(bob.networkNumber() >> 8), 0, 0});
    turns(3);
    ASSERT_EQ(bob.team, red->id);
    EXPECT_EQ(b.count(0x36), resetsBefore + 1);
    EXPECT_NE(alice.friendlyTo & bobBit, 0u);
    EXPECT_NE(bob.friendlyTo & aliceBit, 0u);

    leaveTeam(w(), bob);
    EXPECT_EQ(alice.friendlyTo & bobBit, 0u);
    EXPECT_EQ(bob.friendlyTo & aliceBit, 0u);
}

} // namespace
} // namespace qor::server::test
