// Chat lines and map votes: relayed lines, the vote's chat commands, called
// and end-of-match votes, and the vote messages of system clients.

#include "server/host/tests/host_fixture.h"

#include "server/host/teams.h"

#include "qor/net/map_vote_message.h"

#include <algorithm>

namespace qor::server::test {
namespace {

// A client's chat line, one byte a character.
Bytes chatLine(std::uint32_t speaker, std::string_view text, std::uint8_t flags = 0x02) {
    Bytes m{0xA8,
            static_cast<std::uint8_t>(speaker),
            static_cast<std::uint8_t>(speaker >> 8),
            flags,
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(text.size() + 1),
            0,
            0};
    for (char c : text)
        m.push_back(static_cast<std::uint8_t>(c));
    m.push_back(0);
    return m;
}

// The text of a line the host sent, narrow or wide.
std::string lineText(const Bytes& m) {
    std::string out;
    const bool narrow = (m[3] & 0x0A) != 0;
    for (std::size_t i = 11; i < m.size(); i += narrow ? 1 : 2)
        if (m[i] != 0)
            out.push_back(static_cast<char>(m[i]));
        else
            break;
    return out;
}

class ChatVotesTest : public HostTest {
protected:
    World& w() { return host->world(); }
    ServerObject& unitOf(TestClient& c) { return *w().objectById(hosted(c)->objectId); }
    std::vector<std::string> linesOf(const TestClient& c) {
        std::vector<std::string> out;
        for (const Bytes& m : c.messagesWithCode(0xA8))
            out.push_back(lineText(m));
        return out;
    }
    // Relayed lines travel with the frame's data, behind its update stream:
    // they are counted in the raw payloads.
    static std::size_t relayed(const TestClient& c, const Bytes& line) {
        std::size_t n = 0;
        for (const Bytes& p : c.payloads)
            for (auto it = p.begin(); (it = std::search(it, p.end(), line.begin(), line.end())) != p.end(); ++it)
                ++n;
        return n;
    }
    bool saw(const TestClient& c, std::string_view line) {
        for (const std::string& l : linesOf(c))
            if (l == line)
                return true;
        return false;
    }
    void say(TestClient& c, std::string_view text, std::uint8_t flags = 0x02) {
        c.send(chatLine(hosted(c)->objectId, text, flags));
    }
    // A game on `current` among five maps, with map votes on.
    void startVoting(GameHost::Options o = {}) {
        if (o.gameName.empty())
            o = baseOptions();
        o.mapVotesSwitch = 1;
        for (const char* name : {"bravo", "charlie", "delta", "echo"})
            writeMap(voteMap(), name);
        host = std::make_unique<GameHost>(things, writeMap(voteMap(), "alpha"), std::move(o));
    }
    static qor::testdata::MapBuilder voteMap() {
        qor::testdata::MapBuilder m = hostMap();
        qor::map::MapInfo info;
        info.gameTypes = 0x4;
        m.info = info;
        return m;
    }
};

TEST_F(ChatVotesTest, ALineReachesEveryoneAsTheSpeakersOwn) {
    start();
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    arrive(a);
    arrive(b);
    const std::uint32_t alice = hosted(a)->objectId;
    say(a, "  hello  ", 0x02 | 0x10);
    turns(2);
    for (TestClient* c : {&a, &b}) {
        EXPECT_EQ(relayed(*c, chatLine(alice, "  hello  ", 0x02)), 1u); // not the host's own line
        EXPECT_EQ(relayed(*c, chatLine(alice, "  hello  ", 0x12)), 0u);
    }
    // Naming another unit as speaker: dropped.
    b.send(chatLine(alice, "forged"));
    // A team line from a unit without a team: nobody.
    say(a, "team", 0x03);
    turns(2);
    EXPECT_EQ(relayed(a, chatLine(alice, "forged")), 0u);
    EXPECT_EQ(relayed(a, chatLine(alice, "team", 0x03)), 0u);

    // A team line reaches the team only.
    Team* t = addTeam(w(), 0);
    Fight f = host->simulation().fight(w().frame);
    joinTeam(w(), t->id, unitOf(a), false, false, f.rng, f.frame);
    say(a, "team", 0x03);
    turns(2);
    EXPECT_EQ(relayed(a, chatLine(alice, "team", 0x03)), 1u);
    EXPECT_EQ(relayed(b, chatLine(alice, "team", 0x03)), 0u);
}

TEST_F(ChatVotesTest, OneClientsFloodIsCutToEightLinesASecond) {
    start();
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    arrive(a);
    arrive(b);
    const std::uint32_t alice = hosted(a)->objectId;
    for (int i = 0; i < 20; ++i)
        say(a, "spam " + std::to_string(i / 10) + std::to_string(i % 10));
    turns(2);
    std::size_t got = 0;
    for (int i = 0; i < 20; ++i)
        got += relayed(b, chatLine(alice, "spam " + std::to_string(i / 10) + std::to_string(i % 10)));
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(relayed(b, chatLine(alice, "spam 07")), 1u);
    EXPECT_EQ(relayed(b, chatLine(alice, "spam 08")), 0u);
    turns(31);
    say(a, "later");
    turns(2);
    EXPECT_EQ(relayed(b, chatLine(alice, "later")), 1u);
}

TEST_F(ChatVotesTest, AChatHookThatTakesLinesStopsRelayAndCommands) {
    GameHost::Options o = baseOptions();
    std::vector<std::u16string> taken;
    o.chatHook = [&](GameHost&, std::uint8_t, std::u16string_view text) {
        taken.emplace_back(text);
        return true;
    };
    startVoting(o);
    TestClient& a = join(u"Alice");
    arrive(a);
    say(a, "   ");
    say(a, "?mapvote");
    turns(2);
    EXPECT_EQ(taken, (std::vector<std::u16string>{u"?mapvote"})); // blanks only: not offered
    EXPECT_FALSE(host->mapVote.active);
    EXPECT_EQ(relayed(a, chatLine(hosted(a)->objectId, "   ")), 1u); // the blank line was relayed
}

// Six players each within their own eight lines a second, together 40
// lines a second for three seconds: a hook that costs 4 ms a line is handed
// only the host's share of them (50 ms at once and 50 ms a second, a sixth
// of it each, some 50 lines) and the rest are dropped whole, not relayed; a
// hook that costs nothing is handed every line.
TEST_F(ChatVotesTest, AllPlayersLinesTogetherHandAChatHookOnlyItsShareOfTheHost) {
    struct Case {
        const char* name;
        std::int64_t costNs;
        int lowest, highest; // lines handed to the hook
    };
    const Case cases[] = {{"slow", 4'000'000, 40, 60}, {"cheap", 0, 120, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clients.clear();
        GameHost::Options o = baseOptions();
        int handed = 0;
        o.chatHook = [&](GameHost&, std::uint8_t, std::u16string_view) {
            ++handed;
            const std::int64_t until = ChatHookShare::threadCpuNs() + c.costNs;
            while (ChatHookShare::threadCpuNs() < until) {
            }
            return false;
        };
        start(o);
        std::vector<TestClient*> players;
        for (const char16_t* name : {u"P1", u"P2", u"P3", u"P4", u"P5", u"P6"}) {
            players.push_back(&join(name));
            arrive(*players.back());
        }
        std::vector<Bytes> said;
        // 120 turns of 25 ms (three seconds): each player says a line every
        // sixth turn, staggered.
        for (int t = 0; t < 120; ++t) {
            for (std::size_t i = 0; i < players.size(); ++i)
                if ((t + static_cast<int>(i)) % 6 == 0) {
                    said.push_back(chatLine(hosted(*players[i])->objectId, "line " + std::to_string(t)));
                    players[i]->send(said.back());
                }
            turn(25);
        }
        turns(2);
        EXPECT_GE(handed, c.lowest);
        EXPECT_LE(handed, c.highest);
        // Every line the hook was handed and did not take is relayed; the
        // dropped ones are not.
        std::size_t seen = 0;
        for (const Bytes& line : said)
            seen += relayed(*players[0], line);
        EXPECT_EQ(seen, static_cast<std::size_t>(handed));
        EXPECT_EQ(host->chatHookShare.dropped(), static_cast<std::uint64_t>(120 - handed));
    }
}

// Eight players flood chat at a mode whose hook costs a millisecond a
// line; an honest player who joined after them says a line every half
// second. Each flooder spends only his own share of the hook: every honest
// line reaches the others, and the flooders' own are what is dropped.
TEST_F(ChatVotesTest, EightFloodersBesideAnHonestChatterCostOnlyTheirOwnLines) {
    GameHost::Options o = baseOptions();
    o.maxPlayers = 12;
    o.chatHook = [](GameHost&, std::uint8_t, std::u16string_view) {
        const std::int64_t until = ChatHookShare::threadCpuNs() + 1'000'000;
        while (ChatHookShare::threadCpuNs() < until) {
        }
        return false;
    };
    start(o);
    std::vector<TestClient*> flooders;
    for (int i = 0; i < 8; ++i) {
        flooders.push_back(&join(u"Flood" + std::u16string(1, static_cast<char16_t>(u'A' + i))));
        arrive(*flooders.back());
    }
    TestClient& honest = join(u"Honest");
    arrive(honest);
    std::vector<Bytes> said;
    std::vector<std::vector<Bytes>> flooded(flooders.size());
    // 18 seconds in turns of 50 ms: each flooder says eight lines a second,
    // the most the relay takes from one player, evenly; together they would
    // keep the hook busy for more than its whole share.
    for (int t = 0; t < 360; ++t) {
        if (t % 5 == 0 || t % 5 == 2)
            for (std::size_t i = 0; i < flooders.size(); ++i) {
                flooded[i].push_back(chatLine(hosted(*flooders[i])->objectId, "flood " + std::to_string(t)));
                flooders[i]->send(flooded[i].back());
            }
        if (t % 10 == 5) {
            said.push_back(chatLine(hosted(honest)->objectId, "honest line " + std::to_string(t / 10)));
            honest.send(said.back());
        }
        turn(50);
    }
    turns(3);
    ASSERT_EQ(said.size(), 36u);
    for (TestClient* hearer : {flooders[0], flooders[7], &honest}) {
        std::size_t heard = 0;
        for (const Bytes& line : said)
            heard += relayed(*hearer, line);
        EXPECT_EQ(heard, said.size());
    }
    // A flooder is held to his share: a 1 ms hook's 50 ms a second split
    // nine ways, some five lines a second, below the relay's eight.
    std::size_t floodHeard = 0;
    for (const Bytes& line : flooded[3])
        floodHeard += relayed(honest, line);
    EXPECT_LT(floodHeard, 18u * 7);
    EXPECT_GT(floodHeard, 18u * 3);
}

TEST_F(ChatVotesTest, ACalledVoteOfFourInSixChangesTheMapAtOnceThreeDoNot) {
    startVoting();
    std::vector<TestClient*> players;
    for (const char16_t* name : {u"P1", u"P2", u"P3", u"P4", u"P5", u"P6"}) {
        players.push_back(&join(name));
        arrive(*players.back());
    }
    TestClient& caller = *players[0];
    say(caller, "? mapvote");
    say(caller, "10");
    turns(2);
    EXPECT_FALSE(host->mapVote.active);
    say(caller, "?MapVote");
    turns(2);
    ASSERT_TRUE(host->mapVote.active);
    EXPECT_EQ(host->mapVote.kind, 1);
    EXPECT_EQ(host->mapVote.candidates.size(), 4u);
    for (const std::string& name : host->mapVote.candidates)
        EXPECT_NE(name, "alpha");
    EXPECT_TRUE(saw(*players[3], "P1 calls a map vote: say a map's number (more than half changes the map)."));
    EXPECT_TRUE(saw(*players[3], "2: " + host->mapVote.candidates[1]));
    const std::string chosen = host->mapVote.candidates[1];

    for (int i = 0; i < 3; ++i)
        say(*players[static_cast<std::size_t>(i)], " 2 ");
    say(*players[4], "5"); // no fifth map
    turns(3);
    EXPECT_TRUE(host->mapVote.active);
    EXPECT_EQ(host->mapVote.counts(), (std::vector<std::uint32_t>{0, 3, 0, 0}));
    EXPECT_EQ(host->mapName, "alpha.map");

    say(*players[3], "2");
    turns(3);
    EXPECT_FALSE(host->mapVote.active);
    EXPECT_EQ(host->mapName, chosen + ".map");
    EXPECT_TRUE(saw(*players[5], "The vote changes the map to " + chosen + " (4 votes)."));

    // The next call waits five minutes.
    caller.send({0xC0});
    turns(2);
    say(caller, "?mapvote");
    turns(2);
    bool refused = false;
    for (const std::string& line : linesOf(caller))
        refused |= line == "A map vote can be called once every 5 minutes: the next in 5:00.";
    EXPECT_TRUE(refused);
}

TEST_F(ChatVotesTest, ASystemClientVotesByMessageAndIsToldTheVote) {
    startVoting();
    TestClient& sys = joinSystem(u"Sys");
    TestClient& stock = join(u"Stock");
    arrive(sys);
    arrive(stock);
    ASSERT_TRUE(host->peerHasExtension(hosted(sys)->peer));
    say(sys, "?mapvote"); // a system client calls by message
    turns(2);
    EXPECT_FALSE(host->mapVote.active);
    sys.send(qor::net::makeMapVoteMessage(17, {}));
    turns(2);
    ASSERT_TRUE(host->mapVote.active);
    say(sys, "1"); // a system client's chat is no vote
    turns(2);
    EXPECT_TRUE(host->mapVote.votes.empty());
    sys.send(qor::net::makeMapVoteMessage(16, Bytes{3}));
    sys.send(qor::net::makeMapVoteMessage(16, Bytes{9})); // beyond the candidates
    sys.send(Bytes{0xF3, 16, 5, 0, 1});                   // the payload is cut short
    turns(3);
    EXPECT_EQ(host->mapVote.voteOf(hosted(sys)->peer), 3);

    std::vector<std::uint8_t> kinds;
    for (const Bytes& m : sys.messagesWithCode(0xF3))
        if (auto v = qor::net::readMapVoteMessage(m.data(), m.size()))
            kinds.push_back(v->kind);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 3), kinds.end()); // availability
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 0), kinds.end()); // open
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 1), kinds.end()); // tally
    EXPECT_EQ(stock.count(0xF3), 0u);
    const auto last = sys.messagesWithCode(0xF3).back();
    // The tally: four counts, two voters, its own choice.
    EXPECT_EQ(last, (Bytes{0xF3, 1, 7, 0, 4, 0, 0, 0, 1, 2, 3}));
}

TEST_F(ChatVotesTest, TheEndOfMatchVoteHoldsTheWaitAndChoosesTheNextMap) {
    startVoting();
    TestClient& a = join(u"Alice");
    TestClient& b = join(u"Bob");
    arrive(a);
    arrive(b);
    w().flags |= world_flag::Intermission;
    turns(2);
    ASSERT_TRUE(host->mapVote.active);
    EXPECT_EQ(host->mapVote.kind, 0);
    const std::string first = host->mapVote.candidates[0];
    say(a, "1");
    say(b, "1");
    turns(2);
    EXPECT_TRUE(saw(b, "Vote for the next map: say its number."));
    // The wait's usual 300 frames pass; the vote's 600 hold it.
    turns(330);
    EXPECT_EQ(host->mapName, "alpha.map");
    for (int i = 0; i < 400 && host->mapName == "alpha.map"; ++i)
        turn();
    EXPECT_EQ(host->mapName, first + ".map");
    EXPECT_TRUE(saw(a, "Next map: " + first + " (2 votes)."));
}

TEST_F(ChatVotesTest, TurningMapVotesOffEndsTheEndOfMatchVoteAndTheUsualWait) {
    startVoting();
    TestClient& a = join(u"Alice");
    arrive(a);
    w().flags |= world_flag::Intermission;
    turns(2);
    ASSERT_TRUE(host->mapVote.active);
    HostSwitches s = host->hostSwitches();
    s.mapVotes = 0;
    host->applyHostSwitches(s);
    EXPECT_FALSE(host->mapVote.active);
    turns(2);
    EXPECT_TRUE(saw(a, "No map votes: the map cycle's next."));
    // The wait's own 300 frames, not the vote's 600: then the cycle's next
    // (with no cycle, this map again) loads.
    const World* before = &w();
    int waited = 0;
    while (waited < 700 && &w() == before) {
        turn();
        ++waited;
    }
    EXPECT_NE(&w(), before);
    EXPECT_LT(waited, 400);
}

TEST_F(ChatVotesTest, TheCooldownCountsDownToItsFrameAndOneOtherMapOpensNoVote) {
    startVoting();
    TestClient& a = join(u"Alice");
    arrive(a);
    const std::uint8_t peer = hosted(a)->peer;
    host->nextMapVoteFrame = w().frame + 1;
    host->callMapVote(peer);
    host->nextMapVoteFrame = w().frame + 30 * 245;
    host->callMapVote(peer);
    turns(2);
    EXPECT_TRUE(saw(a, "A map vote can be called once every 5 minutes: the next in 0:01."));
    EXPECT_TRUE(saw(a, "A map vote can be called once every 5 minutes: the next in 4:05."));
    host->nextMapVoteFrame = w().frame;
    host->callMapVote(peer);
    EXPECT_TRUE(host->mapVote.active);
    host->tallyMapVote(std::nullopt);

    // With one other map only, no vote opens and the caller may try again.
    for (const char* name : {"charlie", "delta", "echo"})
        std::filesystem::remove_all(folder / name);
    GameHost::Options o = baseOptions();
    o.mapVotesSwitch = 1;
    host = std::make_unique<GameHost>(things, folder / "alpha" / "alpha.map", o);
    clients.clear();
    TestClient& b = join(u"Bob");
    arrive(b);
    host->callMapVote(hosted(b)->peer);
    EXPECT_FALSE(host->mapVote.active);
    EXPECT_EQ(host->nextMapVoteFrame, 0u);
    turns(2);
    EXPECT_TRUE(saw(b, "There's no other map for this game's mode."));
}

TEST(MapVoteRecord, WinnersCandidatesAndMessages) {
    MapVote v;
    v.start(0, {"a", "b", "c", "d", "e"}, 100);
    EXPECT_EQ(v.candidates.size(), 4u);
    EXPECT_EQ(v.winner(3), std::nullopt);
    v.cast(1, 1);
    v.cast(2, 1);
    v.cast(3, 0);
    v.cast(4, 0);
    v.cast(5, 2);
    EXPECT_EQ(v.winner(5), 0); // 2, 2, 1: the lower index
    v.cast(5, 0);
    v.cast(5, 1);
    EXPECT_EQ(v.counts(), (std::vector<std::uint32_t>{2, 3, 0, 0})); // the last choice counts
    EXPECT_FALSE(v.cast(6, 4));
    EXPECT_FALSE(v.cast(6, -1));
    v.kind = 1;
    EXPECT_EQ(v.winner(6), std::nullopt); // 3 of 6 is not more than half
    EXPECT_EQ(v.winner(5), 1);

    std::minstd_rand rng(3);
    const std::vector<std::string> maps{"cur", "next", "x", "y", "z", "w"};
    for (int i = 0; i < 20; ++i) {
        const auto c = pickVoteCandidates(maps, std::string("next"), "CUR", rng);
        ASSERT_EQ(c.size(), 4u);
        EXPECT_EQ(c[0], "next");
        EXPECT_EQ(std::count(c.begin(), c.end(), "cur"), 0);
    }
    EXPECT_EQ(pickVoteCandidates({"cur"}, std::nullopt, "cur", rng), (std::vector<std::string>{"cur"}));
    EXPECT_EQ(pickVoteCandidates({"cur", "b"}, std::string("cur"), "cur", rng), (std::vector<std::string>{"b"}));

    EXPECT_EQ(voteSecondsLeft(100, 99), 1);
    EXPECT_EQ(voteSecondsLeft(100, 100), 0);
    EXPECT_EQ(voteSecondsLeft(100, 101), 0);
    const Bytes tally = mapVoteTallyMessage({300, 1}, 300, std::nullopt);
    EXPECT_EQ(tally, (Bytes{0xF3, 1, 5, 0, 2, 255, 1, 255, 255}));
    const Bytes open = mapVoteOpenMessage(1, 30, {std::string(300, 'm')});
    ASSERT_EQ(open.size(), 4u + 4 + 1 + 255);
    EXPECT_EQ(open[8], 255);
    EXPECT_EQ(mapVoteClosedMessage(0, std::nullopt), (Bytes{0xF3, 2, 2, 0, 0, 255}));
    // What a client of this system sends: its choice and its call.
    const std::uint8_t choice[1] = {2};
    EXPECT_EQ(mapVoteMessage(16, choice), (Bytes{0xF3, 16, 1, 0, 2}));
    EXPECT_EQ(mapVoteMessage(17, {}), (Bytes{0xF3, 17, 0, 0}));
}

} // namespace
} // namespace qor::server::test
