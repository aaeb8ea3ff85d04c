#include "qor/net/host_transport.h"

#include "host_harness.h"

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
    // Answers each ping after `rtt` ms (or never for the indexes in `lost`).
    void run(std::int32_t rtt, std::set<int> lost = {}) {
        receive(host, kClientA, tryJoin(9), 0);
        std::int32_t now = 0;
        for (int step = 0; step < 400; ++step) {
            for (Bytes& d : sentTo(host, kClientA)) {
                if (d[2] == 0x10 && !lost.contains(d[3])) {
                    Bytes pong(d.begin(), d.begin() + 8);
                    pong[2] = 0x12;
                    receive(host, kClientA, pong, now + rtt);
                } else if (d[2] != 0x10) {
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

    Measured lossy;
    lossy.host.maxPingOn = true;
    lossy.host.maxPing = 200;
    lossy.run(20, {1, 3, 5, 7});
    EXPECT_EQ(lossy.answers, std::vector<Bytes>{refusal(0, 1)});
    EXPECT_TRUE(lossy.host.joinPings().empty());
}

TEST(JoinHandshake, OneMeasurementAnEndpointAndNoneUnmeasured) {
    HostTransport host(fixedConfig());
    host.maxPingOn = true;
    host.maxPing = 200;
    // A measurement starts with the echo of the join's cookie.
    answersEchoing(host, kClientA, tryJoin(), 0, 1);
    answersEchoing(host, kClientA, tryJoin(), 1, 1);
    EXPECT_EQ(host.joinPings().size(), 1u);

    // One address runs a few at once: each new port's takes the place of its
    // oldest. That one never answered a ping, so it goes without a word: the
    // echo of its first ping, should it come, takes it on. Nobody gets a
    // JOIN_OK unmeasured.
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
        firstPings[port] = out.back().bytes;
    }
    EXPECT_EQ(host.joinPings().size(), 1 + HostTransport::kMaxJoinPingsPerAddress);
    EXPECT_EQ(host.joinPings().find({one, 6})->value.tag, 6);
    EXPECT_EQ(host.joinPings().find({one, 2}), nullptr);
    // Port 2 answers after all: measured on from its second ping, in the
    // place of its address's oldest that never answered (port 3).
    receive(host, {one, 2}, pongFor(firstPings[2]), 40);
    const std::vector<Bytes> second = sentTo(host, {one, 2});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0][2], 0x10);
    EXPECT_EQ(second[0][3], 1);
    EXPECT_EQ(host.joinPings().find({one, 2})->value.samples[0], 38);
    EXPECT_EQ(host.joinPings().find({one, 3}), nullptr);
    // A first ping's echo with its hash changed, from another port, or after
    // the wait for a ping is over takes nothing on.
    Bytes altered = pongFor(firstPings[3]);
    altered[7] ^= 0x01;
    receive(host, {one, 3}, altered, 50);
    receive(host, {one, 9}, pongFor(firstPings[3]), 50);
    receive(host, {one, 3}, pongFor(firstPings[3]), 2 + HostTransport::kJoinPingWaitMs + 1);
    EXPECT_TRUE(host.takeOutgoing().empty());
    EXPECT_EQ(host.joinPings().find({one, 3}), nullptr);
    EXPECT_EQ(host.joinPings().find({one, 9}), nullptr);

    // Local programs (loopback) are not held to the per-address bound.
    for (std::uint16_t port = 1; port <= 8; ++port)
        answersEchoing(host, {0x7F000001, port}, tryJoin(), 3, 1);
    EXPECT_EQ(host.joinPings().size(), 1 + HostTransport::kMaxJoinPingsPerAddress + 8);

    // The table in all: full of fresh addresses, its oldest gives way.
    HostTransport many(fixedConfig());
    many.maxPingOn = true;
    for (std::uint32_t a = 1; a <= HostTransport::kMaxJoinPings; ++a)
        answersEchoing(many, {a, 1}, tryJoin(), static_cast<std::int32_t>(a / 256), 1);
    EXPECT_EQ(many.joinPings().size(), HostTransport::kMaxJoinPings);
    const std::vector<Bytes> answers = answersEchoing(many, kClientB, tryJoin(6), 100, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0][2], 0x10); // measured, not let in
    EXPECT_EQ(many.joinPings().size(), HostTransport::kMaxJoinPings);
    EXPECT_EQ(many.joinPings().find({1, 1}), nullptr);
    EXPECT_NE(many.joinPings().find(kClientB), nullptr);

    // Join requests nobody echoes start none.
    HostTransport forged(fixedConfig());
    forged.maxPingOn = true;
    for (std::uint32_t a = 1; a < 100; ++a)
        receive(forged, {a, 1}, tryJoin(), 2);
    EXPECT_TRUE(forged.joinPings().empty());
}

// A measurement whose pings are being answered is a client on its way in:
// when the table (or an address's share of it) is full, those not being
// answered now give way first, the oldest of them: ones that never answered,
// and ones that answered and went quiet. When every one is being answered,
// the one whose answers in a row began last gives way.
TEST(JoinHandshake, AMeasurementBeingAnsweredOutlastsTheRest) {
    HostTransport host(fixedConfig());
    host.maxPingOn = true;
    host.maxPing = 1000;
    // The echo of the cookie and of the first measured ping (every ping with
    // the count 0); the measurement's next ping, not answered yet.
    const auto answering = [](HostTransport& to, const Endpoint& from, std::int32_t now) {
        const std::vector<Bytes> left = answersEchoing(to, from, tryJoin(), now, 2);
        return left.empty() ? Bytes{} : left.back();
    };
    const auto echoingCookie = [&](const Endpoint& from, std::int32_t now) {
        answersEchoing(host, from, tryJoin(), now, 1);
    };
    Bytes next = answering(host, kClientA, 0);
    ASSERT_TRUE(host.joinPings().find(kClientA)->value.answered);
    for (std::uint32_t a = 1; a <= HostTransport::kMaxJoinPings; ++a)
        echoingCookie({0x0B000000 + a, 1}, 10 + static_cast<std::int32_t>(a / 256));
    EXPECT_EQ(host.joinPings().size(), HostTransport::kMaxJoinPings);
    EXPECT_NE(host.joinPings().find(kClientA), nullptr);
    EXPECT_EQ(host.joinPings().find({0x0B000001, 1}), nullptr); // the oldest that never answered
    EXPECT_NE(host.joinPings().find({0x0B000002, 1}), nullptr);
    // A answers on; fresh senders by the thousand turn over among themselves.
    receive(host, kClientA, pongFor(next), 90);
    const std::vector<Bytes> third = sentTo(host, kClientA);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0][3], 2);
    for (std::uint32_t a = 1; a <= 4 * HostTransport::kMaxJoinPings; ++a)
        echoingCookie({0x0C000000 + a, 1}, 100 + static_cast<std::int32_t>(a / 256));
    EXPECT_NE(host.joinPings().find(kClientA), nullptr);

    // A goes quiet. Far past its wait (twice its slowest answer, 90 ms, and
    // the allowance) it is the first to give way to a crowd echoing every
    // ping with the count 0, even to the fresh senders that never answered,
    // and it is told the game is full.
    const Endpoint first{0x0D000000, 1};
    receive(host, first, tryJoin(), 1000);
    const std::vector<Bytes> cookie = sentTo(host, first);
    ASSERT_EQ(cookie.size(), 1u);
    receive(host, first, pongFor(cookie[0]), 1000);
    EXPECT_EQ(host.joinPings().find(kClientA), nullptr);
    EXPECT_EQ(sentTo(host, kClientA), std::vector<Bytes>{refusal(0, 11)});
    for (std::uint32_t a = 1; a <= HostTransport::kMaxJoinPings; ++a)
        answering(host, {0x0D000000 + a, 1}, 1000 + static_cast<std::int32_t>(a / 256));
    // The fresh senders went, then the crowd turned over its own.
    EXPECT_EQ(host.joinPings().find({0x0C000000 + 4 * HostTransport::kMaxJoinPings, 1}), nullptr);
    EXPECT_NE(host.joinPings().find({0x0D000000 + HostTransport::kMaxJoinPings, 1}), nullptr);

    // A measurement answered ping after ping outlasts the crowd echoing every
    // ping with the count 0, however long the crowd goes on.
    HostTransport measuring(fixedConfig());
    measuring.maxPingOn = true;
    measuring.maxPing = 1000;
    Bytes ping = answering(measuring, kClientB, 0);
    std::uint32_t sender = 0;
    std::int32_t now = 0;
    for (;; now += 100) {
        ASSERT_LT(now, 2000);
        for (int n = 0; n < 400; ++n, ++sender)
            answering(measuring, {0x0E000000 + sender, 1}, now);
        const auto* b = measuring.joinPings().find(kClientB);
        ASSERT_NE(b, nullptr) << now;
        if (b->value.count == 10)
            break;
        receive(measuring, kClientB, pongFor(ping), now + 50);
        const std::vector<Bytes> out = sentTo(measuring, kClientB);
        if (!out.empty())
            ping = out[0];
    }
    EXPECT_GE(sender, HostTransport::kMaxJoinPings);
    measuring.tick(now);
    EXPECT_EQ(sentTo(measuring, kClientB), std::vector<Bytes>{joinOk(0)});

    // One address's share: its oldest unanswered port gives way, not the
    // answered one that is older still.
    HostTransport shared(fixedConfig());
    shared.maxPingOn = true;
    const std::uint32_t one = 0x0D000001;
    answersEchoing(shared, {one, 1}, tryJoin(), 0, 2);
    for (std::uint16_t port = 2; port <= 6; ++port)
        answersEchoing(shared, {one, port}, tryJoin(), port, 1);
    EXPECT_EQ(shared.joinPings().size(), HostTransport::kMaxJoinPingsPerAddress);
    EXPECT_NE(shared.joinPings().find({one, 1}), nullptr);
    EXPECT_EQ(shared.joinPings().find({one, 2}), nullptr);
    EXPECT_EQ(shared.joinPings().find({one, 3}), nullptr);
    EXPECT_NE(shared.joinPings().find({one, 6}), nullptr);

    // Every one being answered: a crowd arriving and answering all at once
    // displaces its own newest, not those that were answering before it.
    HostTransport answered(fixedConfig());
    answered.maxPingOn = true;
    const std::uint32_t full = HostTransport::kMaxJoinPings;
    for (std::uint32_t a = 1; a <= full; ++a)
        answersEchoing(answered, {0x0F000000 + a, 1}, tryJoin(), static_cast<std::int32_t>(a / 256), 2);
    for (std::uint32_t a = full + 1; a <= full + 100; ++a)
        answersEchoing(answered, {0x0F000000 + a, 1}, tryJoin(), 9, 10);
    EXPECT_EQ(answered.joinPings().size(), HostTransport::kMaxJoinPings);
    EXPECT_NE(answered.joinPings().find({0x0F000001, 1}), nullptr);
    EXPECT_NE(answered.joinPings().find({0x0F000000 + full - 1, 1}), nullptr);
    EXPECT_EQ(answered.joinPings().find({0x0F000000 + full, 1}), nullptr);
    EXPECT_EQ(answered.joinPings().find({0x0F000000 + full + 1, 1}), nullptr);
    EXPECT_NE(answered.joinPings().find({0x0F000000 + full + 100, 1}), nullptr);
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
