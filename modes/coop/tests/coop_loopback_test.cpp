// The co-op campaign between real protocol clients and a real game host
// over loopback UDP: the host's own player and a guest whose client asked
// for the co-op client, and a stock guest. Bounded in time.

#include "modes/coop/client/coop_client.h"
#include "modes/coop/coop_entry.h"
#include "modes/coop/tests/coop_fixture.h"

#include "server/host/tests/udp_host_loop.h"

#include "client/headless_client.h"

#include "qor/map/map_writer.h"
#include "qor/net/udp_socket.h"

#include <array>
#include <chrono>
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

TEST_F(CoopTest, ACoopGuestAndAStockGuestJoinOverLoopback) {
    qor::testdata::installTestKeyTable();
    static std::once_flag registered;
    std::call_once(registered, [] { qor::modes::registerMode_coop(qor::modes::registry()); });
    const qor::map::MapImages images =
        qor::map::packMapImages(qor::map::encodeMap(qor::server::test::hostMap().build(), things),
                                qor::StockKeys(qor::testdata::testKeyTable()));
    const std::filesystem::path mapFile = qor::map::saveMapFiles(folder / "maps", "arena", images, "co-op test");
    director =
        std::make_unique<CoopDirector>(CoopDirector::Options{}, [this](std::string_view l) { lines.emplace_back(l); });
    qor::server::GameHost::Options o = baseOptions();
    director->configure(o);
    host = std::make_unique<qor::server::GameHost>(things, mapFile, std::move(o));
    director->start(*host);
    qor::server::test::UdpHostLoop loop(*host);

    std::array<Player, 3> players;
    const char* names[] = {"Lead", "Guest", "Stocky"};
    for (std::size_t i = 0; i < players.size(); ++i) {
        Player& p = players[i];
        p.cache = std::make_unique<qor::testdata::TempFolder>("qor-coop-client");
        qor::client::PlayerProfile profile;
        profile.name = names[i];
        profile.playerClass = 1;
        profile.serial = "1234";
        // The map from the players' own maps folder: a solo host sends none.
        p.client = std::make_unique<qor::client::HeadlessClient>(profile, &things, folder / "maps", p.cache->path());
        if (i < 2)
            p.coop = dynamic_cast<CoopClient*>(p.client->modeClient("coop"));
    }
    ASSERT_NE(players[1].coop, nullptr);

    const qor::server::test::LoopbackClock clock{1000};
    auto ms = [&] { return clock.ms(); };
    std::array<std::uint8_t, 4096> buffer{};
    qor::server::test::FrameCadence cadence;
    auto pumpOnce = [&] {
        for (Player& p : players)
            for (auto& d : p.client->takeOutgoing())
                (d.socket == 1 ? p.joinSocket : p.gameSocket).sendTo(loop.endpoint(), d.bytes.data(), d.bytes.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint32_t t = ms();
        const bool frameDue = cadence.due(t);
        loop.pump(t, frameDue);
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
    };
    auto inGame = [&](std::size_t n) {
        std::size_t in = 0;
        for (const auto& [peer, c] : host->clients)
            in += c.inGame;
        return in >= n;
    };
    // The host's own player first (a solo host seats the first to join),
    // then the guests; the first two speak the system's extensions.
    for (std::size_t i = 0; i < players.size(); ++i) {
        Player& p = players[i];
        if (i < 2) {
            const Bytes hello = qor::net::writeClientExtension(ms(), 0, 0, 5, {});
            p.gameSocket.sendTo(loop.endpoint(), hello.data(), hello.size());
        }
        p.client->sendJoin(ms());
        const std::uint32_t deadline = ms() + 20000;
        while (ms() < deadline && !inGame(i + 1))
            pumpOnce();
        std::string why;
        for (const auto& e : p.events)
            why += std::to_string(e.kind) + " " + e.text + "\n";
        ASSERT_TRUE(inGame(i + 1)) << names[i] << " " << static_cast<int>(p.client->state) << "\n" << why;
    }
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
    std::size_t told = 0;
    for (const auto& e : players[2].events)
        told += e.text.find(kArrival) != std::string::npos;
    EXPECT_EQ(told, 1u);
    EXPECT_TRUE(logged("co-op: Stocky joined the party (3 of 4)"));
}

} // namespace
} // namespace qor::coop::test
