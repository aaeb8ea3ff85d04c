// The party on a real game host: joins and leaves, the arrival's State and
// notice to co-op and stock clients, the class check, keys, the flags a
// stock client is told, the host's chat commands and the rate of notices.

#include "modes/coop/tests/coop_director_test_access.h"
#include "modes/coop/tests/coop_fixture.h"

#include "modes/coop/messages/campaign_names.h"

#include <gtest/gtest.h>

namespace qor::coop::test {
namespace {

constexpr const char* kArrival = "Co-op campaign: only the host can start story scenes.";

TEST_F(CoopTest, ArrivalsGetTheStateAndTheStorySceneNoticeEachInTheirWay) {
    startCoop(); // a Wizard campaign
    TestClient& h = joinHost(1);
    TestClient& guest = joinCoop(u"Guest", 1);
    TestClient& stock = join(u"Stocky", 1);
    arrive(guest);
    arrive(stock);
    coopTurns(3);
    ASSERT_EQ(director->party().size(), 3u);
    EXPECT_TRUE(director->party()[0].isHost);
    EXPECT_TRUE(director->party()[1].coopClient);
    EXPECT_FALSE(director->party()[2].coopClient);
    EXPECT_TRUE(logged("Host joined the party (1 of 4)"));
    EXPECT_TRUE(logged("Stocky joined the party (3 of 4)"));

    const std::uint16_t hostWire = unitOf(h)->networkNumber();
    ASSERT_NE(hostWire, 0);
    const auto states = coopOf(guest, kState);
    ASSERT_EQ(states.size(), 1u);
    const auto state = decodeState(payloadOf(decodeHeader(states[0])));
    ASSERT_TRUE(state.valid);
    EXPECT_EQ(state.value.campaignClass, 1);
    EXPECT_EQ(state.value.partySize, 4);
    EXPECT_FALSE(state.value.isHost);
    EXPECT_FALSE(state.value.characterHeld);
    EXPECT_EQ(state.value.subject, hostWire);
    EXPECT_EQ(noticesOf(guest), (std::vector<std::string>{std::string("1:") + kArrival}));
    // The host's own client is told it is the host, and no notice.
    const auto hostStates = coopOf(h, kState);
    ASSERT_EQ(hostStates.size(), 1u);
    EXPECT_TRUE(decodeState(payloadOf(decodeHeader(hostStates[0]))).value.isHost);
    EXPECT_TRUE(noticesOf(h).empty());
    // A stock client gets no co-op message, and the notice as text.
    EXPECT_EQ(stock.count(kCoopCode), 0u);
    EXPECT_EQ(stockTexts(stock, kArrival), 1u);
    // Arrival is once per membership.
    coopTurns(5);
    EXPECT_EQ(coopOf(guest, kState).size(), 1u);
}

TEST_F(CoopTest, AGuestJoinsTeamOneBesideTheHost) {
    CoopDirector::Options o;
    o.playerClass = 0;
    startCoop(o);
    TestClient& h = joinHost(0);
    TestClient& g = join(u"Guest", 0);
    arrive(g);
    const qor::server::ServerObject* hu = unitOf(h);
    const qor::server::ServerObject* gu = unitOf(g);
    ASSERT_TRUE(hu && gu);
    EXPECT_EQ(gu->team, 1);
    EXPECT_LE(std::hypot(gu->x - hu->x, gu->y - hu->y), 51.0f);
}

TEST_F(CoopTest, AWrongClassIsToldOnceAndRemovedOnTheNinetiethFrame) {
    startCoop(); // Wizard
    TestClient& h = joinHost(1);
    TestClient& w = join(u"Warry", 1);
    arrive(w);
    coopTurns(2);
    unitOf(w)->playerData->characterClass = 0;
    unitOf(h)->playerData->characterClass = 0; // the host is never checked
    const std::uint8_t peer = peerOf(w);
    coopTurns(1);
    const std::uint64_t since = std::max<std::uint64_t>(host->world().stepCount, 1);
    for (int i = 0; i < 200 && host->clients.count(peer); ++i) {
        const std::uint64_t before = host->world().stepCount;
        turn();
        const bool due = host->world().stepCount > since && host->world().stepCount - since > 89;
        director->tick(*host, now);
        EXPECT_EQ(host->clients.count(peer) == 0, due) << before;
    }
    EXPECT_EQ(host->clients.count(peer), 0u);
    EXPECT_EQ(stockTexts(w, "This co-op campaign is for Wizard characters only."), 1u);
    EXPECT_TRUE(logged("Warry isn't a Wizard: removed"));
    EXPECT_TRUE(logged("Warry left the party"));
    ASSERT_EQ(director->party().size(), 1u);
    EXPECT_TRUE(host->clients.count(peerOf(h)));
}

TEST_F(CoopTest, KeysOfARejoinAndOfClashes) {
    CoopDirector::Options o;
    o.playerClass = 0;
    startCoop(o);
    joinHost(0);
    TestClient& a = join(u"Ann", 0);
    arrive(a);
    ASSERT_EQ(director->party().size(), 2u);
    EXPECT_EQ(director->party()[1].key, "Ann/");
    // Another live player with the same profile gets his id behind it.
    TestClient& twin = join(u"Ann", 0);
    arrive(twin);
    ASSERT_EQ(director->party().size(), 3u);
    EXPECT_EQ(director->party()[2].key, "Ann/#" + std::to_string(peerOf(twin)));
    // Ann leaves and comes back: one member under her key.
    a.connection.close();
    coopTurns(10);
    EXPECT_TRUE(logged("Ann left the party"));
    TestClient& back = join(u"Ann", 0);
    arrive(back);
    std::size_t underKey = 0;
    for (const PartyMember& m : director->party())
        underKey += m.key == "Ann/";
    EXPECT_EQ(underKey, 1u);
    EXPECT_EQ(director->party().size(), 3u);
    // Without a profile text the key is the login alone.
    qor::server::HostedPlayer* first = hosted(twin);
    ASSERT_NE(first, nullptr);
    first->accepted.profileText.fill(0);
    qor::net::setText(first->accepted.login, "ann@lan");
    director->onPlayerJoined(*host, peerOf(twin), *unitOf(twin));
    EXPECT_EQ(director->party().back().key, "ann@lan");
    // A join that says nothing is known by its name.
    qor::server::HostedPlayer* record = hosted(back);
    ASSERT_NE(record, nullptr);
    record->accepted.profileText.fill(0);
    record->accepted.login.fill(0);
    director->onPlayerJoined(*host, peerOf(back), *unitOf(back));
    EXPECT_EQ(director->party().back().key, "Ann");
    EXPECT_EQ(director->party().size(), 3u);
}

TEST_F(CoopTest, StockClientsAreToldTheCampaignsFlags) {
    CoopDirector::Options o;
    o.playerClass = 0;
    startCoop(o);
    TestClient& h = joinHost(0);
    TestClient& sys = joinCoop(u"Sys", 0);
    TestClient& stock = join(u"Stock", 0);
    const auto flags = [&](const TestClient& c, std::uint32_t f) {
        return host->options.playerModeFlags(*host, peerOf(c), *hosted(c), f);
    };
    EXPECT_EQ(flags(stock, 0xFFFFFFFFu), 0xFFFFF00Fu);
    EXPECT_EQ(flags(stock, 0), 0x33000u);
    EXPECT_EQ(flags(sys, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(flags(h, 0), 0u);
}

TEST_F(CoopTest, PartyCommandsAreSwallowedAndOnlyTheHostsAct) {
    CoopDirector::Options o;
    o.playerClass = 0;
    startCoop(o);
    TestClient& h = joinHost(0);
    TestClient& g = joinCoop(u"Guest", 0);
    arrive(g);
    coopTurns(2);
    auto& chat = host->options.chatHook;
    EXPECT_TRUE(chat(*host, peerOf(h), u"?GO"));
    EXPECT_FALSE(chat(*host, peerOf(h), u"?go "));
    EXPECT_FALSE(chat(*host, peerOf(h), u""));
    EXPECT_FALSE(chat(*host, peerOf(h), u"hello"));
    EXPECT_TRUE(chat(*host, peerOf(g), u"?Skip"));
    EXPECT_TRUE(chat(*host, peerOf(g), u"?go"));
    coopTurns(2);
    EXPECT_EQ(noticesOf(h),
              (std::vector<std::string>{"4:Nobody's at a way on: ?go takes the party once someone stands at one."}));
    EXPECT_EQ(noticesOf(g), (std::vector<std::string>{std::string("1:") + kArrival}));
    EXPECT_FALSE(qor::coop::CoopDirectorTestAccess::goNow(*director));
    director->wayOn() = WayOn{};
    EXPECT_TRUE(chat(*host, peerOf(g), u"?go"));
    EXPECT_FALSE(qor::coop::CoopDirectorTestAccess::goNow(*director));
    EXPECT_TRUE(chat(*host, peerOf(h), u"?gO"));
    EXPECT_TRUE(qor::coop::CoopDirectorTestAccess::goNow(*director));
}

TEST_F(CoopTest, HostOnlyNoticesComeOncePerThreeHundredFramesPerTopic) {
    CoopDirector::Options o;
    o.playerClass = 0;
    startCoop(o);
    TestClient& h = joinHost(0);
    TestClient& g = joinCoop(u"Guest", 0);
    arrive(g);
    // A notice on frame 0 (kept as 1) is quiet on frame 0 again.
    director->noticeHostOnly(*unitOf(g), 76);
    director->noticeHostOnly(*unitOf(g), 76);
    coopTurns(2);
    EXPECT_EQ(noticesOf(g).size(), 2u); // the arrival and one
    while (host->world().frame == 0)
        coopTurns(1);
    g.payloads.clear();
    std::vector<std::uint32_t> toldAt;
    for (int i = 0; i < 700; ++i) {
        const std::uint32_t frame = host->world().frame;
        const std::size_t before = noticesOf(g).size();
        director->noticeHostOnly(*unitOf(g), 77);
        director->noticeHostOnly(*unitOf(h), 77); // the host is never told
        coopTurns(1);
        if (noticesOf(g).size() > before)
            toldAt.push_back(frame);
    }
    ASSERT_GE(toldAt.size(), 2u);
    for (std::size_t i = 1; i < toldAt.size(); ++i)
        EXPECT_EQ(toldAt[i] - toldAt[i - 1], 300u);
    EXPECT_EQ(noticesOf(g).front(), "2:Only the host can set this off.");
    EXPECT_TRUE(noticesOf(h).empty() || noticesOf(h).size() == 0u);
    // Another topic has its own count; a talk has its own text.
    const std::size_t before = noticesOf(g).size();
    director->noticeHostOnly(*unitOf(g), 78);
    director->noticeHostOnly(*unitOf(g), 0xFFFFFFFFu);
    coopTurns(2);
    const auto all = noticesOf(g);
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all.back(), "3:Only the host can start this talk: it can play a story scene.");
}

TEST_F(CoopTest, AStockTextIsCutTo250Characters) {
    CoopDirector::Options o;
    o.playerClass = 0;
    startCoop(o);
    joinHost(0);
    TestClient& s = join(u"Stock", 0);
    arrive(s);
    coopTurns(2);
    PartyMember& m = qor::coop::CoopDirectorTestAccess::partyMembers(*director)[1];
    director->tellMember(m, 4, std::string(240, 'a') + std::string(60, 'b'));
    coopTurns(2);
    EXPECT_EQ(stockTexts(s, std::string(240, 'a') + std::string(10, 'b')), 1u);
    EXPECT_EQ(stockTexts(s, std::string(240, 'a') + std::string(11, 'b')), 0u);
}

TEST_F(CoopTest, ClientsCoopMessagesTheHostTakes) {
    CoopDirector::Options o;
    o.playerClass = 0;
    startCoop(o);
    TestClient& h = joinHost(0);
    TestClient& g = joinCoop(u"Guest", 0);
    arrive(g);
    qor::coop::CoopDirectorTestAccess::sceneWait(*director) = {peerOf(g), peerOf(h)};
    auto& handler = host->options.modeMessages.at(kCoopCode);
    handler(*host, peerOf(g), encodeChapterDone());
    EXPECT_EQ(qor::coop::CoopDirectorTestAccess::sceneWait(*director), (std::set<std::uint8_t>{peerOf(h)}));
    handler(*host, peerOf(g), encodeChapterDone()); // a second changes nothing
    handler(*host, peerOf(g), Bytes{0xF7, 6});      // cut short
    handler(*host, peerOf(g), encodeSkipWait(2));
    EXPECT_EQ(qor::coop::CoopDirectorTestAccess::sceneWait(*director).size(), 1u);
    // Through the host's own dispatch, from the guest's client.
    qor::coop::CoopDirectorTestAccess::sceneWait(*director) = {peerOf(g)};
    g.send(encodeChapterDone());
    coopTurns(3);
    EXPECT_TRUE(qor::coop::CoopDirectorTestAccess::sceneWait(*director).empty());
}

} // namespace
} // namespace qor::coop::test
