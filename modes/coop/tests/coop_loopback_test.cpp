// The co-op campaign between real protocol clients and a real game host
// over loopback UDP: the host's own player and a guest whose client asked
// for the co-op client, and a stock guest. Bounded in time.

#include "modes/coop/client/coop_client.h"
#include "modes/coop/coop_entry.h"
#include "modes/coop/tests/coop_director_test_access.h"
#include "modes/coop/tests/coop_fixture.h"

#include "server/host/tests/udp_host_loop.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"

#include "client/headless_client.h"

#include "qor/map/map_writer.h"
#include "qor/net/udp_socket.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>

namespace qor::coop::test {
namespace {

constexpr const char* kArrival = "Co-op campaign: only the host can start story scenes.";

struct Player {
    std::unique_ptr<qor::testdata::TempFolder> cache;
    std::unique_ptr<qor::client::HeadlessClient> client;
    qor::net::UdpSocket joinSocket = qor::net::UdpSocket::open(0, true);
    qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);
    std::vector<qor::client::ClientEvent> events;
    CoopClient* coop = nullptr;
};

// The host over loopback UDP with three protocol clients: the host's own
// player, a guest of this system with the co-op client and a stock guest.
class CoopLoopback : public CoopTest {
protected:
    std::array<Player, 3> players;
    std::unique_ptr<qor::server::test::UdpHostLoop> loop;
    qor::server::test::LoopbackClock clock{1000};
    qor::server::test::FrameCadence cadence;
    std::array<std::uint8_t, 4096> buffer{};
    const char* names[3] = {"Lead", "Guest", "Stocky"};

    std::uint32_t ms() const { return clock.ms(); }
    std::filesystem::path saveMap(const qor::testdata::MapBuilder& map, const std::string& name) {
        const qor::map::MapImages images = qor::map::packMapImages(qor::map::encodeMap(map.build(), things),
                                                                   qor::StockKeys(qor::testdata::testKeyTable()));
        return qor::map::saveMapFiles(folder / "maps", name, images, "co-op test");
    }
    void startHost(const std::filesystem::path& mapFile, const std::filesystem::path& saves = {}) {
        qor::testdata::installTestKeyTable();
        static std::once_flag registered;
        std::call_once(registered, [] { qor::modes::registerMode_coop(qor::modes::registry()); });
        director = std::make_unique<CoopDirector>(CoopDirector::Options{},
                                                  [this](std::string_view l) { lines.emplace_back(l); });
        qor::server::GameHost::Options o = baseOptions();
        o.saveFolder = saves;
        director->configure(o);
        host = std::make_unique<qor::server::GameHost>(things, mapFile, std::move(o));
        director->start(*host);
        loop = std::make_unique<qor::server::test::UdpHostLoop>(*host);
        for (std::size_t i = 0; i < players.size(); ++i) {
            Player& p = players[i];
            p.cache = std::make_unique<qor::testdata::TempFolder>("qor-coop-client");
            qor::client::PlayerProfile profile;
            profile.name = names[i];
            profile.playerClass = 1;
            profile.serial = "1234";
            // The map from the players' own maps folder: a solo host sends none.
            p.client =
                std::make_unique<qor::client::HeadlessClient>(profile, &things, folder / "maps", p.cache->path());
            if (i < 2)
                p.coop = dynamic_cast<CoopClient*>(p.client->modeClient("coop"));
        }
    }
    void pumpOnce() {
        for (Player& p : players)
            for (auto& d : p.client->takeOutgoing())
                (d.socket == 1 ? p.joinSocket : p.gameSocket).sendTo(loop->endpoint(), d.bytes.data(), d.bytes.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint32_t t = ms();
        const bool frameDue = cadence.due(t);
        loop->pump(t, frameDue);
        if (frameDue)
            director->tick(*host, t);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (Player& p : players) {
            while (auto got = p.joinSocket.receiveFrom(buffer.data(), buffer.size()))
                p.client->onLobbyDatagram(buffer.data(), got->second);
            while (auto got = p.gameSocket.receiveFrom(buffer.data(), buffer.size()))
                if (!qor::net::readServerExtension({buffer.data(), got->second}).valid)
                    p.client->onDatagram(buffer.data(), got->second, ms());
            p.client->step(ms());
            for (auto& e : p.client->takeEvents())
                p.events.push_back(std::move(e));
        }
    }
    bool inGame(std::size_t n) const {
        std::size_t in = 0;
        for (const auto& [peer, c] : host->clients)
            in += c.inGame;
        return in >= n;
    }
    // Pumps until `done` or `seconds` have passed; whether it came.
    template <typename Done>
    bool pumpUntil(Done done, std::uint32_t seconds) {
        const std::uint32_t deadline = ms() + seconds * 1000;
        while (ms() < deadline && !done())
            pumpOnce();
        return done();
    }
    // The host's own player first (a solo host seats the first to join),
    // then the guests; the first two speak the system's extensions.
    void joinAll() {
        ASSERT_NE(players[1].coop, nullptr);
        for (std::size_t i = 0; i < players.size(); ++i) {
            Player& p = players[i];
            if (i < 2) {
                const Bytes hello = qor::net::writeClientExtension(ms(), 0, 0, 5, {});
                p.gameSocket.sendTo(loop->endpoint(), hello.data(), hello.size());
            }
            p.client->sendJoin(ms());
            pumpUntil([&] { return inGame(i + 1); }, 20);
            std::string why;
            for (const auto& e : p.events)
                why += std::to_string(e.kind) + " " + e.text + "\n";
            ASSERT_TRUE(inGame(i + 1)) << names[i] << " " << static_cast<int>(p.client->state) << "\n" << why;
        }
    }
    std::size_t stockTold(std::string_view text) const {
        std::size_t told = 0;
        for (const auto& e : players[2].events)
            told += e.text.find(text) != std::string::npos;
        return told;
    }
};

TEST_F(CoopLoopback, ACoopGuestAndAStockGuestJoin) {
    startHost(saveMap(qor::server::test::hostMap(), "arena"));
    joinAll();
    const std::uint32_t settle = ms() + 1500;
    while (ms() < settle || (ms() < settle + 10000 && players[1].coop->notices.empty()))
        pumpOnce();

    ASSERT_EQ(director->party().size(), 3u);
    EXPECT_TRUE(director->party()[0].isHost);
    EXPECT_TRUE(director->party()[1].coopClient);
    EXPECT_FALSE(director->party()[2].coopClient);
    const qor::server::ServerObject* lead = host->world().localPlayer();
    ASSERT_NE(lead, nullptr);

    const CoopClient& guest = *players[1].coop;
    EXPECT_TRUE(guest.stateKnown);
    EXPECT_EQ(guest.campaignClass, 1);
    EXPECT_EQ(guest.partySize, 4);
    EXPECT_FALSE(guest.isHost);
    EXPECT_FALSE(guest.characterHeld);
    EXPECT_EQ(guest.subject, lead->networkNumber());
    ASSERT_EQ(guest.notices.size(), 1u);
    EXPECT_EQ(guest.notices[0].tag, 1);
    EXPECT_EQ(guest.notices[0].text, kArrival);
    ASSERT_NE(players[0].coop, nullptr);
    EXPECT_TRUE(players[0].coop->isHost);
    EXPECT_TRUE(players[0].coop->notices.empty());
    // The stock guest reads it as a text message.
    EXPECT_EQ(stockTold(kArrival), 1u);
    EXPECT_TRUE(logged("Stocky joined the party (3 of 4)"));
}

// Over two maps: the stock guest falls and is back beside the party; the
// party goes on through a way on, the guests' characters saved in the party
// folder, and the co-op guest's client is handed its file in chunks.
TEST_F(CoopLoopback, ThePartyGoesOnTogetherOverTwoMaps) {
    const std::filesystem::path saves = folder / "saves";
    saveMap(qor::server::test::hostMap(), "next");
    startHost(saveMap(qor::server::test::hostMap(), "arena"), saves);
    joinAll();
    ASSERT_TRUE(pumpUntil([&] { return director->party().size() == 3 && players[1].coop->stateKnown; }, 10));
    // The co-op guest counts as caught up (its client's own character is
    // the fixture's), so its character is the party's to save.
    qor::coop::CoopDirectorTestAccess::partyMembers(*director)[1].caughtUp = true;
    ASSERT_TRUE(pumpUntil([&] { return stockTold(kArrival) == 1; }, 10));
    qor::server::World& w = host->world();
    ASSERT_TRUE(pumpUntil([&] { return w.localPlayer() != nullptr; }, 5));

    // The stock guest falls and is told; back at the return's frame.
    const std::uint8_t stockPeer = director->party()[2].player;
    qor::server::ServerObject* stocky = host->playerObject(stockPeer);
    ASSERT_NE(stocky, nullptr);
    stocky->flags |= qor::server::object_flag::DEAD;
    {
        qor::server::Fight ctx = host->simulation().fight(w.frame);
        EXPECT_FALSE(director->playerDied(ctx, *stocky, false));
    }
    ASSERT_EQ(director->fallen().count(stockPeer), 1u);
    EXPECT_TRUE(pumpUntil([&] { return stockTold("You fell: you'll be back by the party in 10 seconds.") == 1; }, 5));
    w.stepCount = director->fallen().at(stockPeer); // the 300 frames passed
    ASSERT_TRUE(pumpUntil([&] { return director->fallen().empty(); }, 5));
    stocky = host->playerObject(stockPeer);
    ASSERT_NE(stocky, nullptr);
    EXPECT_FALSE(stocky->flags & qor::server::object_flag::DEAD);
    const qor::server::ServerObject* lead = w.localPlayer();
    ASSERT_NE(lead, nullptr);

    // Everyone at the way on in one frame: the party goes, and the exit
    // works as the stock exit does once the hook lets it.
    qor::server::ServerObject* exit = w.spawnObject(things, "TownExit", w.frame, 600, 400);
    ASSERT_NE(exit, nullptr);
    exit->exitMap = qor::server::handlerAtom("next");
    bool went = false;
    for (const PartyMember& m : director->party())
        if (qor::server::ServerObject* u = host->playerObject(m.player); u && !went) {
            qor::server::Fight ctx = host->simulation().fight(w.frame);
            went = director->mayExit(ctx, *exit, *u);
        }
    ASSERT_TRUE(went);
    w.saveName = "WORKING";
    w.requestLevelEnd(1, exit->id, 0, w.frame);
    ASSERT_TRUE(pumpUntil([&] { return host->currentMapName() == "next"; }, 20));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("the party goes on to next (", 0) == 0; }));
    const std::filesystem::path party = saves / "Save" / "WORKING" / "Party";
    EXPECT_TRUE(std::filesystem::exists(party / (characterStem(director->party()[1].key) + ".plr")));
    std::ifstream roll(party / "party.txt");
    std::string line;
    std::size_t records = 0;
    while (std::getline(roll, line)) {
        ++records;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6) << line;
    }
    EXPECT_GE(records, 1u);
    // The co-op guest's client makes its file of the chunks it was handed.
    EXPECT_TRUE(pumpUntil([&] { return players[1].coop->characterReady; }, 10));
    EXPECT_FALSE(players[1].coop->character.empty());
    // On the new map the party stands apart: each member on a spot of its
    // own beside the host, a body's width at least from every other.
    ASSERT_TRUE(pumpUntil([&] { return inGame(3); }, 20));
    std::vector<const qor::server::ServerObject*> units;
    for (const PartyMember& m : director->party())
        if (const qor::server::ServerObject* u = host->playerObject(m.player))
            units.push_back(u);
    ASSERT_EQ(units.size(), 3u);
    for (std::size_t a = 0; a < units.size(); ++a)
        for (std::size_t b = a + 1; b < units.size(); ++b) {
            const float width = std::max(1.0f, 2 * std::max(units[a]->shapeRadius, units[b]->shapeRadius));
            EXPECT_GE(std::hypot(units[a]->x - units[b]->x, units[a]->y - units[b]->y), width)
                << names[a] << " and " << names[b];
        }
}

// The way on as the world's own contacts drive it: a guest on the exit is
// held there standing still, the gathering stays open past the two seconds
// after which an untouched one closes, and with the host on the exit too his
// "?go" takes the party on, the guest's character saved.
TEST_F(CoopLoopback, AGuestStandingOnTheWayOnHoldsItUntilTheHostComes) {
    const std::filesystem::path saves = folder / "saves";
    saveMap(qor::server::test::hostMap(), "next");
    startHost(saveMap(qor::server::test::hostMap(), "arena"), saves);
    joinAll();
    ASSERT_TRUE(pumpUntil([&] { return director->party().size() == 3 && players[1].coop->stateKnown; }, 10));
    // The co-op guest counts as caught up (its client's own character is
    // the fixture's), so its character is the party's to save.
    qor::coop::CoopDirectorTestAccess::partyMembers(*director)[1].caughtUp = true;
    qor::server::World& w = host->world();
    ASSERT_TRUE(pumpUntil([&] { return w.localPlayer() != nullptr; }, 5));
    const auto told = [&](std::string_view text) {
        const auto& n = players[1].coop->notices;
        return std::count_if(n.begin(), n.end(), [&](const auto& e) { return e.text.find(text) != std::string::npos; });
    };

    qor::server::ServerObject* exit = w.spawnObject(things, "TownExit", w.frame, 600, 400);
    ASSERT_NE(exit, nullptr);
    exit->exitMap = qor::server::handlerAtom("next");
    // A pad that players walk onto, as the game's exits are.
    exit->flags |= qor::server::object_flag::ALLOW_OVERLAP;
    // Once the map's start (its autosave) is over, the guest steps onto the
    // exit and stands there quite still.
    ASSERT_TRUE(pumpUntil([&] { return !w.levelEnding() && !(w.flags & qor::server::world_flag::Paused); }, 10));
    qor::server::ServerObject* guest = host->playerObject(director->party()[1].player);
    ASSERT_NE(guest, nullptr);
    // The fixture's players have no collide handler of their own; the
    // game's do, and meet what they stand on.
    for (qor::server::ServerObject* unit : {guest, w.localPlayer()})
        unit->flags &= ~qor::server::object_flag::NO_COLLIDE;
    ASSERT_TRUE(w.teleportObject(*guest, w.frame, 590, 400));
    ASSERT_TRUE(pumpUntil([&] { return told("Guest is at the way to next.") == 1; }, 5));
    const std::uint64_t opened = w.stepCount;
    ASSERT_TRUE(pumpUntil([&] { return w.stepCount > opened + 120; }, 20));
    EXPECT_TRUE(director->wayOn());
    EXPECT_EQ(told("Nobody's at the way on"), 0);
    EXPECT_EQ(host->currentMapName(), "arena");

    // The host on the exit's other side; the stock guest is elsewhere, so
    // the host's "?go" takes the party.
    ASSERT_TRUE(w.teleportObject(*w.localPlayer(), w.frame, 611, 400));
    ASSERT_TRUE(pumpUntil([&] { return w.stepCount > opened + 160; }, 20));
    EXPECT_EQ(host->currentMapName(), "arena");
    players[0].client->sendText("?go", 0);
    ASSERT_TRUE(pumpUntil([&] { return host->currentMapName() == "next"; }, 20));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "the party goes on to next (1 characters saved)"), lines.end())
        << ::testing::PrintToString(lines);
}

} // namespace
} // namespace qor::coop::test
