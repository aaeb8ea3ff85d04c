// A newcomer's first state: which marks of the others it is told about.

#include "server/host/tests/host_fixture.h"

#include "server/world/camper_alarm.h"
#include "server/world/text_messages.h"

#include "qor/net/player_input.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>

namespace qor::server::test {
namespace {

class ClientArrivalTest : public HostTest {};

TEST_F(ClientArrivalTest, ANewcomerSeesTheCampersMarkWhereTheAlarmRuns) {
    struct Case {
        const char* what;
        std::uint32_t gameFlags;
        std::uint32_t switches;
        bool told;
    };
    const Case cases[] = {
        {"elimination", 0x400, 0, true},
        {"capture the flag", 0x20, 0, true},
        {"deathmatch with the alarm switched on", 0x100, 0x2000, true},
        {"deathmatch without it", 0x100, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clients.clear();
        GameHost::Options o = baseOptions();
        o.gameFlags = k.gameFlags;
        o.switches = k.switches;
        start(o);
        // The map chooses the game's mode; the case's mode is set on the world.
        host->world().flags = (host->world().flags & ~world_flag::ModeMask) | k.gameFlags;
        TestClient& camper = join(u"Camper");
        arrive(camper);
        ASSERT_NE(hosted(camper), nullptr);
        ServerObject* unit = host->world().objectById(hosted(camper)->objectId);
        ASSERT_NE(unit, nullptr);
        TestClient& late = join(u"Late");
        arrive(late);
        // The first state again (a client may ask twice), with the camper
        // marked at that moment.
        unit->playerData->camperMarked = 1;
        host->sendMotd(hosted(late)->peer);
        turns(2);
        const Bytes mark = interestingIdMessage(*unit, true);
        const std::vector<Bytes> got = late.messagesWithCode(mark[0]);
        EXPECT_EQ(std::count(got.begin(), got.end(), mark), k.told ? 1 : 0);
    }
}

} // namespace
} // namespace qor::server::test

namespace qor::server::test {
namespace {

constexpr std::uint32_t kInvulnerable = 23;

// A client's ready counts once a map: sent again and again, it buys its
// player no fresh invulnerability, and the map's change counts it anew.
TEST_F(ClientArrivalTest, AClientsReadySentTenTimesCountsOnceAMap) {
    start();
    TestClient& a = joinSystem(u"Alice");
    arrive(a);
    ServerObject* unit = host->world().objectById(hosted(a)->objectId);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->enchantments >> kInvulnerable & 1);
    // The map's start protects him until he first strikes; his ready's own
    // five seconds then run out.
    const Bytes strike = qor::net::encodePlayerInput({{6, 0}});
    Bytes input{0x3F, static_cast<std::uint8_t>(strike.size())};
    input.insert(input.end(), strike.begin(), strike.end());
    a.sendNow(input);
    turns(160);
    ASSERT_FALSE(unit->enchantments >> kInvulnerable & 1);
    const std::size_t voteStates = a.count(0xF3);
    ASSERT_GT(voteStates, 0u);
    for (int i = 0; i < 10; ++i) {
        a.send({0xC0});
        turns(6);
        EXPECT_FALSE(unit->enchantments >> kInvulnerable & 1) << "ready number " << i + 2;
    }
    // Nor is what his arrival handed out handed out again.
    EXPECT_EQ(a.count(0xF3), voteStates);

    // A new map: his client loads it and is ready on it once more.
    host->requestMapChange(std::string("arena"));
    for (int i = 0; i < 10 && hosted(a)->inGame; ++i)
        turn();
    ASSERT_FALSE(hosted(a)->inGame);
    a.send({0xC0});
    turns(3);
    EXPECT_TRUE(hosted(a)->inGame);
    unit = host->world().objectById(hosted(a)->objectId);
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->enchantments >> kInvulnerable & 1);
}

// A stock client at a game that needs this system's client is told why in
// its chat as the host's line, once, beside the notice it was shown.
TEST_F(ClientArrivalTest, AStockClientAtAModThatNeedsOursIsToldInItsChat) {
    GameHost::Options o = baseOptions();
    o.systemClientNotice = GameHost::SystemClientNotice{
        "This game is a QoR Core mod (Owned Book). Get the free QoR Core client and "
        "join again.",
        15000, 120000};
    start(o);
    TestClient& stock = join(u"Stocky");
    TestClient& ours = joinSystem(u"Ours");
    arrive(stock);
    arrive(ours);
    const Bytes line = packText16(qor::strings::toUtf16(o.systemClientNotice->text), 0);
    const auto heard = [&](const TestClient& c) {
        const std::vector<Bytes> got = c.messagesWithCode(0xA8);
        return std::count(got.begin(), got.end(), line);
    };
    EXPECT_EQ(heard(stock), 1);
    EXPECT_EQ(heard(ours), 0);
    ASSERT_TRUE(host->noticeClients.count(hosted(stock)->peer));
    EXPECT_TRUE(host->noticeClients[hosted(stock)->peer].timed);
    // Taken out of play, as before.
    const ServerObject* unit = host->world().objectById(hosted(stock)->objectId);
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->playerData->stateFlags & 0x1);
}

} // namespace
} // namespace qor::server::test
