#include "qor/net/host_transport.h"

#include "host_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

namespace qor::net {
namespace {

using namespace qor::net::testing;
using Kind = HostTransport::EventKind;
using Bytes = testing::Bytes;

TEST(HostTransport, ConnectNeedsARecentJoinOk) {
    HostTransport host(fixedConfig());
    receive(host, kClientAGame, Bytes{0xFF, 0x07, 0x00}, 0);
    EXPECT_EQ(sentTo(host, kClientAGame), (std::vector<Bytes>{{0x00, 0x07, 0x02}}));
    EXPECT_EQ(host.peerCount(), 0);

    // The join request is answered by a lobby ping; its echo gets the
    // JOIN_OK, which lets one connect in from the game socket (same address).
    receive(host, kClientA, tryJoin(3), 100);
    const auto asked = sentTo(host, kClientA);
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].size(), 8u);
    EXPECT_EQ(Bytes(asked[0].begin(), asked[0].begin() + 4), (Bytes{0x00, 0x03, 0x10, 0x00}));
    receive(host, kClientAGame, Bytes{0xFF, 0x00, 0x00}, 150);
    EXPECT_EQ(sentTo(host, kClientAGame), (std::vector<Bytes>{{0x00, 0x00, 0x02}})); // not before the echo
    receive(host, kClientA, pongFor(asked[0]), 150);
    EXPECT_EQ(sentTo(host, kClientA), (std::vector<Bytes>{{0x00, 0x03, 0x14}}));
    receive(host, kClientAGame, Bytes{0xFF, 0x00, 0x00}, 200);
    auto out = sentTo(host, kClientAGame);
    ASSERT_EQ(out.size(), 1u);
    const Bytes& a = out[0];
    ASSERT_EQ(a.size(), 10u);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 9), (Bytes{0x80, 0x00, 0x1F, 0x00, 0x01, 0x01, 0, 0, 0}));
    EXPECT_NE(a[9], 0);
    auto events = host.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::Connected);
    EXPECT_EQ(events[0].peer, 1);

    // One connect for each JOIN_OK.
    const Endpoint otherPort{kClientA.address, 40002};
    receive(host, otherPort, Bytes{0xFF, 0x00, 0x00}, 300);
    EXPECT_EQ(sentTo(host, otherPort), (std::vector<Bytes>{{0x00, 0x00, 0x02}}));

    // A JOIN_OK older than a minute no longer counts.
    answersEchoing(host, kClientB, tryJoin(), 1000);
    receive(host, kClientB, Bytes{0xFF, 0x00, 0x00}, 1000 + 60001);
    EXPECT_EQ(sentTo(host, kClientB), (std::vector<Bytes>{{0x00, 0x00, 0x02}}));
}

TEST(HostTransport, PendingPeersOfAnAddressAreBounded) {
    HostTransport host(fixedConfig(32));
    constexpr std::size_t kMost = HostTransport::kMaxPendingPerAddress;
    std::size_t accepted = 0;
    for (std::uint16_t port = 1; port <= kMost + 2; ++port) {
        const Endpoint join{kClientA.address, static_cast<std::uint16_t>(1000 + port)};
        const Endpoint game{kClientA.address, port};
        if (joinAndConnect(host, join, game, port).id != 0)
            ++accepted;
    }
    EXPECT_EQ(accepted, kMost);
    EXPECT_EQ(host.peerCount(), static_cast<std::int32_t>(kMost));
}

TEST(HostTransport, LowestFreeIdAndFreshPingStats) {
    HostTransport host(fixedConfig(8));
    for (std::uint16_t port = 1; port <= 4; ++port)
        joinAndConnect(host, {kClientB.address + port, 1}, {kClientB.address + port, 2}, 0);
    host.removePeer(3);
    host.takeOutgoing();
    EXPECT_EQ(host.peerCount(), 3);
    const Connected c = joinAndConnect(host, {9, 1}, {9, 2}, 10);
    EXPECT_EQ(c.id, 3);
    EXPECT_EQ(host.pingStats(3).average, 0);
}

TEST(HostTransport, KeysComeFromTheSystemSourceUnlessSeeded) {
    EXPECT_EQ(HostTransport::keyFromDraw(1), 1);
    EXPECT_EQ(HostTransport::keyFromDraw(0xFFFFFFFFu), 255);
    auto keys = [](std::optional<std::uint32_t> seed) {
        HostTransport::Config config = fixedConfig(32);
        config.seed = seed;
        HostTransport host(config);
        std::vector<int> out;
        for (std::uint32_t a = 1; a <= 12; ++a)
            out.push_back(
                joinAndConnect(host, {a, 1}, {a, 2}, static_cast<std::int32_t>(a) * HostTransport::kPendingRoundTripMs)
                    .key);
        return out;
    };
    EXPECT_EQ(keys(7), keys(7));
    EXPECT_NE(keys(std::nullopt), keys(std::nullopt));
    for (int k : keys(std::nullopt))
        EXPECT_NE(k, 0);
}

TEST(HostTransport, RepeatedScrambledConnect) {
    HostTransport host(fixedConfig(1));
    const Connected c = joinAndConnect(host, kClientA, kClientAGame, 0);
    ASSERT_EQ(c.id, 1);
    const Bytes repeat = unscrambled({0xFF, 0x05, 0x00}, c.key);
    receive(host, kClientAGame, repeat, 10);
    EXPECT_EQ(sentTo(host, kClientAGame), (std::vector<Bytes>{unscrambled({0x00, 0x05, 0x02}, c.key)})); // full

    HostTransport roomy(fixedConfig(4));
    const Connected d = joinAndConnect(roomy, kClientA, kClientAGame, 0);
    receive(roomy, kClientAGame, unscrambled({0xFF, 0x05, 0x00}, d.key), 10);
    EXPECT_EQ(sentTo(roomy, kClientAGame), (std::vector<Bytes>{unscrambled({0x00, 0x05, 0x04}, d.key)}));
    roomy.closed = true;
    receive(roomy, kClientAGame, unscrambled({0xFF, 0x05, 0x00}, d.key), 20);
    EXPECT_TRUE(sentTo(roomy, kClientAGame).empty());
}

TEST(HostTransport, LostAcceptanceIsResentInTheClear) {
    HostTransport host(fixedConfig());
    const Connected c = joinAndConnect(host, kClientA, kClientAGame, 0);
    // The client never saw the acceptance and repeats its connect unscrambled.
    receive(host, kClientAGame, Bytes{0xFF, 0x00, 0x00}, 2100);
    auto out = sentTo(host, kClientAGame);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][0], 0x80);
    EXPECT_EQ(out[0][9], c.key);
    // The timed resend of a pending peer's acceptance goes out in the clear too.
    host.tick(2200);
    host.tick(4300);
    host.tick(6400);
    out = sentTo(host, kClientAGame);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], (Bytes{0x80, 0x00, 0x1F, 0x00, 0x01, c.id, 0, 0, 0, c.key}));
    EXPECT_EQ(host.peerCount(), 1);
}

// The clear repeat of the connect is told apart whatever the key: under the
// key 0xFF ^ id it once unscrambled into what passed for the peer's own
// packet, and the acceptance went on scrambled with a key the client never
// got. Walks seeds until every key has been drawn for peers 1 and 2.
TEST(HostTransport, EveryKeyGetsALostAcceptanceResentInTheClear) {
    const Endpoint second{kClientB.address, 40000};
    const Endpoint secondGame{kClientB.address, 40001};
    std::set<int> keysOf[2];
    std::vector<std::string> failures;
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        HostTransport::Config config = fixedConfig();
        config.seed = seed;
        HostTransport host(config);
        const Connected peers[2] = {joinAndConnect(host, kClientA, kClientAGame, 0),
                                    joinAndConnect(host, second, secondGame, 0)};
        const Endpoint games[2] = {kClientAGame, secondGame};
        host.takeOutgoing();
        bool resent[2] = {};
        bool clearAgain[2] = {};
        const auto acceptance = [&](const Connected& c) {
            return Bytes{0x80, 0x00, 0x1F, 0x00, 0x01, c.id, 0, 0, 0, c.key};
        };
        for (int n = 0; n < 2; ++n) {
            ASSERT_EQ(peers[n].id, n + 1);
            keysOf[n].insert(peers[n].key);
            receive(host, games[n], Bytes{0xFF, 0x00, 0x00}, 2100);
            resent[n] = sentTo(host, games[n]) == std::vector<Bytes>{acceptance(peers[n])};
        }
        // The timed resend stays in the clear too, and the client, key in
        // hand, gets in.
        host.tick(2200);
        host.tick(4300);
        host.tick(6400);
        const std::vector<HostTransport::Outgoing> timed = host.takeOutgoing();
        for (int n = 0; n < 2; ++n) {
            const Connected& c = peers[n];
            clearAgain[n] = std::any_of(timed.begin(), timed.end(), [&](const HostTransport::Outgoing& o) {
                return o.endpoint == games[n] && o.bytes == acceptance(c);
            });
            Bytes first{static_cast<std::uint8_t>(c.id | 0x80), 0x01, 0x1F, 0x01};
            const Bytes accept = encodeToBytes(ClientAccept{});
            first.insert(first.end(), accept.begin(), accept.end());
            receive(host, games[n], unscrambled(first, c.key), 6500);
            const bool joined = host.peer(c.id) != nullptr && !host.peer(c.id)->pending;
            if (!resent[n] || !clearAgain[n] || !joined)
                failures.push_back("seed " + std::to_string(seed) + " peer " + std::to_string(c.id) + " key " +
                                   std::to_string(c.key) + (resent[n] ? "" : ", not resent in the clear") +
                                   (clearAgain[n] ? "" : ", timed resend scrambled") + (joined ? "" : ", not joined"));
        }
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first " << failures.front();
    EXPECT_EQ(keysOf[0].size(), 255u);
    EXPECT_EQ(keysOf[1].size(), 255u);
}

// What a pending peer itself sends may read 0xFF, x, 0x00 in the clear too:
// peer 96's first reliable packet under the key 0x1F. It is its CLIENT_ACCEPT,
// not a repeated connect.
TEST(HostTransport, APeersOwnPacketThatLooksLikeAClearConnectIsTaken) {
    // The seed whose 96th key is 0x1F, drawn as the transport draws keys.
    std::uint32_t seed = 1;
    for (;; ++seed) {
        std::mt19937 keys(seed);
        std::uint8_t key = 0;
        for (int n = 0; n < 96; ++n) {
            std::uint32_t draw = 0;
            while (draw == 0)
                draw = keys();
            key = HostTransport::keyFromDraw(draw);
        }
        if (key == 0x1F)
            break;
    }
    HostTransport::Config config = fixedConfig(127);
    config.seed = seed;
    HostTransport host(config);
    for (std::uint32_t n = 1; n < 96; ++n)
        ASSERT_EQ(joinFully(host, {0x0B000000 + n, 1}, {0x0B000000 + n, 2}, 0).id, n);
    const Connected c = joinAndConnect(host, kClientA, kClientAGame, 0);
    ASSERT_EQ(c.id, 96);
    ASSERT_EQ(c.key, 0x1F);
    Bytes first{static_cast<std::uint8_t>(c.id | 0x80), 0x01, 0x1F, 0x01};
    const Bytes accept = encodeToBytes(ClientAccept{});
    first.insert(first.end(), accept.begin(), accept.end());
    const Bytes sent = unscrambled(first, c.key);
    ASSERT_EQ(sent[0], 0xFF);
    ASSERT_EQ(sent[2], 0x00);
    host.takeEvents();
    receive(host, kClientAGame, sent, 10);
    EXPECT_FALSE(host.peer(c.id)->pending);
    const auto events = host.takeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].bytes[0], 0x20);
}

TEST(HostTransport, PendingPeer) {
    HostTransport host(fixedConfig());
    const Connected c = joinAndConnect(host, kClientA, kClientAGame, 0);
    host.takeEvents();
    // An unreliable ping that acknowledges packet 0 reports only the acknowledgement.
    receive(host, kClientAGame, unscrambled({c.id, 0x01, 0x06, 1, 0, 0, 0}, c.key), 10);
    auto events = host.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, (Bytes{0x26, 0x01}));
    // A reliable packet without CLIENT_ACCEPT advances the sequence but reports nothing.
    const std::uint8_t rel = static_cast<std::uint8_t>(c.id | 0x80);
    receive(host, kClientAGame, unscrambled({rel, 0x01, 0x29}, c.key), 20);
    EXPECT_TRUE(host.takeEvents().empty());
    EXPECT_EQ(host.peer(c.id)->channel.expected, 2);
    EXPECT_TRUE(host.peer(c.id)->pending);
    // CLIENT_ACCEPT at offset 4 makes it joined.
    Bytes first{rel, 0x02, 0x1F, 0x01};
    const Bytes accept = encodeToBytes(ClientAccept{});
    first.insert(first.end(), accept.begin(), accept.end());
    receive(host, kClientAGame, unscrambled(first, c.key), 30);
    events = host.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes.size(), 154u);
    EXPECT_FALSE(host.peer(c.id)->pending);
}

struct JoinedHost {
    HostTransport host{fixedConfig()};
    Connected c;
    JoinedHost() {
        c = joinAndConnect(host, kClientA, kClientAGame, 0);
        Bytes first{static_cast<std::uint8_t>(c.id | 0x80), 0x01, 0x1F, 0x01};
        const Bytes accept = encodeToBytes(ClientAccept{});
        first.insert(first.end(), accept.begin(), accept.end());
        receive(host, kClientAGame, unscrambled(first, c.key), 0);
        receive(host, kClientAGame, unscrambled({c.id, 0x01, 0x1F, 0x01}, c.key), 0); // acceptance acknowledged
        host.takeEvents();
        host.takeOutgoing();
    }
};

TEST(HostTransport, JoinedPeerPingAndAck) {
    JoinedHost j;
    const std::uint8_t msg = 0x36;
    j.host.sendReliable(j.c.id, &msg, 1); // packet 1
    j.host.tick(1);
    j.host.takeOutgoing();
    const std::uint8_t rel = static_cast<std::uint8_t>(j.c.id | 0x80);
    receive(j.host, kClientAGame, unscrambled({rel, 0x02, 0x1F, 0x02, 0x06, 0x10, 0x20, 0, 0}, j.c.key), 5);
    auto events = j.host.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].bytes, (Bytes{0x26, 0x02}));
    EXPECT_EQ(events[1].bytes, Bytes{0x25});
    auto out = sentTo(j.host, kClientAGame);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(unscrambled(out[0], j.c.key), (Bytes{0x00, 0x03, 0x08, 0x10, 0x20, 0, 0}));
}

TEST(HostTransport, RoundTripSamples) {
    JoinedHost j;
    auto sample = [&](std::uint32_t ping, std::uint32_t back) {
        receive(j.host, kClientAGame,
                unscrambled({j.c.id, 0x01, 0x06, std::uint8_t(ping), std::uint8_t(ping >> 8), 0, 0}, j.c.key), 0);
        receive(j.host, kClientAGame,
                unscrambled({j.c.id, 0x01, 0x09, std::uint8_t(back), std::uint8_t(back >> 8), 0, 0}, j.c.key), 0);
    };
    sample(100, 100);  // 0: ignored
    sample(100, 1100); // 1000: ignored
    EXPECT_EQ(j.host.pingStats(j.c.id).ringIndex, 0);
    for (std::uint32_t d : {10u, 20u, 30u, 40u, 51u})
        sample(100, 100 + d);
    EXPECT_EQ(j.host.pingStats(j.c.id).average, 30);
}

TEST(HostTransport, HeldPeerGetsOnlyDuePacketsOncePerSecond) {
    JoinedHost j;
    j.host.tick(0); // starts the resend timer
    const std::uint8_t msg = 0x36;
    ASSERT_TRUE(j.host.sendReliable(j.c.id, &msg, 1));
    j.host.tick(10);
    j.host.takeOutgoing();
    j.host.setHeld(j.c.id, true);
    ASSERT_TRUE(j.host.sendUnreliable(j.c.id, &msg, 1));
    int sends = 0;
    for (std::int32_t t = 20; t <= 2600; t += 33) {
        j.host.tick(t);
        for (auto& d : sentTo(j.host, kClientAGame)) {
            EXPECT_EQ(unscrambled(d, j.c.key)[0], 0x80); // no unreliable data while held
            ++sends;
        }
    }
    EXPECT_EQ(sends, 1);
}

TEST(HostTransport, RemovePeerSendsDueDataAndClose) {
    JoinedHost j;
    const std::uint8_t msg = 0x36;
    j.host.sendReliable(j.c.id, &msg, 1);
    j.host.removePeer(j.c.id);
    auto out = sentTo(j.host, kClientAGame);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(unscrambled(out[0], j.c.key)[2], 0x36);
    EXPECT_EQ(unscrambled(out[1], j.c.key), (Bytes{0x00, 0x02, 0x0B}));
    EXPECT_TRUE(j.host.takeEvents().empty());
    EXPECT_EQ(j.host.peerCount(), 0);
}

TEST(HostTransport, ClientCloseAndStalePending) {
    JoinedHost j;
    receive(j.host, kClientAGame, unscrambled({j.c.id, 0x01, 0x0A}, j.c.key), 5);
    auto events = j.host.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::Closed);
    EXPECT_EQ(j.host.peerCount(), 0);

    HostTransport host(fixedConfig());
    host.frame = 100;
    joinAndConnect(host, kClientA, kClientAGame, 0);
    host.frame = 400;
    host.dropStalePending();
    EXPECT_EQ(host.peerCount(), 1);
    host.frame = 401;
    host.dropStalePending();
    EXPECT_EQ(host.peerCount(), 0);
}

TEST(HostTransport, ClosedHostStillAnswersJoins) {
    HostTransport host(fixedConfig());
    host.closed = true;
    receive(host, kClientA, tryJoin(), 0);
    EXPECT_EQ(sentTo(host, kClientA).size(), 1u);
    receive(host, kClientAGame, Bytes{0xFF, 0, 0}, 0);
    EXPECT_TRUE(sentTo(host, kClientAGame).empty());
}

TEST(HostTransport, MalformedDatagramsLeaveNoTrace) {
    JoinedHost j;
    for (const Bytes& d : std::vector<Bytes>{{}, {0x01}, {0x01, 0x02}, {0x05, 0x00, 0x06}, {0x00, 0x00, 0x0D, 1}}) {
        receive(j.host, kClientAGame, unscrambled(d, j.c.key), 1);
        receive(j.host, kClientB, d, 1);
    }
    EXPECT_TRUE(j.host.takeEvents().empty());
    EXPECT_TRUE(j.host.takeOutgoing().empty());
    EXPECT_EQ(j.host.peerCount(), 1);
}

} // namespace
} // namespace qor::net
