#include "qor/net/client_connection.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes acceptance(std::uint8_t id, std::uint8_t key) {
    return {0x80, 0x00, 0x1F, 0x00, 0x01, id, 0, 0, 0, key};
}

ClientConnection connected(std::uint8_t id, std::uint8_t key) {
    ClientConnection c;
    c.connect(ClientAccept{}, 0);
    Bytes a = acceptance(id, key);
    c.onDatagram(a.data(), a.size(), 10);
    c.takeOutgoing();
    c.takeReceived();
    return c;
}

TEST(ClientConnection, ConnectRequestIsFFZeroZero) {
    ClientConnection c;
    c.connect(ClientAccept{}, 0);
    auto out = c.takeOutgoing();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].socket, 0);
    EXPECT_EQ(out[0].bytes, (Bytes{0xFF, 0x00, 0x00}));
    EXPECT_EQ(c.state, ClientConnection::State::Connecting);
}

TEST(ClientConnection, AcceptanceThenScrambledFirstPacket) {
    ClientConnection c;
    c.connect(ClientAccept{}, 0);
    c.takeOutgoing();
    Bytes a = acceptance(3, 0x5A);
    c.onDatagram(a.data(), a.size(), 10);
    EXPECT_EQ(c.state, ClientConnection::State::Connected);
    EXPECT_EQ(c.key, 0x5A);
    auto out = c.takeOutgoing();
    ASSERT_EQ(out.size(), 1u);
    // Client id 3, reliable packet 1, scrambled with 0x5A: D9 5B ...
    EXPECT_EQ(out[0].bytes[0], 0xD9);
    EXPECT_EQ(out[0].bytes[1], 0x5B);
    EXPECT_EQ(out[0].bytes[2], 0x1F ^ 0x5A);
    EXPECT_EQ(out[0].bytes.size(), 2u + 2u + 154u);
    EXPECT_EQ(out[0].bytes[4], 0x20 ^ 0x5A);
    for (const auto& p : c.channel.packets)
        EXPECT_NE(p.seq, 0); // the connect request is gone
}

// A forged acceptance must not change a live connection's id or key.
TEST(ClientConnection, AcceptanceTakenOnlyWhileConnecting) {
    ClientConnection c = connected(3, 0x5A);
    Bytes forged{0x80, 0x01, 0x01, 0x09, 0, 0, 0, 0x33};
    for (auto& b : forged)
        b ^= 0x5A;
    c.onDatagram(forged.data(), forged.size(), 20);
    EXPECT_EQ(c.key, 0x5A);
    EXPECT_EQ(c.channel.peerId, 3);
    EXPECT_EQ(c.state, ClientConnection::State::Connected);
}

// With key 1 and packet 1 expected, a clear-text copy of the acceptance would
// unscramble into "reliable packet 1" and stall the host's real packet 1.
TEST(ClientConnection, StaleClearAcceptanceIsDropped) {
    ClientConnection c = connected(3, 0x01);
    ASSERT_EQ(c.channel.expected, 1);
    Bytes again = acceptance(3, 0x01);
    c.onDatagram(again.data(), again.size(), 20);
    EXPECT_EQ(c.channel.expected, 1);
    EXPECT_TRUE(c.takeReceived().empty());
}

TEST(ClientConnection, ConnectTimeout) {
    ClientConnection c;
    c.connect(ClientAccept{}, -100); // the clock may wrap
    c.tick(-100 + 59999);
    EXPECT_EQ(c.state, ClientConnection::State::Connecting);
    c.tick(-100 + 60000);
    EXPECT_EQ(c.state, ClientConnection::State::ConnectFailed);
}

TEST(ClientConnection, PingsEveryTwoSeconds) {
    ClientConnection c = connected(3, 0x5A);
    int pings = 0;
    for (std::int32_t t : {0, 1500, 2000}) {
        c.tick(t);
        for (auto& d : c.takeOutgoing())
            if (d.bytes.size() == 7 && (d.bytes[2] ^ 0x5A) == 0x06)
                ++pings;
        if (t == 1500) {
            EXPECT_EQ(pings, 1);
        }
    }
    EXPECT_EQ(pings, 2);
}

TEST(ClientConnection, PongMatchesOnlyThePendingPing) {
    ClientConnection c = connected(3, 0x5A);
    c.tick(1000);
    c.takeOutgoing();
    auto pong = [&](std::uint32_t t) {
        Bytes d{0x00, 0x00, 0x08, std::uint8_t(t), std::uint8_t(t >> 8), std::uint8_t(t >> 16), std::uint8_t(t >> 24)};
        for (auto& b : d)
            b ^= 0x5A;
        c.onDatagram(d.data(), d.size(), 1040);
    };
    pong(999);
    EXPECT_TRUE(c.takeReceived().empty());
    EXPECT_TRUE(c.takeOutgoing().empty());
    pong(1000);
    auto got = c.takeReceived();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Bytes{0x24, 40, 0, 0, 0}));
    EXPECT_EQ(c.takeOutgoing().size(), 1u);
}

TEST(ClientConnection, JoinExchange) {
    ClientConnection c;
    Bytes error{0x00, 0x00, 0x13, 3};
    c.onJoinDatagram(error.data(), error.size());
    EXPECT_EQ(c.state, ClientConnection::State::Idle);

    c.requestJoin(ServerTryJoin{});
    auto out = c.takeOutgoing();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].socket, 1);
    ASSERT_EQ(out[0].bytes.size(), 2u + 98u);
    EXPECT_EQ(out[0].bytes[2 + 78], 0x9A);

    Bytes ping{0x00, 0x07, 0x10, 0x02, 1, 2, 3, 4, 99};
    c.onJoinDatagram(ping.data(), ping.size());
    out = c.takeOutgoing();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, (Bytes{0x00, 0x07, 0x12, 0x02, 1, 2, 3, 4}));

    c.onJoinDatagram(error.data(), error.size());
    EXPECT_EQ(c.state, ClientConnection::State::JoinRefused);
    EXPECT_EQ(c.failCode, 3);
}

// What the lobby exchange sends again while no answer came, tick by tick
// (every 10 ms), from the request on: copies are the same bytes as the
// first, the join request's copies come after 1 s, then every 2 s, the
// cookie's echo every 2.5 s, and nothing once the host answered for good.
// While a measurement's pings come the host paces it; once they stop for
// 2.5 s the cookie's echo goes again (a host that let the measurement go
// starts it again).
TEST(ClientConnection, LobbyRequestsAndTheCookiesEchoAreRepeatedUntilAnswered) {
    ClientConnection probe;
    probe.requestJoin(ServerTryJoin{});
    const Bytes request = probe.takeOutgoing().at(0).bytes;
    const Bytes cookie{0x00, 0x00, 0x10, 0x00, 0xA1, 0xB2, 0xC3, 0xD4};
    const Bytes echo{0x00, 0x00, 0x12, 0x00, 0xA1, 0xB2, 0xC3, 0xD4};
    const Bytes measured{0x00, 0x00, 0x10, 0x00, 0x10, 0x27, 0x00, 0x00};
    const Bytes measuredEcho{0x00, 0x00, 0x12, 0x00, 0x10, 0x27, 0x00, 0x00};
    const Bytes measured2{0x00, 0x00, 0x10, 0x01, 0x10, 0x27, 0x00, 0x00};
    const Bytes measured2Echo{0x00, 0x00, 0x12, 0x01, 0x10, 0x27, 0x00, 0x00};
    const Bytes measured3{0x00, 0x00, 0x10, 0x02, 0x10, 0x27, 0x00, 0x00};
    const Bytes measured3Echo{0x00, 0x00, 0x12, 0x02, 0x10, 0x27, 0x00, 0x00};
    struct Arrival {
        std::int32_t at;
        Bytes datagram;
        bool password = false; // the owner answers a password request
    };
    struct Sent {
        std::int32_t at;
        Bytes datagram;
    };
    struct Case {
        const char* what;
        std::vector<Arrival> arrivals;
        std::vector<Sent> sent; // in the first 8 s after the request
    };
    const Case cases[] = {
        {"unanswered", {}, {{1000, request}, {3000, request}, {5000, request}, {7000, request}}},
        {"the cookie, then nothing", {{1500, cookie}}, {{1000, request}, {1500, echo}, {4000, echo}, {6500, echo}}},
        {"the cookie twice (a copy of the request answered)",
         {{1500, cookie}, {1700, cookie}},
         {{1000, request}, {1500, echo}, {1700, echo}, {4000, echo}, {6500, echo}}},
        {"the cookie, then a measurement that stops",
         {{500, cookie}, {600, measured}},
         {{500, echo}, {600, measuredEcho}, {3100, echo}, {5600, echo}}},
        {"the cookie, then a measurement ping every second",
         {{500, cookie}, {600, measured}, {1600, measured2}, {2600, measured3}},
         {{500, echo}, {600, measuredEcho}, {1600, measured2Echo}, {2600, measured3Echo}, {5100, echo}, {7600, echo}}},
        {"admitted", {{500, {0x00, 0x00, 0x14}}}, {}},
        {"refused", {{500, {0x00, 0x00, 0x13, 11}}}, {}},
        {"refused without a reason", {{500, {0x00, 0x00, 0x15}}}, {}},
        {"a password asked, given at once",
         {{300, {0x00, 0x00, 0x0F}, true}},
         {{300, Bytes{}}, {1300, request}, {3300, request}, {5300, request}, {7300, request}}},
        {"a password asked, then the cookie",
         {{300, {0x00, 0x00, 0x0F}, true}, {400, cookie}},
         {{300, Bytes{}}, {400, echo}, {2900, echo}, {5400, echo}, {7900, echo}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientConnection client;
        client.requestJoin(ServerTryJoin{});
        client.takeOutgoing();
        std::vector<Sent> sent;
        for (std::int32_t now = 0; now <= 8000; now += 10) {
            for (const Arrival& a : c.arrivals) {
                if (a.at != now)
                    continue;
                client.onJoinDatagram(a.datagram.data(), a.datagram.size());
                if (a.password) {
                    ASSERT_EQ(client.state, ClientConnection::State::PasswordRequired);
                    client.sendPassword(ServerPassword{});
                }
            }
            client.tick(now);
            for (OutgoingDatagram& d : client.takeOutgoing()) {
                EXPECT_EQ(d.socket, 1);
                // The password itself is a fixed record: only its place is checked.
                const bool isPassword = d.bytes.size() >= 3 && d.bytes[2] == 0x11;
                sent.push_back({now, isPassword ? Bytes{} : std::move(d.bytes)});
            }
        }
        ASSERT_EQ(sent.size(), c.sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].at, c.sent[i].at) << i;
            EXPECT_EQ(sent[i].datagram, c.sent[i].datagram) << i;
        }
    }
}

TEST(ClientConnection, RefusalAndCloseEvents) {
    ClientConnection c;
    c.connect(ClientAccept{}, 0);
    Bytes refused{0x00, 0x00, 0x02};
    c.onDatagram(refused.data(), refused.size(), 1);
    EXPECT_EQ(c.state, ClientConnection::State::ConnectFailed);
    EXPECT_EQ(c.failCode, 2);

    ClientConnection d = connected(2, 0x11);
    Bytes close{0x00, 0x00, 0x0B};
    for (auto& b : close)
        b ^= 0x11;
    d.onDatagram(close.data(), close.size(), 5);
    EXPECT_EQ(d.state, ClientConnection::State::Closed);
    EXPECT_EQ(d.takeReceived().back(), Bytes{0x21});
}

} // namespace
} // namespace qor::net
