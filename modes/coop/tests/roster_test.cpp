// What the party shows of itself: the roster and the party's creatures to
// the co-op clients, and team health bars to everyone.

#include "modes/coop/tests/coop_director_test_access.h"
#include "modes/coop/tests/coop_fixture.h"

#include "server/host/game_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace qor::coop::test {
namespace {

std::vector<std::vector<RosterEntry>> rostersOf(const TestClient& c) {
    std::vector<std::vector<RosterEntry>> out;
    for (const Bytes& m : c.messagesWithCode(kCoopCode))
        if (m.size() > 1 && m[1] == kRoster)
            if (const auto d = decodeRoster(payloadOf(decodeHeader(m))); d.valid)
                out.push_back(d.value);
    return out;
}

std::vector<std::vector<std::uint16_t>> creatureListsOf(const TestClient& c) {
    std::vector<std::vector<std::uint16_t>> out;
    for (const Bytes& m : c.messagesWithCode(kCoopCode))
        if (m.size() > 1 && m[1] == kPartyCreatures)
            if (const auto d = decodePartyCreatures(payloadOf(decodeHeader(m))); d.valid)
                out.push_back(d.value);
    return out;
}

TEST_F(CoopTest, AHostAloneOnAStockClientIsSentNoCoopMessage) {
    startCoop();
    TestClient& h = join(u"Host", 1);
    arrive(h);
    coopTurns(5);
    EXPECT_EQ(h.count(kCoopCode), 0u);
}

TEST_F(CoopTest, TheRosterGoesToCoopClientsOnceAndAgainWhenAMemberDies) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& coop = joinCoop(u"Guest", 1);
    TestClient& stock = join(u"Stocky", 1);
    arrive(coop);
    arrive(stock);
    coopTurns(4);
    auto rosters = rostersOf(coop);
    ASSERT_FALSE(rosters.empty());
    const auto last = rosters.back();
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0].unit, unitOf(h)->networkNumber());
    EXPECT_EQ(last[0].bits, RosterEntry::kHost | RosterEntry::kCoopClient);
    EXPECT_EQ(last[1].name, "Guest");
    EXPECT_EQ(last[1].bits, RosterEntry::kCoopClient);
    EXPECT_EQ(last[2].bits, 0);
    EXPECT_EQ(last[2].playerClass, 1);
    EXPECT_EQ(stock.count(kCoopCode), 0u);
    // Quiet frames send nothing.
    const std::size_t quiet = rostersOf(coop).size();
    coopTurns(5);
    EXPECT_EQ(rostersOf(coop).size(), quiet);
    // A death flips bit 1 and the roster goes again on the next frame.
    unitOf(stock)->flags |= qor::server::object_flag::DEAD;
    director->tick(*host, now);
    turn();
    rosters = rostersOf(coop);
    ASSERT_EQ(rosters.size(), quiet + 1);
    EXPECT_EQ(rosters.back()[2].bits, RosterEntry::kFallen);
    EXPECT_EQ(rostersOf(h).size(), rosters.size());
}

TEST_F(CoopTest, PartyCreaturesAreListedWhenTheyChangeHands) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& coop = joinCoop(u"Guest", 1);
    arrive(coop);
    coopTurns(3);
    // An empty list is never sent to a player who had none.
    EXPECT_TRUE(creatureListsOf(coop).empty());
    qor::server::World& w = host->world();
    qor::server::ServerObject* ghoul = w.spawnObject(things, "Ghoul", w.frame, unitOf(h)->x + 30, unitOf(h)->y);
    qor::server::ServerObject* wild = w.spawnObject(things, "Ghoul", w.frame, unitOf(h)->x - 30, unitOf(h)->y);
    ASSERT_TRUE(ghoul && wild && ghoul->monsterData);
    ghoul->monsterData->status |= qor::server::monster_status::SUMMONED;
    wild->monsterData->status |= qor::server::monster_status::SUMMONED;
    w.changeOwner(unitOf(coop), *ghoul);
    coopTurns(3);
    auto lists = creatureListsOf(coop);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (std::vector<std::uint16_t>{ghoul->networkNumber()}));
    EXPECT_EQ(creatureListsOf(h), lists);
    ASSERT_EQ(director->partyCreatures().size(), 1u);
    EXPECT_EQ(director->partyCreatures()[0], std::make_pair(ghoul->id, unitOf(coop)->id));
    // The wild one joins the host's creatures.
    w.changeOwner(unitOf(h), *wild);
    coopTurns(2);
    lists = creatureListsOf(coop);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[1].size(), 2u);
    EXPECT_TRUE(std::is_sorted(lists[1].begin(), lists[1].end()));
}

// The director's bars of one frame, as (addressee, member, percentage),
// read off the world's queue before the host sends it.
std::vector<std::array<int, 3>> directorBars(CoopDirector& d, qor::server::GameHost& host, std::uint32_t now) {
    qor::server::World& w = host.world();
    w.clientMessages.clear();
    d.tick(host, now);
    std::vector<std::array<int, 3>> out;
    for (const qor::server::OutgoingMessage& m : w.clientMessages)
        if (m.bytes.size() == 5 && m.bytes[0] == 0xC4 && m.bytes[1] == 0x0C && m.reliable == 1)
            out.push_back({static_cast<int>(m.target), m.bytes[2] | (m.bytes[3] << 8), m.bytes[4]});
    w.clientMessages.clear();
    return out;
}

TEST_F(CoopTest, HealthBarsOnTheFirstPassAndWhenThePercentageMoves) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& g = join(u"Stocky", 1);
    arrive(g);
    turn();
    qor::server::ServerObject* hu = unitOf(h);
    qor::server::ServerObject* gu = unitOf(g);
    hu->maxHealth = 300;
    hu->health = 210;
    gu->maxHealth = 0; // shown at 0 per cent
    gu->health = 10;
    const int hid = static_cast<int>(hu->id), gid = static_cast<int>(gu->id);
    using Bars = std::vector<std::array<int, 3>>;
    EXPECT_EQ(directorBars(*director, *host, now), (Bars{{hid, gid, 0}, {gid, hid, 70}}));
    EXPECT_TRUE(directorBars(*director, *host, now).empty());
    // One point of 300 leaves the percentage where it was.
    hu->health = 211;
    EXPECT_TRUE(directorBars(*director, *host, now).empty());
    hu->health = 150;
    EXPECT_EQ(directorBars(*director, *host, now), (Bars{{gid, hid, 50}}));
    // Alone again: the records go; a new guest is told afresh.
    const std::uint8_t peer = peerOf(g);
    qor::coop::CoopDirectorTestAccess::partyMembers(*director).erase(
        std::remove_if(qor::coop::CoopDirectorTestAccess::partyMembers(*director).begin(),
                       qor::coop::CoopDirectorTestAccess::partyMembers(*director).end(),
                       [peer](const PartyMember& m) { return m.player == peer; }),
        qor::coop::CoopDirectorTestAccess::partyMembers(*director).end());
    EXPECT_TRUE(directorBars(*director, *host, now).empty());
    TestClient& back = join(u"Back", 1);
    arrive(back);
    turn();
    const int bid = static_cast<int>(unitOf(back)->id);
    const Bars fresh = directorBars(*director, *host, now);
    EXPECT_EQ(
        fresh,
        (Bars{{hid, bid,
               static_cast<int>(unitOf(back)->health * 100u / std::max<std::uint16_t>(unitOf(back)->maxHealth, 1))},
              {bid, hid, 50}}));
}

} // namespace
} // namespace qor::coop::test

namespace qor::coop::test {
namespace {

TEST_F(CoopTest, OneMemberAtATimeTalksToACharacter) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& a = joinCoop(u"Ann", 1);
    TestClient& b = joinCoop(u"Bob", 1);
    arrive(a);
    arrive(b);
    coopTurns(2);
    qor::server::World& w = host->world();
    qor::server::ServerObject* npc = w.spawnObject(things, "Ghoul", w.frame, unitOf(h)->x + 20, unitOf(h)->y);
    qor::server::ServerObject* other = w.spawnObject(things, "Ghoul", w.frame, unitOf(h)->x - 20, unitOf(h)->y);
    ASSERT_TRUE(npc && other);
    for (qor::server::ServerObject* c : {npc, other}) {
        c->stateBits |= 0x10;
        c->monsterData->dialogStart = 0;
        c->monsterData->dialogEnd = 0;
    }
    qor::server::Fight ctx = host->simulation().fight(w.frame);
    EXPECT_TRUE(director->mayTalk(ctx, *unitOf(a), *npc));
    unitOf(a)->playerData->talkingTo = npc->id;
    EXPECT_TRUE(director->mayTalk(ctx, *unitOf(b), *other));
    EXPECT_FALSE(director->mayTalk(ctx, *unitOf(b), *npc));
    // Even the host waits for the member's talk to end.
    EXPECT_FALSE(director->mayTalk(ctx, *unitOf(h), *npc));
    // A character without a dialog is the world's business.
    npc->monsterData->dialogEnd = 0xFFFFFFFFu;
    EXPECT_TRUE(director->mayTalk(ctx, *unitOf(b), *npc));
    coopTurns(2);
    const auto notices = noticesOf(b);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), "3:Ann is talking to them."), 1);
}

} // namespace
} // namespace qor::coop::test
