#include "qor/net/host_transport.h"
#include "qor/net/tests/host_transport_test_access.h"

#include "host_harness.h"

#include "qor/core/endian.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace qor::net {
namespace {

using namespace qor::net::testing;
using Bytes = testing::Bytes;

Bytes refusal(std::uint8_t tag, std::uint8_t reason) {
    return {0x00, tag, 0x13, reason};
}
Bytes joinOk(std::uint8_t tag) {
    return {0x00, tag, 0x14};
}

TEST(JoinHandshake, ServerInfo) {
    HostTransport host(fixedConfig());
    host.serverInfo.playerLimit = 16;
    host.serverInfo.gameName = {'G', 0};
    joinAndConnect(host, kClientA, kClientAGame, 0);
    Bytes shortDiscover = discover(0xA1B2C3D4);
    shortDiscover.pop_back();
    receive(host, kClientB, shortDiscover, 0);
    EXPECT_TRUE(sentTo(host, kClientB).empty());
    receive(host, kClientB, discover(0xA1B2C3D4), 0);
    auto out = sentTo(host, kClientB);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), 2u + 72u);
    EXPECT_EQ(out[0][2], 0x0D);
    EXPECT_EQ(out[0][3], 1); // peers, the pending one included
    EXPECT_EQ(Bytes(out[0].begin() + 2 + 42, out[0].begin() + 2 + 46), (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
}

// Answers larger than their request can't be multiplied towards a forged sender.
TEST(JoinHandshake, AnswersAreLimitedPerAddressAndInAll) {
    HostTransport host(fixedConfig());
    int answered = 0;
    for (int i = 0; i < 10; ++i) {
        receive(host, kClientB, discover(1), 100);
        answered += static_cast<int>(sentTo(host, kClientB).size());
    }
    EXPECT_EQ(answered, 4);
    receive(host, kClientA, discover(1), 100);
    EXPECT_EQ(sentTo(host, kClientA).size(), 1u);
    receive(host, kClientB, discover(1), 1100);
    EXPECT_EQ(sentTo(host, kClientB).size(), 1u);

    host.extensionInfo = ServerExtension{};
    host.packsText = std::string(255, 'p');
    host.packTypes = 1;
    std::size_t bytes = 0;
    for (std::uint32_t a = 1; a <= 2000; ++a) {
        const Bytes hello = writeClientExtension(a, 0, 0, 0, {});
        host.receive({a, 1}, hello.data(), hello.size(), 5000);
        for (auto& o : host.takeOutgoing())
            bytes += o.bytes.size();
    }
    EXPECT_LE(bytes, HostTransport::kAnswerBytesPerSecond);
    EXPECT_GT(bytes, HostTransport::kAnswerBytesPerSecond / 2);
}

// Players behind one address (a household, a LAN party) join together:
// each hello is answered within the address's share, and a hello whose
// answer the limits held back still makes its client one of ours.
TEST(JoinHandshake, SixMembersFromOneAddressAreEachAnsweredAndKnownAsOurs) {
    HostTransport host(fixedConfig(16));
    host.extensionInfo = ServerExtension{};
    constexpr std::uint32_t kHome = 0x0A000009;
    for (std::uint8_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(static_cast<int>(i));
        const std::int32_t now = 100 + i * 150;
        const Endpoint game{kHome, static_cast<std::uint16_t>(50001 + 2 * i)};
        const Endpoint lobby{kHome, static_cast<std::uint16_t>(50000 + 2 * i)};
        // Sent twice, as the program sends it.
        const Bytes hello = writeClientExtension(100u + i, 3, 0, 7, {});
        receive(host, game, hello, now);
        receive(host, game, hello, now);
        const std::vector<Bytes> answers = sentTo(host, game);
        EXPECT_EQ(answers.size(), 2u);
        const Connected c = joinFully(host, lobby, game, now);
        ASSERT_NE(c.id, 0);
        ASSERT_NE(host.peer(c.id), nullptr);
        EXPECT_TRUE(host.peer(c.id)->extended);
        EXPECT_EQ(host.peer(c.id)->level, 7);
    }
}

// Six players behind one router all connect within the same moment, before
// any of them is accepted: each is a pending peer for that moment, and none
// is refused for the others'; the address's peers stay bounded.
TEST(JoinHandshake, SixPlayersOfOneAddressConnectingAtOnceAreAllLetIn) {
    HostTransport host(fixedConfig(16));
    constexpr std::uint32_t kHome = 0x0A000009;
    std::vector<Connected> pending;
    for (std::uint16_t i = 0; i < HostTransport::kMaxPeersPerAddress + 1; ++i) {
        const Endpoint lobby{kHome, static_cast<std::uint16_t>(50000 + 2 * i)};
        const Endpoint game{kHome, static_cast<std::uint16_t>(50001 + 2 * i)};
        pending.push_back(joinAndConnect(host, lobby, game, 100));
    }
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NE(pending[i].id, 0) << "player " << i;
        ASSERT_NE(host.peer(pending[i].id), nullptr);
        EXPECT_TRUE(host.peer(pending[i].id)->pending);
    }
    // Past the address's peers, the next is refused.
    EXPECT_EQ(pending.back().id, 0);
    EXPECT_EQ(host.peerCount(), static_cast<std::int32_t>(HostTransport::kMaxPeersPerAddress));
}

// The ninth player of one address, joined or joining, is refused at his
// join request with the game-is-full code (not left with a connect that
// goes unanswered), and the host's log says why; players of other
// addresses still get in, and a place the address gives up is his again.
TEST(JoinHandshake, TheNinthPlayerOfOneAddressIsToldAtHisJoinRequest) {
    HostTransport host(fixedConfig(16));
    std::vector<std::string> lines;
    host.refusalLog = [&](const std::string& line) { lines.push_back(line); };
    constexpr std::uint32_t kHome = 0x0A000009;
    auto lobby = [](std::uint16_t i) { return Endpoint{kHome, static_cast<std::uint16_t>(50000 + 2 * i)}; };
    auto game = [](std::uint16_t i) { return Endpoint{kHome, static_cast<std::uint16_t>(50001 + 2 * i)}; };
    std::vector<std::uint8_t> ids;
    for (std::uint16_t i = 0; i < HostTransport::kMaxPeersPerAddress; ++i) {
        // Half of them joined, half still pending: each counts.
        const Connected c =
            i % 2 ? joinFully(host, lobby(i), game(i), 100) : joinAndConnect(host, lobby(i), game(i), 100);
        ASSERT_NE(c.id, 0) << "player " << i;
        ids.push_back(c.id);
    }
    host.takeOutgoing();
    const std::uint16_t ninth = HostTransport::kMaxPeersPerAddress;
    EXPECT_EQ(answersEchoing(host, lobby(ninth), tryJoin(3), 200), std::vector<Bytes>{refusal(3, 11)});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "10.0.0.9:" + std::to_string(50000 + 2 * ninth) +
                            " refused: 8 players already play or join from its address");
    EXPECT_EQ(host.peerCount(), static_cast<std::int32_t>(HostTransport::kMaxPeersPerAddress));

    EXPECT_NE(joinFully(host, kClientB, {kClientB.address, 40001}, 300).id, 0) << "another address";
    host.removePeer(ids.front());
    EXPECT_NE(joinAndConnect(host, lobby(ninth), game(ninth), 400).id, 0) << "a place given up";
}

// A stranger on the players' address sends twenty hellos a second from his
// socket: he uses up his own answers, not theirs, and every player who joins
// meanwhile is answered and known as a client of this system. A socket's
// hellos past its answers still count when it connects.
TEST(JoinHandshake, AStrangersFloodOfHellosFromTheAddressKeepsNoPlayerOut) {
    HostTransport host(fixedConfig(16));
    host.extensionInfo = ServerExtension{};
    constexpr std::uint32_t kHome = 0x0A000009;
    const Endpoint stranger{kHome, 9999};
    const Bytes noise = writeClientExtension(1, 0, 0, 0, {});
    std::size_t strangerAnswers = 0;
    std::uint8_t player = 0;
    for (std::int32_t now = 0; now < 2000; now += 50) {
        receive(host, stranger, noise, now);
        strangerAnswers += sentTo(host, stranger).size();
        if (now % 500 != 250)
            continue;
        const Endpoint game{kHome, static_cast<std::uint16_t>(50001 + 2 * player)};
        const Endpoint lobby{kHome, static_cast<std::uint16_t>(50000 + 2 * player)};
        receive(host, game, writeClientExtension(200u + player, 3, 0, 7, {}), now);
        EXPECT_EQ(sentTo(host, game).size(), 1u) << "player " << static_cast<int>(player);
        const Connected c = joinFully(host, lobby, game, now);
        ASSERT_NE(c.id, 0);
        EXPECT_TRUE(host.peer(c.id)->extended) << "player " << static_cast<int>(player);
        ++player;
    }
    EXPECT_EQ(player, 4);
    EXPECT_EQ(strangerAnswers, 2u * HostTransport::kAnswersPerEndpointPerSecond);

    // The stranger's own socket, past its answers, is still one of ours.
    receive(host, stranger, writeClientExtension(2, 1, 0, 6, {}), 1990);
    EXPECT_TRUE(sentTo(host, stranger).empty());
    const Connected s = joinFully(host, Endpoint{kHome, 9998}, stranger, 1990);
    ASSERT_NE(s.id, 0);
    EXPECT_TRUE(host.peer(s.id)->extended);
    EXPECT_EQ(host.peer(s.id)->level, 6);
}

TEST(JoinHandshake, HelloNeedsExtensionInfo) {
    HostTransport host(fixedConfig());
    const Bytes hello = writeClientExtension(77, 3, 0, 7, {});
    receive(host, kClientAGame, hello, 0);
    EXPECT_TRUE(sentTo(host, kClientAGame).empty());
    joinAndConnect(host, kClientA, kClientAGame, 0);
    EXPECT_FALSE(host.peer(1)->extended);

    HostTransport ext(fixedConfig());
    ext.extensionInfo = ServerExtension{};
    receive(ext, kClientAGame, hello, 0);
    auto out = sentTo(ext, kClientAGame);
    ASSERT_EQ(out.size(), 1u);
    const ServerExtensionReply reply = readServerExtension(out[0]);
    EXPECT_TRUE(reply.valid);
    EXPECT_EQ(reply.token, 77u);
    EXPECT_EQ(reply.ownLevel, 7);
    EXPECT_EQ(out[0].size(), 31u);
    joinAndConnect(ext, kClientA, kClientAGame, 0);
    const HostTransport::Peer* peer = ext.peer(1);
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(peer->extended);
    EXPECT_EQ(peer->features, 3u);
    EXPECT_EQ(peer->level, 7);
}

TEST(JoinHandshake, KeyDigestOnlyForTheHostKey) {
    HostTransport host(fixedConfig());
    host.extensionInfo = ServerExtension{};
    host.keyId = 500;
    KeyProof proof;
    proof.present = true;
    proof.keyId = 500;
    proof.key.fill(9);
    receive(host, kClientAGame, writeClientExtension(1, 0, 0, 7, proof), 0);
    joinAndConnect(host, kClientA, kClientAGame, 0);
    EXPECT_EQ(host.peer(1)->keyDigest, clientKeyDigest(proof));

    proof.keyId = 501;
    const Endpoint game{kClientB.address, 9};
    receive(host, game, writeClientExtension(1, 0, 0, 7, proof), 0);
    const Connected c = joinAndConnect(host, kClientB, game, 0);
    EXPECT_TRUE(host.peer(c.id)->keyDigest.empty());
}

TEST(JoinHandshake, RefusalReasons) {
    struct Case {
        const char* what;
        std::function<void(HostTransport&)> setUp;
        Bytes request;
        Bytes answer;
    };
    const std::vector<Case> cases = {
        {"admitted", [](HostTransport&) {}, tryJoin(4), joinOk(4)},
        {"wrong version", [](HostTransport&) {}, tryJoin(4, u"Hero", "hero", 0, 1), refusal(4, 13)},
        {"banned login, any case",
         [](HostTransport& h) {
             h.banList.push_back({u"", "HeRo", 0});
         },
         tryJoin(4, u"x", "HERO"), refusal(4, 5)},
        {"ban by name",
         [](HostTransport& h) {
             h.banList.push_back({u"Hero", "", 0});
         },
         tryJoin(4), refusal(4, 5)},
        {"ban over",
         [](HostTransport& h) {
             h.banList.push_back({u"Hero", "", 50});
         },
         tryJoin(4), joinOk(4)},
        {"not on the allow list", [](HostTransport& h) { h.allowListOnly = true; }, tryJoin(4), refusal(4, 4)},
        {"allowed though banned",
         [](HostTransport& h) {
             h.allowListOnly = true;
             h.allowList.push_back(u"Hero");
             h.banList.push_back({u"Hero", "", 0});
         },
         tryJoin(4), joinOk(4)},
        {"class refused", [](HostTransport& h) { h.classMask = 0x04; }, tryJoin(4, u"Hero", "hero", 2), refusal(4, 7)},
        {"password asked", [](HostTransport& h) { h.widePasswordSet = true; }, tryJoin(4), Bytes{0x00, 4, 0x0F}},
    };
    for (const Case& c : cases) {
        HostTransport host(fixedConfig());
        c.setUp(host);
        EXPECT_EQ(answersEchoing(host, kClientA, c.request, 100), std::vector<Bytes>{c.answer}) << c.what;
    }

    // Joined peers fill the game; a pending one gives way to a new joiner.
    HostTransport full(fixedConfig(1));
    joinAndConnect(full, kClientB, {kClientB.address, 5}, 0);
    EXPECT_EQ(answersEchoing(full, kClientA, tryJoin(4), 0), (std::vector<Bytes>{{0x00, 4, 0x14}}));
    HostTransport joined(fixedConfig(1));
    joinFully(joined, kClientB, {kClientB.address, 5}, 0);
    receive(joined, kClientA, tryJoin(4), 0);
    EXPECT_EQ(sentTo(joined, kClientA), std::vector<Bytes>{refusal(4, 11)});

    HostTransport cut(fixedConfig());
    Bytes shortJoin = tryJoin();
    shortJoin.resize(60);
    receive(cut, kClientA, shortJoin, 0);
    EXPECT_TRUE(sentTo(cut, kClientA).empty());
}

// A JOIN_OK goes only to the echo of the lobby ping that answered the
// request: the same value, tag and count, from the same endpoint, soon.
TEST(JoinHandshake, AJoinOkNeedsTheEchoOfItsCookie) {
    struct Case {
        const char* what;
        std::int32_t askedAt;
        std::int32_t echoedAt;
        std::function<void(Bytes&)> change;
        Endpoint from;
        bool admitted;
    };
    const auto same = [](Bytes&) {};
    const std::vector<Case> cases = {
        {"the echo", 100, 150, same, kClientA, true},
        {"one bit of the value changed", 100, 150, [](Bytes& p) { p[6] ^= 0x10; }, kClientA, false},
        {"the window bit changed", 100, 150, [](Bytes& p) { p[4] ^= 0x01; }, kClientA, false},
        {"another tag", 100, 150, [](Bytes& p) { p[1] = 5; }, kClientA, false},
        {"another count", 100, 150, [](Bytes& p) { p[3] = 1; }, kClientA, false},
        {"from another port", 100, 150, same, {kClientA.address, 40005}, false},
        {"from another address", 100, 150, same, kClientB, false},
        {"at the end of the next window", 100, 2 * 8192 - 1, same, kClientA, true},
        {"a window later", 100, 2 * 8192, same, kClientA, false},
        {"across the clock's wrap", -1, 8191, same, kClientA, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostTransport host(fixedConfig());
        receive(host, kClientA, tryJoin(4), c.askedAt);
        const auto asked = sentTo(host, kClientA);
        ASSERT_EQ(asked.size(), 1u);
        Bytes pong = pongFor(asked[0]);
        c.change(pong);
        receive(host, c.from, pong, c.echoedAt);
        const auto answers = sentTo(host, c.from);
        EXPECT_EQ(answers, c.admitted ? std::vector<Bytes>{joinOk(pong[1])} : std::vector<Bytes>{});
        // The JOIN_OK is what lets the game socket's connect in.
        receive(host, kClientAGame, Bytes{0xFF, 0x00, 0x00}, c.echoedAt);
        const auto out = sentTo(host, kClientAGame);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0][0] == 0x80, c.admitted && c.from.address == kClientA.address);
    }

    // Each host has its own secret: one host's cookie is no good to another,
    // and guesses at it don't get in.
    HostTransport one(fixedConfig());
    HostTransport other(fixedConfig());
    receive(one, kClientA, tryJoin(), 0);
    const auto asked = sentTo(one, kClientA);
    ASSERT_EQ(asked.size(), 1u);
    receive(other, kClientA, tryJoin(), 0);
    other.takeOutgoing();
    receive(other, kClientA, pongFor(asked[0]), 10);
    EXPECT_TRUE(sentTo(other, kClientA).empty());
    for (std::uint32_t guess = 0; guess < 5000; ++guess) {
        Bytes pong{0x00, 0x00, 0x12, 0x00, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            pong[4 + i] = static_cast<std::uint8_t>((guess * 2654435761u) >> (8 * i));
        receive(other, kClientA, pong, 20);
    }
    EXPECT_TRUE(sentTo(other, kClientA).empty());
}

TEST(JoinHandshake, Passwords) {
    HostTransport host(fixedConfig(8, "secret"));
    // A password no join request asked for is ignored.
    receive(host, kClientA, password(u"secret", 2), 0);
    EXPECT_TRUE(sentTo(host, kClientA).empty());

    receive(host, kClientA, tryJoin(2), 0);
    EXPECT_EQ(sentTo(host, kClientA), (std::vector<Bytes>{{0x00, 2, 0x0F}}));
    receive(host, kClientA, password(u"wrong", 2), 10);
    EXPECT_EQ(sentTo(host, kClientA), std::vector<Bytes>{refusal(2, 6)});
    EXPECT_EQ(answersEchoing(host, kClientA, password(u"secret", 2), 20), std::vector<Bytes>{joinOk(2)});
    // The ask is used up, and it lasts only a minute.
    receive(host, kClientA, password(u"secret", 2), 30);
    EXPECT_TRUE(sentTo(host, kClientA).empty());
    receive(host, kClientB, tryJoin(2), 0);
    host.takeOutgoing();
    receive(host, kClientB, password(u"secret", 2), 60001);
    EXPECT_TRUE(sentTo(host, kClientB).empty());

    host.widePassword = u"wide";
    host.widePasswordSet = true;
    receive(host, kClientB, tryJoin(2), 70000);
    host.takeOutgoing();
    EXPECT_EQ(answersEchoing(host, kClientB, password(u"wide", 2), 70001), std::vector<Bytes>{joinOk(2)});
}

TEST(JoinHandshake, WrongPasswordsAreLimited) {
    HostTransport host(fixedConfig(8, "secret"));
    receive(host, kClientA, tryJoin(), 0);
    host.takeOutgoing();
    for (int i = 0; i < 5; ++i)
        receive(host, kClientA, password(u"guess"), i);
    host.takeOutgoing();
    // The sixth within the minute is refused even when right.
    receive(host, kClientA, password(u"secret"), 100);
    EXPECT_EQ(sentTo(host, kClientA), std::vector<Bytes>{refusal(0, 6)});
    // A minute later the address may guess again (after a new join request).
    receive(host, kClientA, tryJoin(), 60010);
    host.takeOutgoing();
    EXPECT_EQ(answersEchoing(host, kClientA, password(u"secret"), 60020), std::vector<Bytes>{joinOk(0)});
}

struct Measured {
    HostTransport host{fixedConfig()};
    std::vector<Bytes> answers;
    std::map<int, int> sent; // pings sent, by number
    // Answers each ping after `rtt` ms, but not the first `lost[n]` times
    // ping n comes.
    void run(std::int32_t rtt, std::map<int, int> lost = {}) {
        receive(host, kClientA, tryJoin(9), 0);
        std::int32_t now = 0;
        for (int step = 0; step < 400; ++step) {
            for (Bytes& d : sentTo(host, kClientA)) {
                if (d[2] == 0x10) {
                    const bool measured = d[1] == 9 && step > 0;
                    if (measured && sent[d[3]]++ < lost[d[3]])
                        continue;
                    receive(host, kClientA, pongFor(d), now + rtt);
                } else {
                    answers.push_back(d);
                }
            }
            now += 33;
            host.tick(now);
        }
        for (Bytes& d : sentTo(host, kClientA))
            if (d[2] != 0x10)
                answers.push_back(d);
    }
};

TEST(JoinHandshake, RoundTripMeasurement) {
    Measured tooShort;
    tooShort.host.minPingOn = true;
    tooShort.host.minPing = 50;
    tooShort.run(20);
    EXPECT_EQ(tooShort.answers, std::vector<Bytes>{refusal(0, 0)});

    Measured fine;
    fine.host.maxPingOn = true;
    fine.host.maxPing = 200;
    fine.run(150);
    EXPECT_EQ(fine.answers, std::vector<Bytes>{joinOk(0)});

    // The fourth lost ping ends it.
    Measured lossy;
    lossy.host.maxPingOn = true;
    lossy.host.maxPing = 200;
    lossy.run(20, {{1, 1}, {3, 1}, {5, 1}, {7, 1}});
    EXPECT_EQ(lossy.answers, std::vector<Bytes>{refusal(0, 1)});
    EXPECT_TRUE(HostTransportTestAccess::joinPings(lossy.host).empty());

    // A lost ping is asked again, and its wait is not a round trip: three
    // lost (one of them twice) still let in a client whose answers take
    // 33 ms against a limit of 200, where one wait of 2 s in the mean would
    // refuse it.
    Measured again;
    again.host.maxPingOn = true;
    again.host.maxPing = 200;
    again.run(20, {{0, 1}, {4, 2}});
    EXPECT_EQ(again.answers, std::vector<Bytes>{joinOk(0)});
    EXPECT_EQ(again.sent[0], 2);
    EXPECT_EQ(again.sent[4], 3);
    EXPECT_EQ(again.sent[9], 1);
    EXPECT_TRUE(HostTransportTestAccess::joinPings(again.host).empty());

    // Limits turned off while a client is measured: its measurement ends
    // with a JOIN_OK, not with lost pings.
    {
        HostTransport changed(fixedConfig());
        changed.maxPingOn = true;
        changed.maxPing = 200;
        std::vector<Bytes> left = answersEchoing(changed, kClientA, tryJoin(), 0, 4);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0][3], 3);
        changed.maxPingOn = false;
        Bytes next = left[0];
        for (int n = 3; n < 10; ++n) {
            receive(changed, kClientA, pongFor(next), 10 * n);
            const std::vector<Bytes> out = sentTo(changed, kClientA);
            ASSERT_EQ(out.size(), 1u);
            next = out[0];
        }
        EXPECT_EQ(next, joinOk(0));
    }

    // A JOIN_OK lost after the measurement: the client's next echo of the
    // cookie is let in again at once, and the two let in one connect.
    HostTransport host(fixedConfig());
    host.maxPingOn = true;
    host.maxPing = 200;
    receive(host, kClientA, tryJoin(), 0);
    const std::vector<Bytes> cookie = sentTo(host, kClientA);
    ASSERT_EQ(cookie.size(), 1u);
    Bytes ping = cookie[0];
    for (int n = 0; n <= 10; ++n) {
        receive(host, kClientA, pongFor(ping), 10 * n);
        const std::vector<Bytes> out = sentTo(host, kClientA);
        ASSERT_EQ(out.size(), 1u);
        ping = out[0];
    }
    EXPECT_EQ(ping, joinOk(0));
    receive(host, kClientA, pongFor(cookie[0]), 2600);
    EXPECT_EQ(sentTo(host, kClientA), std::vector<Bytes>{joinOk(0)});
    EXPECT_TRUE(HostTransportTestAccess::joinPings(host).empty());
    const auto connects = [&](const Endpoint& from) {
        receive(host, from, Bytes{0xFF, 0x00, 0x00}, 2700);
        const std::vector<Bytes> out = sentTo(host, from);
        return out.size() == 1 && out[0][0] == 0x80;
    };
    EXPECT_TRUE(connects(kClientAGame));
    EXPECT_FALSE(connects({kClientA.address, 40003}));
    // Another socket of the address is measured.
    receive(host, {kClientA.address, 40010}, tryJoin(), 2800);
    const std::vector<Bytes> otherCookie = sentTo(host, {kClientA.address, 40010});
    ASSERT_EQ(otherCookie.size(), 1u);
    receive(host, {kClientA.address, 40010}, pongFor(otherCookie[0]), 2800);
    const std::vector<Bytes> measured = sentTo(host, {kClientA.address, 40010});
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_EQ(measured[0][2], 0x10);
}

TEST(JoinHandshake, OneMeasurementAnEndpointAndNoneUnmeasured) {
    HostTransport host(fixedConfig());
    host.maxPingOn = true;
    host.maxPing = 200;
    // A measurement starts with the echo of the join's cookie; a repeated
    // join and echo leave the running one as it is.
    answersEchoing(host, kClientA, tryJoin(), 0, 1);
    const std::uint32_t first = HostTransportTestAccess::joinPings(host).find(kClientA)->value.value;
    answersEchoing(host, kClientA, tryJoin(), 1, 1);
    EXPECT_EQ(HostTransportTestAccess::joinPings(host).size(), 1u);
    EXPECT_EQ(HostTransportTestAccess::joinPings(host).find(kClientA)->value.value, first);

    // One address's share: each new port's ping takes the place of the
    // lowest standing of the address, here the oldest that never answered.
    // Nobody gets a JOIN_OK unmeasured.
    const std::uint32_t one = 0x0C000001;
    std::map<std::uint16_t, Bytes> firstPings;
    for (std::uint16_t port = 1; port <= 6; ++port) {
        SCOPED_TRACE(port);
        const Endpoint from{one, port};
        const auto tag = static_cast<std::uint8_t>(port);
        receive(host, from, tryJoin(tag), 2);
        const std::vector<Bytes> cookie = sentTo(host, from);
        ASSERT_EQ(cookie.size(), 1u);
        receive(host, from, pongFor(cookie[0]), 2);
        std::vector<HostTransport::Outgoing> out = host.takeOutgoing();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out.back().endpoint, from);
        EXPECT_EQ(out.back().bytes[2], 0x10); // its first measured ping
        EXPECT_EQ(out.back().bytes[1], tag);
        EXPECT_EQ(out.back().bytes[3], 0);
        firstPings[port] = out.back().bytes;
    }
    EXPECT_EQ(HostTransportTestAccess::joinPings(host).size(), 1 + HostTransport::kMaxJoinPingsPerAddress);
    EXPECT_EQ(HostTransportTestAccess::joinPings(host).find({one, 6})->value.tag, 6);
    EXPECT_EQ(HostTransportTestAccess::joinPings(host).find({one, 1}), nullptr);
    EXPECT_EQ(HostTransportTestAccess::joinPings(host).find({one, 2}), nullptr);
    // Port 2 answers after all: its series goes on from the echo, measured
    // from its start, and is kept again in the place of port 3.
    receive(host, {one, 2}, pongFor(firstPings[2]), 40);
    const std::vector<Bytes> second = sentTo(host, {one, 2});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0][2], 0x10);
    EXPECT_EQ(second[0][3], 1);
    EXPECT_EQ(HostTransportTestAccess::joinPings(host).find({one, 2})->value.pace, 38);
    EXPECT_EQ(HostTransportTestAccess::joinPings(host).find({one, 3}), nullptr);

    // Local programs (loopback) are not held to the per-address bound.
    for (std::uint16_t port = 1; port <= 8; ++port)
        answersEchoing(host, {0x7F000001, port}, tryJoin(), 3, 1);
    EXPECT_EQ(HostTransportTestAccess::joinPings(host).size(), 1 + HostTransport::kMaxJoinPingsPerAddress + 8);

    // The table in all: full of fresh addresses, a newcomer is measured in
    // the place of the oldest that never answered.
    HostTransport many(fixedConfig());
    many.maxPingOn = true;
    for (std::uint32_t a = 1; a <= HostTransport::kMaxJoinPings; ++a)
        answersEchoing(many, {a, 1}, tryJoin(), static_cast<std::int32_t>(a / 1024), 1);
    EXPECT_EQ(HostTransportTestAccess::joinPings(many).size(), HostTransport::kMaxJoinPings);
    const std::vector<Bytes> answers = answersEchoing(many, kClientB, tryJoin(6), 100, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0][2], 0x10); // measured, not let in
    EXPECT_EQ(HostTransportTestAccess::joinPings(many).size(), HostTransport::kMaxJoinPings);
    EXPECT_EQ(HostTransportTestAccess::joinPings(many).find({1, 1}), nullptr);
    EXPECT_NE(HostTransportTestAccess::joinPings(many).find({2, 1}), nullptr);
    EXPECT_NE(HostTransportTestAccess::joinPings(many).find(kClientB), nullptr);

    // Join requests nobody echoes start none.
    HostTransport forged(fixedConfig());
    forged.maxPingOn = true;
    for (std::uint32_t a = 1; a < 100; ++a)
        receive(forged, {a, 1}, tryJoin(), 2);
    EXPECT_TRUE(HostTransportTestAccess::joinPings(forged).empty());
}

// What a measured ping's echo must be to go on: the last ping's, from its
// endpoint, in time; whether the host keeps the series or not.
TEST(JoinHandshake, OnlyTheEchoOfAPingGoesOn) {
    struct Case {
        const char* what;
        bool kept;          // the host still keeps the series
        std::int32_t after; // the echo's delay after the ping
        std::function<void(Bytes&)> change;
        Endpoint from;
        bool goesOn;
    };
    const auto same = [](Bytes&) {};
    const Endpoint client{0x0C000001, 1};
    const std::vector<Case> cases = {
        {"the echo", true, 50, same, client, true},
        {"the echo, not kept", false, 50, same, client, true},
        {"the echo late, not kept", false, 1900, same, client, true},
        {"one bit of the hash changed", false, 50, [](Bytes& p) { p[7] ^= 0x20; }, client, false},
        {"one bit of the start changed", false, 50, [](Bytes& p) { p[4] ^= 0x01; }, client, false},
        {"a start moved on", false, 50, [](Bytes& p) { p[5] = static_cast<std::uint8_t>(p[5] + 1); }, client, false},
        {"another count", false, 50, [](Bytes& p) { p[3] = 9; }, client, false},
        {"another count, kept", true, 50, [](Bytes& p) { p[3] = 9; }, client, false},
        {"another tag", false, 50, [](Bytes& p) { p[1] = 3; }, client, false},
        {"from another port", false, 50, same, {client.address, 2}, false},
        {"from another address", false, 50, same, {0x0C000002, 1}, false},
        {"past every wait of the series", false, 4 * HostTransport::kJoinPingWaitMs, same, client, false},
        {"65,536 ms later", false, 65536 + 50, same, client, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostTransport host(fixedConfig());
        host.maxPingOn = true;
        host.maxPing = 1000;
        // Pings 0 and 1 answered after 100 ms each; ping 2 is out.
        answersEchoing(host, client, tryJoin(7), 0, 1);
        std::int32_t now = 0;
        // The ping the host sent last, rebuilt from its record.
        const auto last = [&] {
            const HostTransport::JoinPing& p = HostTransportTestAccess::joinPings(host).find(client)->value;
            return Bytes{0x00,
                         p.tag,
                         0x10,
                         p.count,
                         static_cast<std::uint8_t>(p.value),
                         static_cast<std::uint8_t>(p.value >> 8),
                         static_cast<std::uint8_t>(p.value >> 16),
                         static_cast<std::uint8_t>(p.value >> 24)};
        };
        for (int n = 0; n < 2; ++n) {
            const Bytes out = last();
            now += 100;
            receive(host, client, pongFor(out), now);
            host.takeOutgoing();
        }
        const Bytes ping = last();
        ASSERT_EQ(ping[3], 2);
        if (!c.kept) {
            // Four ports of the address answering at once push it out.
            for (std::uint16_t port = 10; port < 14; ++port)
                answersEchoing(host, {client.address, port}, tryJoin(), now, 2);
            ASSERT_EQ(HostTransportTestAccess::joinPings(host).find(client), nullptr);
        }
        Bytes pong = pongFor(ping);
        c.change(pong);
        receive(host, c.from, pong, now + c.after);
        const std::vector<Bytes> out = sentTo(host, c.from);
        if (c.goesOn) {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0][2], 0x10);
            EXPECT_EQ(out[0][3], 3);
            EXPECT_EQ(HostTransportTestAccess::joinPings(host).find(c.from)->value.pace, (200 + c.after) / 3);
        } else {
            EXPECT_TRUE(out.empty());
        }
    }

    // Once a lost ping was asked again, the echo of the first copy is not
    // taken: it would count the wait as a round trip.
    HostTransport host(fixedConfig());
    host.maxPingOn = true;
    answersEchoing(host, client, tryJoin(), 0, 1);
    const HostTransport::JoinPing lost = HostTransportTestAccess::joinPings(host).find(client)->value;
    host.tick(HostTransport::kJoinPingWaitMs + 1);
    const std::vector<Bytes> copy = sentTo(host, client);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0][3], 0);
    const Bytes old{0x00,
                    0x00,
                    0x12,
                    0x00,
                    static_cast<std::uint8_t>(lost.value),
                    static_cast<std::uint8_t>(lost.value >> 8),
                    static_cast<std::uint8_t>(lost.value >> 16),
                    static_cast<std::uint8_t>(lost.value >> 24)};
    receive(host, client, old, HostTransport::kJoinPingWaitMs + 50);
    EXPECT_TRUE(sentTo(host, client).empty());
    receive(host, client, pongFor(copy[0]), HostTransport::kJoinPingWaitMs + 60);
    const std::vector<Bytes> next = sentTo(host, client);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0][3], 1);
    EXPECT_EQ(HostTransportTestAccess::joinPings(host).find(client)->value.pace, 59);
}

// The host keeps a measurement's last ping only to ask it again: who gives
// way when the table is full is a matter of standing, and a series that gave
// way is measured to the end from its echoes all the same.
TEST(JoinHandshake, AMeasurementGoesOnWhateverTheTableHolds) {
    // Standing: a ping asked again gives way first, then one never answered,
    // then the slowest answerer; a crowd answering at once outlasts a client
    // answering in 40 ms, and so must answer faster than it to displace it.
    HostTransport host(fixedConfig());
    host.maxPingOn = true;
    host.maxPing = 1000;
    const Endpoint again{0x0A000010, 1};
    const Endpoint slow{0x0A000011, 1};
    const Endpoint client{0x0A000012, 1};
    const Endpoint never{0x0A000013, 1};
    const auto firstPing = [&](const Endpoint& from, std::int32_t now) {
        const std::vector<Bytes> left = answersEchoing(host, from, tryJoin(), now, 1);
        return left.at(0);
    };
    const Bytes againPing = firstPing(again, 0);
    receive(host, again, pongFor(againPing), 0); // ping 1 out at 0, lost
    const Bytes slowPing = firstPing(slow, 0);
    const Bytes clientPing = firstPing(client, 1000);
    receive(host, client, pongFor(clientPing), 1040);
    receive(host, slow, pongFor(slowPing), 1500);
    firstPing(never, 1900);
    host.takeOutgoing();
    host.tick(HostTransport::kJoinPingWaitMs + 1); // asks `again`'s ping 1 again
    EXPECT_EQ(HostTransportTestAccess::joinPings(host).find(again)->value.count, 1);
    EXPECT_EQ(sentTo(host, again).size(), 1u);
    std::uint32_t sender = 0;
    const auto fast = [&](std::int32_t now) { answersEchoing(host, {0x0B000000 + sender++, 1}, tryJoin(), now, 2); };
    while (HostTransportTestAccess::joinPings(host).size() < HostTransport::kMaxJoinPings)
        fast(2010);
    const Endpoint order[] = {again, never, slow, client};
    for (std::size_t i = 0; i < 4; ++i) {
        fast(2020);
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_EQ(HostTransportTestAccess::joinPings(host).find(order[j]) != nullptr, j > i) << i << " " << j;
    }

    // A client answering every ping in 60 ms is pushed out of the table
    // before every answer by senders answering at once, and still gets its
    // verdict on its ten round trips.
    struct Case {
        std::uint16_t maxPing;
        Bytes verdict;
    };
    for (const Case& c : {Case{100, joinOk(0)}, Case{50, refusal(0, 1)}}) {
        SCOPED_TRACE(c.maxPing);
        HostTransport crowded(fixedConfig());
        crowded.maxPingOn = true;
        crowded.maxPing = c.maxPing;
        std::uint32_t next = 0;
        const auto fastOne = [&](std::int32_t now) {
            answersEchoing(crowded, {0x0B000000 + next++, 1}, tryJoin(), now, 2);
        };
        std::vector<Bytes> left = answersEchoing(crowded, kClientA, tryJoin(), 0, 1);
        ASSERT_EQ(left.size(), 1u);
        Bytes ping = left[0];
        while (HostTransportTestAccess::joinPings(crowded).size() < HostTransport::kMaxJoinPings)
            fastOne(0);
        std::int32_t now = 0;
        for (int n = 0; n < 10; ++n) {
            fastOne(now);
            EXPECT_EQ(HostTransportTestAccess::joinPings(crowded).find(kClientA), nullptr);
            now += 60;
            receive(crowded, kClientA, pongFor(ping), now);
            const std::vector<Bytes> out = sentTo(crowded, kClientA);
            ASSERT_EQ(out.size(), 1u);
            if (n < 9) {
                EXPECT_EQ(out[0][2], 0x10);
                EXPECT_EQ(out[0][3], n + 1);
                ping = out[0];
            } else if (c.verdict == joinOk(0)) {
                // Let in after the echo of one more ping that carries a full
                // cookie; a guess at it, or its echo from elsewhere, is not.
                ASSERT_EQ(out[0][2], 0x10);
                EXPECT_EQ(out[0][3], 10);
                Bytes guess = pongFor(out[0]);
                guess[6] ^= 0x40;
                receive(crowded, kClientA, guess, now + 50);
                receive(crowded, kClientB, pongFor(out[0]), now + 50);
                EXPECT_TRUE(crowded.takeOutgoing().empty());
                receive(crowded, kClientA, pongFor(out[0]), now + 60);
                EXPECT_EQ(sentTo(crowded, kClientA), std::vector<Bytes>{joinOk(0)});
            } else {
                EXPECT_EQ(out[0], c.verdict);
            }
        }
    }
}

// A cookie's echo carries the count 0, as the echo of a measurement's first
// ping does, and some cookies would pass the measurement's shorter check:
// this one, under this secret, at this moment, reads as a series started
// 1368 ms ago. Its sender is measured from the start, as every sender is.
TEST(JoinHandshake, ACookiesEchoStartsTheMeasurementWhateverItsValue) {
    std::array<std::uint8_t, 32> secret{};
    for (std::size_t i = 0; i < secret.size(); ++i)
        secret[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const Endpoint from{0x0C2BBCB2, 1};
    const std::int32_t now = 2010;
    HostTransport host(fixedConfig());
    HostTransportTestAccess::setCookieSecret(host, secret);
    host.maxPingOn = true;
    host.maxPing = 1000;
    receive(host, from, tryJoin(), now);
    const std::vector<Bytes> cookie = sentTo(host, from);
    ASSERT_EQ(cookie.size(), 1u);
    ASSERT_EQ(cookie[0][3], 0);
    ASSERT_EQ(qor::loadLe32(cookie[0].data() + 4), 0xD8060282u) << "the cookie this secret makes";
    receive(host, from, pongFor(cookie[0]), now);
    const std::vector<Bytes> first = sentTo(host, from);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0][2], 0x10);
    EXPECT_EQ(first[0][3], 0) << "the measurement's first ping";
    const auto* kept = HostTransportTestAccess::joinPings(host).find(from);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->value.start, now);
    EXPECT_EQ(kept->value.pace, -1);
}

// A client repeats its join request, and the echo of the cookie, while no
// answer came: a repeat is answered as the first was, and however many
// JOIN_OKs one join socket got, they let in one connect.
TEST(JoinHandshake, ARepeatedJoinIsTakenAsTheFirst) {
    HostTransport host(fixedConfig());
    receive(host, kClientA, tryJoin(3), 100);
    const std::vector<Bytes> first = sentTo(host, kClientA);
    receive(host, kClientA, tryJoin(3), 900);
    EXPECT_EQ(sentTo(host, kClientA), first);
    ASSERT_EQ(first.size(), 1u);
    for (const std::int32_t at : {1000, 3500, 6000})
        EXPECT_EQ(answersEchoing(host, kClientA, tryJoin(3), at, 1), std::vector<Bytes>{joinOk(3)});

    const auto connect = [&](const Endpoint& from, std::int32_t now) {
        receive(host, from, Bytes{0xFF, 0x00, 0x00}, now);
        const std::vector<Bytes> out = sentTo(host, from);
        return out.size() == 1 && out[0][0] == 0x80; // the acceptance
    };
    EXPECT_TRUE(connect(kClientAGame, 6100));
    EXPECT_FALSE(connect({kClientA.address, 40003}, 6200));
    // Two clients behind one address each get their own.
    const Endpoint otherJoin{kClientA.address, 40010};
    answersEchoing(host, otherJoin, tryJoin(), 7000);
    answersEchoing(host, kClientA, tryJoin(), 7000);
    EXPECT_TRUE(connect({kClientA.address, 40011}, 7100));
    EXPECT_TRUE(connect({kClientA.address, 40012}, 7100));
    EXPECT_FALSE(connect({kClientA.address, 40013}, 7100));

    // With a password: each request is asked for it again.
    HostTransport guarded(fixedConfig(8, "secret"));
    for (const std::int32_t at : {0, 1000})
        EXPECT_EQ(answersEchoing(guarded, kClientA, tryJoin(4), at), (std::vector<Bytes>{{0x00, 4, 0x0F}}));
    EXPECT_EQ(answersEchoing(guarded, kClientA, password(u"secret", 4), 1100), std::vector<Bytes>{joinOk(4)});
}

TEST(JoinHandshake, ContentPacksAndLevels) {
    HostTransport host(fixedConfig());
    std::vector<std::string> lines;
    host.refusalLog = [&](const std::string& line) { lines.push_back(line); };
    host.packTypes = 0x1234;
    host.packsText = "castles";
    receive(host, kClientA, tryJoin(1), 0);
    EXPECT_EQ(sentTo(host, kClientA), std::vector<Bytes>{refusal(1, 13)});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "10.0.0.1:40000 refused: this game's content packs (castles) add object types, and it's a "
              "stock game (it didn't say which types it has): only QoR Core games with the same packs can "
              "join");
    receive(host, kClientA, tryJoin(1), 1000);
    EXPECT_EQ(lines.size(), 1u);

    // The same packs announced from the game socket: passes at the join and the connect.
    host.extensionInfo = ServerExtension{};
    receive(host, kClientAGame, writeClientExtension(1, 0, 0x1234, 7, {}), 2000);
    host.takeOutgoing();
    EXPECT_NE(joinAndConnect(host, kClientA, kClientAGame, 2000).id, 0);

    HostTransport levels(fixedConfig());
    levels.refusalLog = [&](const std::string& line) { lines.push_back(line); };
    levels.extensionInfo = ServerExtension{};
    levels.minLevel = 3;
    receive(levels, kClientAGame, writeClientExtension(1, 0, 0, 2, {}), 0);
    levels.takeOutgoing();
    receive(levels, kClientA, tryJoin(), 40000);
    EXPECT_EQ(sentTo(levels, kClientA), std::vector<Bytes>{refusal(0, 13)});
    EXPECT_EQ(lines.back(),
              "10.0.0.1:40000 refused: its QoR Core is at level 2, and this game lets in level 3 and "
              "above (Your QoR Core is too out of date for this game.)");
    // Another address: no announcement, passes.
    EXPECT_EQ(answersEchoing(levels, kClientB, tryJoin(), 40000), std::vector<Bytes>{joinOk(0)});
    // The hello is outside the join's minute.
    EXPECT_EQ(answersEchoing(levels, kClientA, tryJoin(), 90000), std::vector<Bytes>{joinOk(0)});
}

// A class the game refuses is said in the host's log, with the class the
// joiner plays and the ones the game takes; once a minute for an address.
TEST(JoinHandshake, AClassRefusalIsLogged) {
    HostTransport host(fixedConfig());
    std::vector<std::string> lines;
    host.refusalLog = [&](const std::string& line) { lines.push_back(line); };
    host.classMask = 0x06; // a warriors' campaign
    receive(host, kClientA, tryJoin(2, u"Ann", "ann", 1), 0);
    EXPECT_EQ(sentTo(host, kClientA), std::vector<Bytes>{refusal(2, 7)});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "10.0.0.1:40000 refused: Ann plays a Wizard, and this game takes Warrior characters only");
    receive(host, kClientA, tryJoin(2, u"Ann", "ann", 1), 1000);
    EXPECT_EQ(lines.size(), 1u);
    // A warrior joins.
    EXPECT_EQ(answersEchoing(host, kClientB, tryJoin(3, u"Bob", "bob", 0), 2000), std::vector<Bytes>{joinOk(3)});
}

// Forged join requests come from any address: refusal lines are bounded a
// minute in all, the rest counted and the count logged when the minute is
// over, so that a real refusal after a flood is logged again.
TEST(JoinHandshake, RefusalLinesAreBoundedWithACountOfTheRest) {
    HostTransport host(fixedConfig());
    std::vector<std::string> lines;
    host.refusalLog = [&](const std::string& line) { lines.push_back(line); };
    host.classMask = 0x06;
    const Bytes wizard = tryJoin(2, u"Ann", "ann", 1);
    constexpr std::uint32_t kForged = 100000;
    for (std::uint32_t a = 0; a < kForged; ++a) {
        const auto now = static_cast<std::int32_t>(a / 10); // 10,000 a second
        receive(host, {0x0B000000 + a, 5000}, wizard, now);
        if (a % 100 == 0)
            host.tick(now);
    }
    host.takeOutgoing();
    EXPECT_EQ(lines.size(), HostTransport::kRefusalLinesPerMinute);
    host.tick(30000);
    EXPECT_EQ(lines.size(), HostTransport::kRefusalLinesPerMinute); // the minute is not over
    host.tick(60000);
    ASSERT_EQ(lines.size(), HostTransport::kRefusalLinesPerMinute + 1);
    EXPECT_EQ(lines.back(),
              "... and " + std::to_string(kForged - HostTransport::kRefusalLinesPerMinute) + " more refusals");
    host.tick(130000);
    EXPECT_EQ(lines.size(), HostTransport::kRefusalLinesPerMinute + 1); // said once

    // A real client's refusal after the flood.
    receive(host, kClientA, wizard, 131000);
    ASSERT_EQ(lines.size(), HostTransport::kRefusalLinesPerMinute + 2);
    EXPECT_EQ(lines.back(), "10.0.0.1:40000 refused: Ann plays a Wizard, and this game takes Warrior characters only");
    // A few refusals a minute are all logged, with no count.
    for (std::uint32_t a = 1; a < HostTransport::kRefusalLinesPerMinute; ++a)
        receive(host, {0x0C000000 + a, 5000}, wizard, 131000 + static_cast<std::int32_t>(a));
    host.tick(200000);
    EXPECT_EQ(lines.size(), 2 * HostTransport::kRefusalLinesPerMinute + 1);
    EXPECT_EQ(lines.back().find("more refusals"), std::string::npos);
}

} // namespace
} // namespace qor::net
