#include "fake_lobby_server.h"

#include "qor/core/byte_writer.h"
#include "qor/lobby/game_finder.h"
#include "qor/lobby/game_topic.h"
#include "qor/net/connection_messages.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qor::lobby {
namespace {

using testing::FakeLobbyServer;
using testing::kLoopback;

// A host on the loopback address that answers discovery pings as the stock
// game does and, when it has an extension, the extension request too.
class FakeHost {
public:
    explicit FakeHost(std::string name, std::optional<net::ServerExtension> extension = {})
        : socket_(net::UdpSocket::open(0, true)), name_(std::move(name)), extension_(std::move(extension)) {}
    net::Endpoint endpoint() const { return {kLoopback, socket_.localPort()}; }
    std::string endpointText() const { return "127.0.0.1:" + std::to_string(socket_.localPort()); }

    void pump(bool answering = true) {
        std::array<std::uint8_t, 2048> buffer{};
        while (auto got = socket_.receiveFrom(buffer.data(), buffer.size())) {
            // Parallel tests share the loopback: a port this host took may
            // still get a late ask of another test's search.
            if (firstAskerOnly && asker_ && got->first != *asker_)
                continue;
            if (!asker_)
                asker_ = got->first;
            const std::span<const std::uint8_t> d(buffer.data(), got->second);
            if (d.size() == 12 && d[2] == 0x0C) {
                ++discoveries;
                if (answering)
                    answerInfo(got->first, d[8] | d[9] << 8 | d[10] << 16 | std::uint32_t(d[11]) << 24);
            } else if (auto header = net::readExtensionHeader(d, net::kClientBlockMagic)) {
                ++extensionRequests;
                if (answering && extension_) {
                    const auto reply = net::writeServerExtension(header->token, *extension_);
                    socket_.sendTo(got->first, reply.data(), reply.size());
                }
            }
        }
    }

    int discoveries = 0;
    int extensionRequests = 0;
    // Counts only the asks of the first socket that asked.
    bool firstAskerOnly = false;

private:
    std::optional<net::Endpoint> asker_;
    void answerInfo(const net::Endpoint& to, std::uint32_t nonce) {
        net::ServerInfo info;
        info.peerCount = 2;
        info.playerLimit = 16;
        std::memcpy(info.mapName.data(), "estate", 6);
        info.gameFlags = 0x20;
        info.token = nonce;
        info.gameName.assign(name_.begin(), name_.end());
        info.gameName.push_back(0);
        ByteWriter w;
        w.putU8(0);
        w.putU8(0);
        net::encode(info, w);
        socket_.sendTo(to, w.bytes.data(), w.bytes.size());
    }

    net::UdpSocket socket_;
    std::string name_;
    std::optional<net::ServerExtension> extension_;
};

std::uint32_t realMs() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return 5000 + static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

const FoundGame* recordOf(const GameFinder& finder, const net::Endpoint& endpoint) {
    for (const FoundGame& game : finder.games())
        if (game.endpoint == endpoint)
            return &game;
    return nullptr;
}

GameFinder::Options quietOptions() {
    GameFinder::Options o;
    o.useLobby = false;
    o.useLan = false;
    return o;
}

std::vector<std::uint8_t> infoAnswer(std::uint32_t nonce, std::string_view name) {
    net::ServerInfo info;
    info.peerCount = 1;
    info.playerLimit = 8;
    info.token = nonce;
    info.gameName.assign(name.begin(), name.end());
    ByteWriter w;
    w.putU8(0);
    w.putU8(0);
    net::encode(info, w);
    return w.bytes;
}

TEST(GameFinder, EverySourceMeetsInOneRecordPerHost) {
    net::ServerExtension ext;
    ext.version = 5;
    ext.rateMultiplier = 2;
    ext.hostFeatures = 0x21;
    ext.minLevel = 3;
    ext.ownLevel = 7;
    ext.keyId = 0x1234;
    FakeHost ours("Our host", ext);
    FakeHost stock("Stock host");

    GameFinder::Options o;
    o.useLobby = true;
    o.useLan = true;
    o.lanTarget = ours.endpoint();
    // A label longer than the 63 octets a host name may hold: the look-up
    // fails on this machine, without asking a name server.
    const std::string unknown = std::string(64, 'x') + ".invalid";
    o.servers = {ours.endpointText(), stock.endpointText(), unknown, "127.0.0.1:", "127.0.0.1:70000"};
    GameFinder finder(std::move(o));
    GameInfo listed;
    listed.endpoint = ours.endpoint();
    listed.name = "from the lobby";
    listed.channel = "#Ann's_game";
    listed.hostLogin = "Ann";
    const std::vector<GameInfo> lobbyGames{listed};
    finder.refresh(realMs(), &lobbyGames);
    EXPECT_EQ(finder.games().size(), 2u); // before any answer: the list's and the lobby's
    EXPECT_EQ(recordOf(finder, stock.endpoint())->name, stock.endpointText());

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until && finder.busy()) {
        finder.poll(realMs());
        ours.pump();
        stock.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(finder.busy());
    ASSERT_EQ(finder.games().size(), 2u);
    const FoundGame* a = recordOf(finder, ours.endpoint());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sources, 7u);
    EXPECT_TRUE(a->answered);
    EXPECT_TRUE(a->ping);
    EXPECT_EQ(a->name, "Our host");
    EXPECT_EQ(a->map, "estate");
    EXPECT_EQ(a->players, 2u);
    EXPECT_EQ(a->channel, "#Ann's_game"); // the lobby's texts stay
    EXPECT_EQ(a->hostLogin, "Ann");
    ASSERT_TRUE(a->extension);
    EXPECT_EQ(a->extension->hostFeatures, 0x21u);
    EXPECT_EQ(a->extension->minLevel, 3);
    EXPECT_EQ(a->extension->keyId, 0x1234u);
    const FoundGame* b = recordOf(finder, stock.endpoint());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->sources, kFromServerList);
    EXPECT_TRUE(b->answered);
    EXPECT_FALSE(b->extension);
    EXPECT_EQ(b->name, "Stock host");

    const auto messages = finder.takeMessages();
    EXPECT_EQ(messages, (std::vector<std::string>{"can't resolve " + unknown, "can't resolve 127.0.0.1:",
                                                  "can't resolve 127.0.0.1:70000", "ZIRV: 1 game(s)"}));
    EXPECT_TRUE(finder.takeMessages().empty());
}

TEST(GameFinder, ASilentHostIsAskedThreeTimesASecondApart) {
    FakeHost silent("silent");
    silent.firstAskerOnly = true;
    GameFinder::Options o = quietOptions();
    o.servers = {silent.endpointText()};
    GameFinder finder(std::move(o));
    const std::uint32_t t0 = 0xFFFFFF00u; // the tick wraps during the search
    finder.refresh(t0, nullptr);
    struct Step {
        std::uint32_t at;
        int asked;
        bool busy;
    };
    const Step steps[] = {{0, 1, true},    {500, 1, true},  {999, 1, true},  {1000, 2, true},
                          {1999, 2, true}, {2000, 3, true}, {2999, 3, true}, {3000, 3, false}};
    for (const Step& s : steps) {
        finder.poll(t0 + s.at);
        // A loaded machine can hold a loopback datagram back for a while: wait
        // for the asks expected, then a moment more for any that should not be.
        testing::within([&] {
            silent.pump(false);
            return silent.discoveries >= s.asked && silent.extensionRequests >= s.asked;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        silent.pump(false);
        EXPECT_EQ(silent.discoveries, s.asked) << s.at;
        EXPECT_EQ(silent.extensionRequests, s.asked) << s.at;
        EXPECT_EQ(finder.busy(), s.busy) << s.at;
        if (!finder.pending().empty()) {
            EXPECT_EQ(finder.pending().begin()->second.attempts, static_cast<std::uint32_t>(s.asked)) << s.at;
        }
    }
    ASSERT_EQ(finder.games().size(), 1u);
    EXPECT_FALSE(finder.games()[0].answered);
    EXPECT_FALSE(finder.games()[0].ping);
}

TEST(GameFinder, MatchesAnswersByNonce) {
    GameFinder::Options o = quietOptions();
    o.servers = {"127.0.0.1:30001"};
    o.useLan = true;
    o.lanTarget = net::Endpoint{kLoopback, 30002};
    GameFinder finder(std::move(o));
    finder.refresh(100, nullptr);
    finder.poll(100);
    ASSERT_EQ(finder.pending().size(), 2u);
    std::uint32_t unicast = 0, broadcast = 0;
    for (const auto& [nonce, p] : finder.pending())
        (p.broadcast ? broadcast : unicast) = nonce;
    const net::Endpoint host{kLoopback, 30001};

    // An extension answer before the stock answer, and one of version 1.
    net::ServerExtension v1;
    v1.hostFeatures = 1;
    finder.onDatagram(host, net::writeServerExtension(unicast, v1), 110);
    const FoundGame* game = recordOf(finder, host);
    ASSERT_TRUE(game && game->extension);
    EXPECT_EQ(game->extension->version, 1);
    EXPECT_EQ(game->extension->packTypes, 0u);
    EXPECT_EQ(game->extension->keyId, 0u);
    EXPECT_FALSE(game->answered);

    finder.onDatagram(host, infoAnswer(unicast, "Host"), 150);
    game = recordOf(finder, host);
    EXPECT_TRUE(game->answered);
    EXPECT_EQ(game->ping, 50u);
    EXPECT_EQ(game->sources, kFromServerList);
    EXPECT_EQ(finder.pending().size(), 1u);
    // Answered once: a second answer with that nonce, from anywhere, is dropped.
    finder.onDatagram({kLoopback, 30009}, infoAnswer(unicast, "Late"), 160);
    EXPECT_FALSE(recordOf(finder, {kLoopback, 30009}));
    // The extension nonce stays known: a later extension answer still lands.
    net::ServerExtension v4;
    v4.minLevel = 8;
    v4.ownLevel = 7;
    finder.onDatagram(host, net::writeServerExtension(unicast, v4), 170);
    EXPECT_EQ(recordOf(finder, host)->extension->minLevel, 8);
    // A version 4 block that ends after its text is no answer.
    auto cut = net::writeServerExtension(unicast, v4);
    cut.resize(cut.size() - 4);
    finder.onDatagram(host, cut, 171);
    EXPECT_EQ(recordOf(finder, host)->extension->version, 4);
    // Unknown nonces and stray bytes change nothing.
    finder.onDatagram({kLoopback, 30010}, infoAnswer(unicast ^ 0x55, "Stray"), 172);
    finder.onDatagram({kLoopback, 30010}, net::writeServerExtension(unicast ^ 0x55, v1), 172);
    finder.onDatagram({kLoopback, 30010}, std::vector<std::uint8_t>{0, 0, 0x0D, 1}, 172);
    EXPECT_EQ(finder.games().size(), 1u);

    // Two hosts answer one broadcast: a record each; the broadcast keeps listening.
    finder.onDatagram({0x0A000001, 18590}, infoAnswer(broadcast, "One"), 200);
    finder.onDatagram({0x0A000002, 18590}, infoAnswer(broadcast, "Two"), 300);
    EXPECT_EQ(recordOf(finder, {0x0A000001, 18590})->sources, kFromLan);
    EXPECT_EQ(recordOf(finder, {0x0A000002, 18590})->ping, 200u);
    EXPECT_TRUE(finder.pending().contains(broadcast));
    finder.poll(100 + 1499);
    EXPECT_TRUE(finder.pending().contains(broadcast));
    finder.poll(100 + 1500);
    EXPECT_FALSE(finder.pending().contains(broadcast));
    finder.onDatagram({0x0A000003, 18590}, infoAnswer(broadcast, "Too late"), 1700);
    EXPECT_FALSE(recordOf(finder, {0x0A000003, 18590}));

    // A refresh forgets the nonces.
    finder.refresh(2000, nullptr);
    finder.onDatagram(host, net::writeServerExtension(unicast, v1), 2001);
    ASSERT_TRUE(recordOf(finder, host));
    EXPECT_FALSE(recordOf(finder, host)->extension);
}

TEST(GameFinder, OuterInputIsBounded) {
    GameFinder::Options o = quietOptions();
    // On 127.0.0.2, where no other test's host (bound to 127.0.0.1) can
    // answer a ping and take an endpoint out of the pending list.
    for (int i = 0; i < 600; ++i)
        o.servers.push_back("127.0.0.2:" + std::to_string(40000 + i));
    o.useLan = true;
    o.lanTarget = net::Endpoint{kLoopback, 39999};
    GameFinder finder(std::move(o));
    finder.refresh(0, nullptr);
    finder.poll(0);
    EXPECT_EQ(finder.pending().size(), GameFinder::kMaxPingedEndpoints);
    std::uint32_t broadcast = 0;
    for (const auto& [nonce, p] : finder.pending())
        if (p.broadcast)
            broadcast = nonce;
    ASSERT_NE(broadcast, 0u);
    // Answers to the broadcast from ever new senders stop making records at the bound.
    for (std::uint32_t i = 0; i < 3000; ++i)
        finder.onDatagram({0x0B000000 + i, 18590}, infoAnswer(broadcast, "x"), 1);
    EXPECT_EQ(finder.games().size(), GameFinder::kMaxGames);
    // Retries stay within the endpoints pinged.
    finder.poll(1000);
    EXPECT_LE(finder.pending().size(), GameFinder::kMaxPingedEndpoints);
}

TEST(GameFinder, ReadsTheLobbysListWithALoginOfItsOwn) {
    FakeLobbyServer server;
    GameInfo hosted;
    hosted.name = "Ann's game";
    hosted.map = "estate";
    hosted.endpoint.port = 30111;
    hosted.players = 3;
    hosted.maxPlayers = 8;
    std::array<std::uint8_t, kGameRecordSize> record{};
    encodeGameRecord(record, hosted, 0);
    server.topics()["#Ann's_game"] = encodeGameTopic(record.data(), record.size());

    GameFinder::Options o = quietOptions();
    o.useLobby = true;
    o.lobby = server.settings();
    GameFinder finder(std::move(o));
    finder.refresh(0, nullptr);
    EXPECT_TRUE(finder.busy());
    ASSERT_TRUE(testing::within([&] {
        server.pump();
        finder.poll(10);
        return !finder.lobbySessionRunning();
    }));
    const auto messages = finder.takeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].starts_with("ZIRV: logging in as QoRList")) << messages[0];
    EXPECT_EQ(messages[0].size(), std::string("ZIRV: logging in as QoRList").size() + 2);
    EXPECT_EQ(messages[1], "ZIRV: 1 game(s)");
    const net::Endpoint where{kLoopback, 30111};
    const FoundGame* game = recordOf(finder, where);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->sources, kFromLobby);
    EXPECT_EQ(game->name, "Ann's game");
    EXPECT_EQ(game->hostLogin, "Ann");
    ASSERT_EQ(finder.pending().size(), 1u); // pinged at once
    EXPECT_EQ(finder.pending().begin()->second.endpoint, where);
}

TEST(GameFinder, ALobbyRecordNeverOverwritesAHostsOwnAnswer) {
    FakeHost host("Own name");
    FakeLobbyServer server;
    GameInfo listed;
    listed.name = "Lobby name";
    listed.endpoint.port = host.endpoint().port;
    std::array<std::uint8_t, kGameRecordSize> record{};
    encodeGameRecord(record, listed, 0);
    server.topics()["#Ann's_game"] = encodeGameTopic(record.data(), record.size());

    GameFinder::Options o = quietOptions();
    o.useLobby = true;
    o.lobby = server.settings();
    o.servers = {host.endpointText()};
    GameFinder finder(std::move(o));
    finder.refresh(realMs(), nullptr);
    // The host answers first; the lobby server is not read meanwhile.
    ASSERT_TRUE(testing::within([&] {
        finder.poll(realMs());
        host.pump();
        return recordOf(finder, host.endpoint())->answered;
    }));
    const int asked = host.discoveries;
    ASSERT_TRUE(testing::within([&] {
        server.pump();
        finder.poll(realMs());
        return !finder.lobbySessionRunning();
    }));
    const FoundGame* game = recordOf(finder, host.endpoint());
    EXPECT_EQ(game->name, "Own name");
    EXPECT_EQ(game->sources, kFromLobby | kFromServerList);
    EXPECT_EQ(finder.games().size(), 1u);
    testing::within([&] {
        host.pump(false);
        return host.discoveries > asked;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    host.pump(false);
    EXPECT_EQ(host.discoveries, asked + 1); // pinged again for the lobby's record
}

TEST(GameFinder, LobbySessionEndings) {
    {
        // No answer within 15 s.
        FakeLobbyServer server;
        server.greet = false;
        GameFinder::Options o = quietOptions();
        o.useLobby = true;
        o.lobby = server.settings();
        o.login = "Ann";
        o.password = "secret";
        GameFinder finder(std::move(o));
        finder.refresh(0, nullptr);
        for (std::uint32_t t : {10u, 15000u}) {
            server.pump();
            finder.poll(t);
        }
        EXPECT_TRUE(finder.lobbySessionRunning());
        finder.poll(15001);
        EXPECT_FALSE(finder.busy());
        EXPECT_EQ(finder.takeMessages(), (std::vector<std::string>{"ZIRV: logging in as Ann", "ZIRV: timed out"}));
    }
    {
        // Switched off during a session: it ends without a word, and the next refresh asks no lobby.
        FakeLobbyServer server;
        GameFinder::Options o = quietOptions();
        o.useLobby = true;
        o.lobby = server.settings();
        GameFinder finder(std::move(o));
        finder.refresh(0, nullptr);
        finder.setLobbyEnabled(false);
        EXPECT_FALSE(finder.busy());
        finder.takeMessages();
        finder.refresh(10, nullptr);
        finder.poll(10);
        EXPECT_TRUE(finder.takeMessages().empty());
        const std::vector<GameInfo> list{GameInfo{}};
        finder.refresh(20, &list);
        EXPECT_TRUE(finder.games().empty());
    }
    {
        // No lobby server set.
        GameFinder::Options o = quietOptions();
        o.useLobby = true;
        o.login = "Ann";
        GameFinder finder(std::move(o));
        finder.refresh(0, nullptr);
        finder.poll(1);
        EXPECT_EQ(finder.takeMessages(),
                  (std::vector<std::string>{"ZIRV: logging in as Ann", "ZIRV: no lobby server is set"}));
    }
}

} // namespace
} // namespace qor::lobby
