// Sysop access and remote requests: the one table of who may ask what, the
// password check with its limit, and requests as clients send them.

#include "server/host/tests/host_fixture.h"

#include "server/world/player_data.h"
#include "server/world/world.h"

namespace qor::server::test {
namespace {

using Lines = std::vector<std::string>;

Bytes sysopPassword(std::u16string_view text) {
    Bytes m(21, 0);
    m[0] = 0xBC;
    for (std::size_t i = 0; i < text.size() && i < 10; ++i) {
        m[1 + 2 * i] = static_cast<std::uint8_t>(text[i]);
        m[2 + 2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    return m;
}

// The answers MSG_SYSOP_RESULT gave, in order.
std::vector<int> sysopAnswers(const TestClient& c) {
    std::vector<int> out;
    for (const Bytes& m : c.messagesWithCode(0xBD))
        out.push_back(m.size() >= 2 ? m[1] : -1);
    return out;
}

TEST(SysopMatrix, WhoMayAskWhat) {
    using R = HostRequest;
    using S = CommandSource;
    struct Row {
        R request;
        bool local, sysop, player;
    };
    const std::vector<Row> rows = {
        {R::Observe, true, true, true}, {R::ScriptFunction, true, true, false}, {R::ConsoleCommand, true, true, false},
        {R::Text, true, true, true},    {R::Follow, true, true, true},          {R::Broadcast, true, true, false},
        {R::Unknown, true, true, true}, {R::HostOnly, true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.request));
        EXPECT_EQ(mayRequest(S::Local, r.request), r.local);
        EXPECT_EQ(mayRequest(S::RemoteSysop, r.request), r.sysop);
        EXPECT_EQ(mayRequest(S::Player, r.request), r.player);
    }
    EXPECT_EQ(requestOfType(5), R::Broadcast);
    EXPECT_EQ(requestOfType(6), R::Unknown);
    EXPECT_EQ(requestOfType(255), R::Unknown);
}

class SysopTest : public HostTest {
protected:
    void startWith(std::u16string password, bool solo = false) {
        GameHost::Options o = baseOptions();
        o.sysopPassword = std::move(password);
        if (solo) {
            o.solo = true;
            o.coopPlayers = 3;
        }
        start(std::move(o));
    }
};

TEST_F(SysopTest, PasswordsIgnoreAsciiCaseOnly) {
    struct Row {
        const char* name;
        std::u16string setting, attempt;
        int answer;
    };
    const std::vector<Row> rows = {
        {"ascii case ignored", u"Secret", u"sECRET", 1},        {"other letters exact", u"K\u00C4se", u"k\u00E4se", 0},
        {"other letters equal", u"K\u00C4se", u"k\u00C4SE", 1}, {"empty attempt", u"Secret", u"", 0},
        {"empty setting grants nothing", u"", u"", 0},          {"longer attempt", u"Secret", u"Secrets", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        clients.clear();
        startWith(r.setting);
        TestClient& alice = join(u"Alice");
        arrive(alice);
        host->takePrintedLines();
        alice.send(sysopPassword(r.attempt));
        turns(3);
        EXPECT_EQ(sysopAnswers(alice), std::vector<int>{r.answer});
        EXPECT_EQ(host->isSysop(hosted(alice)->peer), r.answer == 1);
        const Lines printed = host->takePrintedLines();
        EXPECT_EQ(printed.size(), r.answer == 1 ? 1u : 0u);
        for (const std::string& line : printed)
            EXPECT_EQ(line.find("Secret"), std::string::npos);
    }
}

TEST_F(SysopTest, TheSixthWrongAttemptInAMinuteIsRefusedEvenWhenRight) {
    startWith(u"Secret");
    TestClient& alice = join(u"Alice");
    arrive(alice);
    const std::uint8_t peer = hosted(alice)->peer;
    for (int i = 0; i < 5; ++i)
        host->grantSysop(peer, u"wrong");
    host->grantSysop(peer, u"Secret");
    EXPECT_FALSE(host->isSysop(peer));
    // After the minute the right password is taken again; a second grant
    // answers 1 and prints nothing.
    turns(61, 1000);
    host->takePrintedLines();
    host->grantSysop(peer, u"secret");
    host->grantSysop(peer, u"SECRET");
    EXPECT_TRUE(host->isSysop(peer));
    EXPECT_EQ(host->takePrintedLines().size(), 1u);
    turns(3);
    EXPECT_EQ(sysopAnswers(alice), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1}));
}

TEST_F(SysopTest, ARemoteSysopsCommandRunsAndEchoesToHimAlone) {
    startWith(u"Secret");
    TestClient& alice = join(u"Alice");
    TestClient& bob = join(u"Bob");
    arrive(alice);
    arrive(bob);
    // A player without sysop access gets no answer.
    alice.send(serverCommand(2, u"list users"));
    turns(3);
    EXPECT_TRUE(host->takePrintedLines().empty());

    alice.send(sysopPassword(u"secret"));
    turns(3);
    host->takePrintedLines();
    const std::size_t aliceBefore = alice.count(0xA8), bobBefore = bob.count(0xA8);
    alice.send(serverCommand(2, u"list users"));
    turns(3);
    const Lines printed = host->takePrintedLines();
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[0], "ParseCmd.c:RemoteSysop");
    EXPECT_EQ(printed[2], "Alice");
    EXPECT_EQ(alice.count(0xA8) - aliceBefore, 3u);
    EXPECT_EQ(bob.count(0xA8), bobBefore);
    EXPECT_EQ(host->remoteIssuer, 0u);
    EXPECT_EQ(host->commandSource, CommandSource::Local);
}

TEST_F(SysopTest, ARemoteSysopCannotTouchTheHostOrItsPassword) {
    startWith(u"Secret");
    TestClient& hostPlayer = join(u"Owner");
    TestClient& alice = join(u"Alice");
    arrive(hostPlayer);
    arrive(alice);
    host->setLocalClient(hostPlayer.endpoint.address, hostPlayer.endpoint.port, true);
    alice.send(sysopPassword(u"Secret"));
    turns(3);
    for (const char16_t* line : {u"kick owner", u"ban Owner", u"set sysop mine", u"startSoloQuest"}) {
        alice.send(serverCommand(2, line));
        turns(3);
    }
    EXPECT_NE(hosted(hostPlayer), nullptr);
    EXPECT_TRUE(host->banList.empty());
    EXPECT_EQ(host->options.sysopPassword, u"Secret");
    // The host's own console may do all of it; a password keeps 10 units.
    EXPECT_EQ(host->runCommand("set sysop abcdefghijklmn", 0), Lines{"ParseCmd.c:sysoppasswordset"});
    EXPECT_EQ(host->options.sysopPassword, u"abcdefghij");
    EXPECT_EQ(host->runCommand("kick owner", 0).size(), 1u);
    turns(2);
    EXPECT_EQ(hosted(hostPlayer), nullptr);
}

TEST_F(SysopTest, TextsAndBroadcastsAreLimitedAndBroadcastsNeedSysop) {
    startWith(u"Secret");
    TestClient& alice = join(u"Alice");
    TestClient& bob = join(u"Bob");
    arrive(alice);
    arrive(bob);
    const std::size_t before = bob.count(0xA8);
    alice.send(serverCommand(5, u"as the host"));
    turns(3);
    EXPECT_EQ(bob.count(0xA8), before);
    for (int i = 0; i < 12; ++i)
        alice.send(serverCommand(3, u"spam"));
    turns(3);
    EXPECT_EQ(bob.count(0xA8), before + GameHost::kRequestsPerSecond);
    alice.send(sysopPassword(u"Secret"));
    turns(40);
    host->world().soundEvents.clear();
    alice.send(serverCommand(5, u"hear ye"));
    turns(3);
    const std::vector<Bytes> texts = bob.messagesWithCode(0xA8);
    ASSERT_EQ(texts.size(), before + GameHost::kRequestsPerSecond + 1);
    EXPECT_EQ(texts.back()[3] & 0x10, 0x10);
}

TEST_F(SysopTest, InASoloGameOnlyTheHostsOwnPlayerRunsCommands) {
    startWith(u"", true);
    TestClient& hero = join(u"Hero");
    TestClient& friendly = join(u"Friend");
    arrive(hero);
    arrive(friendly);
    host->setLocalClient(hero.endpoint.address, hero.endpoint.port, true);
    host->takePrintedLines();
    friendly.send(serverCommand(2, u"show ai"));
    turns(3);
    EXPECT_TRUE(host->takePrintedLines().empty());
    EXPECT_EQ(host->showAi, 0);
    hero.send(serverCommand(2, u"show ai"));
    turns(3);
    EXPECT_EQ(host->takePrintedLines(), Lines{"ParseCmd.c:RemoteSysop"});
    EXPECT_EQ(host->showAi, 1);
}

TEST_F(SysopTest, FollowAndUnknownRequests) {
    startWith(u"");
    TestClient& alice = join(u"Alice");
    TestClient& bob = join(u"Bob");
    arrive(alice);
    arrive(bob);
    host->takePrintedLines();
    alice.send(serverCommand(4, u"bob"));
    alice.send(serverCommand(9, u""));
    turns(3);
    EXPECT_EQ(host->takePrintedLines(), (Lines{"ParseCmd.c:notinobserver", "ParseCmd.c:invalidattempt"}));
    ServerObject* unit = host->world().objectById(hosted(alice)->objectId);
    ASSERT_NE(unit, nullptr);
    unit->playerData->stateFlags |= 1;
    const std::uint32_t bobId = hosted(bob)->objectId;
    const std::uint8_t peer = hosted(alice)->peer;
    host->remoteSysopCommand(peer, 4, u"BOB");
    EXPECT_EQ(unit->playerData->watchedId, bobId);
    host->remoteSysopCommand(peer, 4, u"bob");
    EXPECT_EQ(unit->playerData->watchedId, 0u);
    host->remoteSysopCommand(peer, 4, u"bob");
    host->remoteSysopCommand(peer, 4, u"");
    EXPECT_EQ(unit->playerData->watchedId, 0u);
    unit->playerData->stateFlags &= ~1u;
    host->world().flags |= world_flag::Quest;
    host->remoteSysopCommand(peer, 0, u"");
    EXPECT_EQ(unit->playerData->stateFlags & 1, 0u);
}

} // namespace
} // namespace qor::server::test
