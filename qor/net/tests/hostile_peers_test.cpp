// What senders who mean harm can do to the host's transport and its file
// transfers: floods of hellos, peers that join and go quiet, half-open joins
// from forged addresses, forged closes, and chunk streams built to cost.

#include "qor/net/client_connection.h"
#include "qor/net/host_transport.h"
#include "qor/net/tests/host_transport_test_access.h"
#include "qor/net/xfer_channel.h"

#include "host_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <utility>

namespace qor::net {
namespace {

using namespace qor::net::testing;
using Kind = HostTransport::EventKind;
using Bytes = testing::Bytes;

Endpoint forged(std::uint32_t n, std::uint16_t port = 5000) {
    return {0x0B000000 + n, port};
}

TEST(HostilePeers, HellosAreBoundedInAllAndPerAddress) {
    HostTransport host(fixedConfig(32));
    host.extensionInfo = ServerExtension{};
    // A steady flood of hellos from forged addresses, under the answer limits,
    // for longer than a hello is remembered.
    const Bytes hello = writeClientExtension(1, 3, 0, 7, {});
    std::int32_t now = 0;
    for (std::uint32_t n = 0; n < 10000; ++n, ++now)
        receive(host, forged(n), hello, now);
    host.takeOutgoing();
    EXPECT_LE(HostTransportTestAccess::rememberedHellos(host), HostTransport::kMaxHellos);

    // One address, many ports: only the newest few are kept.
    for (std::uint16_t port = 1; port <= 100; ++port)
        receive(host, Endpoint{0x0C000001, port}, hello, now + port * 300);
    now += 100 * 300 + 1;
    EXPECT_LE(HostTransportTestAccess::rememberedHellos(host), HostTransport::kMaxHellos);

    // A real client's hello still counts when it joins right after.
    const Endpoint real{0x0D000001, 7000};
    receive(host, real, writeClientExtension(9, 3, 0, 7, {}), now);
    joinAndConnect(host, {real.address, 7001}, real, now);
    const HostTransport::Peer* peer = host.peer(1);
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(peer->extended);
    EXPECT_EQ(peer->level, 7);

    // The newest port of the crowded address is still known, the oldest not.
    joinAndConnect(host, Endpoint{0x0C000001, 200}, Endpoint{0x0C000001, 100}, now);
    joinAndConnect(host, Endpoint{0x0C000001, 201}, Endpoint{0x0C000001, 1}, now);
    ASSERT_NE(host.peer(2), nullptr);
    ASSERT_NE(host.peer(3), nullptr);
    EXPECT_TRUE(host.peer(2)->extended);
    EXPECT_FALSE(host.peer(3)->extended);
}

TEST(HostilePeers, SilentJoinedPeersAreDroppedAfterTheHostsOwnTimeOuts) {
    struct Case {
        std::int32_t silentFrames;
        bool dropped;
    };
    for (const Case c : {Case{900, false}, Case{2700, false}, Case{HostTransport::kSilentPeerFrames, false},
                         Case{HostTransport::kSilentPeerFrames + 1, true}}) {
        SCOPED_TRACE(c.silentFrames);
        HostTransport host(fixedConfig());
        host.frame = 50;
        const Connected peer = joinFully(host, kClientA, kClientAGame, 0);
        ASSERT_NE(peer.id, 0);
        // A ping at frame 100 is the last the host hears of it.
        host.frame = 100;
        receive(host, kClientAGame, unscrambled({peer.id, 0x01, 0x06, 1, 0, 0, 0}, peer.key), 10);
        host.takeEvents();
        host.frame = 100 + c.silentFrames;
        host.dropStalePending();
        const auto events = host.takeEvents();
        EXPECT_EQ(host.peerCount(), c.dropped ? 0 : 1);
        if (c.dropped) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, Kind::Closed);
            EXPECT_EQ(events[0].peer, peer.id);
            EXPECT_EQ(events[0].bytes, Bytes{0x22});
            // It was told so.
            const auto out = sentTo(host, kClientAGame);
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(unscrambled(out.back(), peer.key)[2], 0x0B);
        } else {
            EXPECT_TRUE(events.empty());
        }
    }
}

TEST(HostilePeers, OneAddressHoldsAFewPlacesJoinedOrNot) {
    struct Case {
        std::uint32_t address;
        int joined;
    };
    for (const Case c :
         {Case{0x0A000009, static_cast<int>(HostTransport::kMaxPeersPerAddress)}, Case{0x7F000001, 20}}) {
        SCOPED_TRACE(c.address);
        HostTransport host(fixedConfig(32));
        int joined = 0;
        for (std::uint16_t n = 1; n <= 20; ++n)
            if (joinFully(host, {c.address, static_cast<std::uint16_t>(1000 + n)}, {c.address, n}, n).id != 0)
                ++joined;
        EXPECT_EQ(joined, c.joined);
        // Someone else still gets in.
        EXPECT_NE(joinFully(host, kClientB, {kClientB.address, 40001}, 100).id, 0);
    }
}

// Addresses that answer the lobby (their owners receive what the host sends
// them) but leave their connects half-open, the acceptances going nowhere.
TEST(HostilePeers, HalfOpenJoinsFromManyAddressesDontFillTheHost) {
    HostTransport host(fixedConfig(32));
    for (std::uint32_t n = 0; n < 50; ++n)
        joinAndConnect(host, forged(n, 1), forged(n, 2), static_cast<std::int32_t>(n));
    host.takeEvents();
    EXPECT_LE(host.peerCount(), static_cast<std::int32_t>(HostTransport::kMaxPendingInAll));
    // The game list doesn't see the half-open peers fill the game.
    receive(host, kClientB, discover(7), 60);
    const auto info = sentTo(host, kClientB);
    ASSERT_EQ(info.size(), 1u);
    ASSERT_GE(info[0].size(), 4u);
    EXPECT_EQ(info[0][3], 31); // players shown: one place left of 32

    // A real client still joins once the forged ones are past their round
    // trip, and its answer makes it a joined peer.
    const std::int32_t later = 100 + HostTransport::kPendingRoundTripMs;
    const Connected real = joinFully(host, kClientA, kClientAGame, later);
    ASSERT_NE(real.id, 0);
    ASSERT_NE(host.peer(real.id), nullptr);
    EXPECT_FALSE(host.peer(real.id)->pending);

    // Joined peers are not evicted by more forged joins.
    for (std::uint32_t n = 50; n < 100; ++n)
        joinAndConnect(host, forged(n, 1), forged(n, 2), later + static_cast<std::int32_t>(n) * 100);
    ASSERT_NE(host.peer(real.id), nullptr);

    // Pending peers take no player's place: with the game's one free place
    // held by a half-open peer, a real joiner still gets in.
    HostTransport small(fixedConfig(2));
    ASSERT_NE(joinFully(small, kClientA, kClientAGame, 0).id, 0);
    joinAndConnect(small, forged(1, 1), forged(1, 2), 1);
    ASSERT_EQ(small.peerCount(), 2);
    EXPECT_NE(joinFully(small, kClientB, {kClientB.address, 40001}, 2).id, 0);
    // And the game is full once joined peers fill it.
    EXPECT_EQ(joinAndConnect(small, {0x0A000003, 1}, {0x0A000003, 2}, 3).id, 0);

    // A pending table full of young lone peers of addresses that went on
    // to real joins before: a new joiner is refused (keeping its grant)
    // until the oldest is past its round trip, then takes its place.
    HostTransport full(fixedConfig(32));
    for (std::uint32_t n = 0; n < HostTransport::kMaxPendingInAll; ++n) {
        const Connected before = joinFully(full, forged(n, 5), forged(n, 6), 0);
        ASSERT_NE(before.id, 0);
        full.removePeer(before.id);
        full.takeEvents();
        joinAndConnect(full, forged(n, 1), forged(n, 2), 1);
    }
    ASSERT_EQ(full.peerCount(), static_cast<std::int32_t>(HostTransport::kMaxPendingInAll));
    const Endpoint bGame{kClientB.address, 40001};
    EXPECT_EQ(joinAndConnect(full, kClientB, bGame, 2).id, 0);
    EXPECT_EQ(sentTo(full, bGame), std::vector<Bytes>{});
    receive(full, bGame, Bytes{0xFF, 0x00, 0x00}, 1 + HostTransport::kPendingRoundTripMs);
    const auto out = sentTo(full, bGame);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][0], 0x80);
    EXPECT_EQ(full.peerCount(), static_cast<std::int32_t>(HostTransport::kMaxPendingInAll));

    // Young lone peers of addresses that never went on to a real join give
    // way oldest first at once: a burst of them can't refuse everyone.
    HostTransport burst(fixedConfig(32));
    for (std::uint32_t n = 0; n < HostTransport::kMaxPendingInAll; ++n)
        joinAndConnect(burst, forged(n, 1), forged(n, 2), static_cast<std::int32_t>(n));
    const std::optional<Endpoint> oldestBefore = burst.peerEndpoint(1);
    ASSERT_EQ(oldestBefore, forged(0, 2));
    const Connected newcomer = joinFully(burst, kClientB, bGame, 100);
    ASSERT_NE(newcomer.id, 0);
    EXPECT_FALSE(burst.peer(newcomer.id)->pending);
    EXPECT_EQ(newcomer.id, 1); // the oldest's id, freed for it
    EXPECT_EQ(burst.peerCount(), static_cast<std::int32_t>(HostTransport::kMaxPendingInAll));

    // Addresses whose half-open peers went stale without answering fill the
    // table again with young lone peers: those give way at once.
    HostTransport again(fixedConfig(32));
    for (std::uint32_t n = 0; n < HostTransport::kMaxPendingInAll; ++n)
        joinAndConnect(again, forged(n, 1), forged(n, 2), 0);
    again.frame = 301;
    again.dropStalePending();
    ASSERT_EQ(again.peerCount(), 0);
    for (std::uint32_t n = 0; n < HostTransport::kMaxPendingInAll; ++n)
        joinAndConnect(again, forged(n, 3), forged(n, 4), 10000);
    ASSERT_EQ(again.peerCount(), static_cast<std::int32_t>(HostTransport::kMaxPendingInAll));
    const Connected returning = joinFully(again, kClientB, bGame, 10001);
    ASSERT_NE(returning.id, 0);
    EXPECT_FALSE(again.peer(returning.id)->pending);
}

TEST(HostilePeers, HalfOpenJoinsDontEvictARealClientsPendingAcceptance) {
    // A real client has connected and its acceptance is on its way; pairs
    // of join request and connect from two other addresses arrive before
    // its answer. The answer still makes it a joined peer.
    for (const int pairs : {8, 16}) {
        SCOPED_TRACE(pairs);
        HostTransport host(fixedConfig(32));
        const Connected real = joinAndConnect(host, kClientA, kClientAGame, 0);
        ASSERT_NE(real.id, 0);
        host.takeEvents();
        for (int i = 0; i < pairs; ++i) {
            const std::uint32_t address = i % 2 == 0 ? 0x0A000002 : 0x0A000003;
            const auto now = static_cast<std::int32_t>(1 + i);
            answersEchoing(host, {address, 1}, tryJoin(), now);
            receive(host, {address, static_cast<std::uint16_t>(2 + i)}, Bytes{0xFF, 0x00, 0x00}, now);
        }
        host.takeOutgoing();
        host.takeEvents();
        Bytes first{static_cast<std::uint8_t>(real.id | 0x80), 0x01, 0x1F, 0x01};
        const Bytes accept = encodeToBytes(ClientAccept{});
        first.insert(first.end(), accept.begin(), accept.end());
        receive(host, kClientAGame, unscrambled(first, real.key), 50);
        bool accepted = false;
        for (const auto& e : host.takeEvents())
            accepted = accepted || (e.kind == Kind::Messages && e.peer == real.id &&
                                    std::find(e.bytes.begin(), e.bytes.end(), 0x20) != e.bytes.end());
        EXPECT_TRUE(accepted);
        ASSERT_NE(host.peer(real.id), nullptr);
        EXPECT_FALSE(host.peer(real.id)->pending);
    }

    // Past the round trip, a newcomer's eviction takes from the address with
    // the most pending peers, not the oldest peer (the slow real client).
    HostTransport host(fixedConfig(32));
    const Connected real = joinAndConnect(host, kClientA, kClientAGame, 0);
    ASSERT_NE(real.id, 0);
    for (std::size_t i = 0; i + 1 < HostTransport::kMaxPendingInAll; ++i) {
        const std::uint32_t address = 0x0A000002 + static_cast<std::uint32_t>(i / HostTransport::kMaxPendingPerAddress);
        answersEchoing(host, {address, 1}, tryJoin(), 1);
        receive(host, {address, static_cast<std::uint16_t>(2 + i)}, Bytes{0xFF, 0x00, 0x00}, 1);
    }
    ASSERT_EQ(host.peerCount(), static_cast<std::int32_t>(HostTransport::kMaxPendingInAll));
    EXPECT_NE(joinAndConnect(host, {0x0A100004, 1}, {0x0A100004, 2}, 3000).id, 0);
    EXPECT_NE(host.peer(real.id), nullptr);
}

// Real clients 50 ms away join one after another while half-open joins
// arrive at a steady rate (the acceptances go nowhere): from a few addresses,
// each from a fresh port and answering the lobby, or from a fresh forged
// address each (which guesses at the lobby's cookie, never seeing it). The
// host runs at 30 frames a second.
TEST(HostilePeers, HalfOpenJoinsDontRefuseRealClients) {
    struct Case {
        std::uint32_t perRound;
        std::int32_t everyMs;
        bool forged;
        int joined; // at least
    };
    for (const Case c : {Case{8, 1000, false, 19}, Case{16, 250, false, 19}, Case{12, 250, true, 20},
                         Case{24, 250, true, 20}, Case{50, 250, true, 20}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.perRound << " every " << c.everyMs << " ms" << (c.forged ? " forged" : ""));
        HostTransport host(fixedConfig(32));
        struct InFlight {
            std::int32_t due;
            bool toHost;
            Endpoint endpoint;
            Bytes bytes;
        };
        std::vector<InFlight> pipe;
        std::uint16_t nextPort = 1;
        std::uint32_t nextForged = 0;
        std::mt19937 guesses(7);
        int joined = 0;
        std::int32_t now = 0;
        for (int k = 0; k < 20; ++k) {
            const Endpoint join{0x0A000001, static_cast<std::uint16_t>(20000 + 2 * k)};
            const Endpoint game{0x0A000001, static_cast<std::uint16_t>(20001 + 2 * k)};
            ClientConnection client;
            const std::int32_t start = now + 10 * ((k * 37) % 50); // each at another frame
            bool started = false;
            bool done = false;
            std::int32_t askedAt = 0;
            for (const std::int32_t end = start + 20000; now < end && !done; now += 10) {
                if (now % c.everyMs == 0) {
                    for (std::uint32_t a = 0; a < c.perRound; ++a) {
                        if (c.forged) {
                            const Endpoint from{0x0B000000 + nextForged++, 5000};
                            receive(host, from, tryJoin(), now);
                            const std::uint32_t guess = guesses();
                            receive(host, from,
                                    Bytes{0x00, 0x00, 0x12, 0x00, static_cast<std::uint8_t>(guess),
                                          static_cast<std::uint8_t>(guess >> 8), static_cast<std::uint8_t>(guess >> 16),
                                          static_cast<std::uint8_t>(guess >> 24)},
                                    now);
                            receive(host, from, Bytes{0xFF, 0x00, 0x00}, now);
                        } else {
                            const Endpoint from{0x0A000002 + a, nextPort};
                            answersEchoing(host, from, tryJoin(), now);
                            receive(host, from, Bytes{0xFF, 0x00, 0x00}, now);
                        }
                    }
                    host.takeOutgoing(); // none of it reaches anyone
                    ++nextPort;
                }
                if (!started && now >= start) {
                    client.requestJoin(ServerTryJoin{});
                    started = true;
                    askedAt = now;
                }
                for (std::size_t i = 0; i < pipe.size();) {
                    if (pipe[i].due > now) {
                        ++i;
                        continue;
                    }
                    const InFlight d = std::move(pipe[i]);
                    pipe.erase(pipe.begin() + static_cast<std::ptrdiff_t>(i));
                    if (d.toHost)
                        host.receive(d.endpoint, d.bytes.data(), d.bytes.size(), now);
                    else if (d.endpoint == join)
                        client.onJoinDatagram(d.bytes.data(), d.bytes.size());
                    else if (d.endpoint == game)
                        client.onDatagram(d.bytes.data(), d.bytes.size(), now);
                }
                host.frame = now * 30 / 1000;
                host.dropStalePending();
                host.tick(now);
                client.tick(now);
                using S = ClientConnection::State;
                if (client.state == S::Joining && now - askedAt > 3000) {
                    client.requestJoin(ServerTryJoin{});
                    askedAt = now;
                } else if (client.state == S::JoinAccepted) {
                    client.connect(ClientAccept{}, now);
                } else if (client.state == S::JoinRefused || client.state == S::ConnectFailed) {
                    break;
                }
                for (OutgoingDatagram& d : client.takeOutgoing())
                    pipe.push_back({now + 25, true, d.socket == 1 ? join : game, std::move(d.bytes)});
                for (HostTransport::Outgoing& o : host.takeOutgoing())
                    if (o.endpoint == join || o.endpoint == game)
                        pipe.push_back({now + 25, false, o.endpoint, std::move(o.bytes)});
                for (const HostTransport::Event& e : host.takeEvents()) {
                    if (e.kind == Kind::Messages && !e.bytes.empty() && e.bytes[0] == 0x20 &&
                        host.peerEndpoint(e.peer) == game) {
                        done = true;
                        host.removePeer(e.peer); // the player leaves again
                    }
                }
            }
            joined += done ? 1 : 0;
            pipe.clear();
            host.takeOutgoing();
        }
        EXPECT_GE(joined, c.joined);
        // A forged flood leaves no peer behind at all.
        if (c.forged) {
            EXPECT_EQ(host.peerCount(), 0);
        }
    }
}

TEST(HostilePeers, ForgedJoinRequestsDontCrowdOutARealOne) {
    // More forged join requests than the host tracks addresses: a real
    // client's grant (and the password asked of it) still counts.
    for (const bool withPassword : {false, true}) {
        SCOPED_TRACE(withPassword);
        HostTransport host(fixedConfig(8, withPassword ? "sesame" : ""));
        const std::uint32_t forgedCount = HostTransport::kMaxTrackedAddresses + 1000;
        for (std::uint32_t n = 0; n < forgedCount; ++n) {
            receive(host, forged(n, 1), tryJoin(), static_cast<std::int32_t>(n / 100));
            if (withPassword)
                receive(host, forged(n, 1), password(u"guess"), static_cast<std::int32_t>(n / 100));
        }
        host.takeOutgoing();
        const std::int32_t now = 100;
        const std::vector<Bytes> answers = answersEchoing(host, kClientA, tryJoin(), now);
        if (withPassword) {
            EXPECT_EQ(answers, (std::vector<Bytes>{{0x00, 0x00, 0x0F}}));
            EXPECT_EQ(answersEchoing(host, kClientA, password(u"sesame"), now),
                      (std::vector<Bytes>{{0x00, 0x00, 0x14}}));
        } else {
            EXPECT_EQ(answers, (std::vector<Bytes>{{0x00, 0x00, 0x14}}));
        }
        receive(host, kClientAGame, Bytes{0xFF, 0x00, 0x00}, now);
        const auto out = sentTo(host, kClientAGame);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0][0], 0x80); // the acceptance
    }
}

TEST(HostilePeers, ForgedClosesNeedTheKeyAndTheSequence) {
    struct Case {
        const char* what;
        bool tryEveryKey; // else the right key only
        std::uint8_t ackOffset;
        bool closed;
    };
    for (const Case c :
         {Case{"the peer's own close", false, 0, true}, Case{"an acknowledgement never sent", false, 40, false},
          Case{"every key in turn, in one second", true, 0, false}}) {
        SCOPED_TRACE(c.what);
        HostTransport host(fixedConfig());
        const Connected peer = joinFully(host, kClientA, kClientAGame, 0);
        receive(host, kClientAGame, unscrambled({peer.id, 0x01, 0x1F, 0x01}, peer.key), 0);
        host.takeEvents();
        const Bytes close{peer.id, static_cast<std::uint8_t>(0x01 + c.ackOffset), 0x0A};
        if (c.tryEveryKey) {
            // The right key last: every wrong one unscrambles to garbage.
            for (int k = 1; k <= 255; ++k) {
                const auto key = static_cast<std::uint8_t>((peer.key + k) % 256);
                if (key != 0)
                    receive(host, kClientAGame, unscrambled(close, key), 500);
            }
        } else {
            receive(host, kClientAGame, unscrambled(close, peer.key), 500);
        }
        EXPECT_EQ(host.peerCount(), c.closed ? 0 : 1);
        if (!c.closed) {
            // A second later the peer's own close still counts.
            receive(host, kClientAGame, unscrambled({peer.id, 0x01, 0x0A}, peer.key), 1600);
            EXPECT_EQ(host.peerCount(), 0);
        }
    }
}

// The transfer channel.

struct Recorder {
    std::vector<std::pair<std::uint8_t, Bytes>> sent;
    XferChannel channel{[this](std::uint8_t peer, Bytes m, bool) { sent.emplace_back(peer, std::move(m)); }};
};

Bytes startMessage(std::uint32_t size, std::uint8_t senderSlot = 0) {
    Bytes m(140, 0);
    m[0] = 0xC2;
    m[2] = 3;
    for (int i = 0; i < 4; ++i)
        m[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    m[136] = senderSlot;
    return m;
}

Bytes dataMessage(std::uint8_t slot, std::uint16_t number, const Bytes& bytes) {
    Bytes m{0xC2,
            2,
            slot,
            0,
            static_cast<std::uint8_t>(number),
            static_cast<std::uint8_t>(number >> 8),
            static_cast<std::uint8_t>(bytes.size()),
            static_cast<std::uint8_t>(bytes.size() >> 8)};
    m.insert(m.end(), bytes.begin(), bytes.end());
    return m;
}

void feed(XferChannel& channel, std::uint8_t peer, const Bytes& m, std::uint32_t frame) {
    channel.receive(peer, m.data(), m.size(), frame);
}

TEST(HostilePeers, EarlyChunksAreBoundedAndStillComplete) {
    Recorder r;
    feed(r.channel, 1, startMessage(XferChannel::kMaxSize), 0);
    // One-byte chunks from far ahead, backwards.
    for (std::uint16_t n = 2000; n >= 2; --n)
        feed(r.channel, 1, dataMessage(0, n, {1}), 1);
    EXPECT_LE(r.channel.incoming()[0].early.size(), XferChannel::kMaxEarlyChunks);

    // An honest transfer that arrives out of order, even backwards, completes.
    Recorder s;
    feed(s.channel, 1, startMessage(5 * 512), 0);
    std::optional<XferChannel::Completed> done;
    for (std::uint16_t n : {5, 4, 3, 2, 1})
        if (auto got =
                s.channel.receive(1, dataMessage(0, n, Bytes(512, static_cast<std::uint8_t>(n))).data(), 8 + 512, 1))
            done = std::move(got);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->data[4 * 512], 5);
    EXPECT_EQ(done->data[0], 1);
}

TEST(HostilePeers, OnlyProgressKeepsAnIncomingSlot) {
    struct Case {
        const char* what;
        bool progress;
    };
    for (const Case c : {Case{"repeats of one chunk", false}, Case{"a new chunk each time", true}}) {
        SCOPED_TRACE(c.what);
        Recorder r;
        feed(r.channel, 1, startMessage(100 * 512), 0);
        feed(r.channel, 1, dataMessage(0, 1, Bytes(512, 1)), 10);
        // New chunks come at the slowest rate the channel keeps.
        for (std::uint32_t frame = 100, n = 2; frame <= 2000; frame += XferChannel::kMinRateFramesPerChunk, ++n) {
            feed(r.channel, 1, dataMessage(0, static_cast<std::uint16_t>(c.progress ? n : 1), Bytes(512, 1)), frame);
            r.channel.tick(frame);
        }
        EXPECT_EQ(r.channel.incoming()[0].size != 0, c.progress);
    }
}

TEST(HostilePeers, IncomingSlotsAreCappedPerPeerAndInAll) {
    Recorder r;
    // Each peer may open few slots, and all of them together a bounded
    // amount, shared out: the later peers take from the ones holding more.
    auto held = [&](std::uint8_t peer) {
        std::size_t n = 0;
        for (const auto& slot : r.channel.incoming())
            n += slot.size != 0 && slot.peer == peer ? 1 : 0;
        return n;
    };
    auto announced = [&] {
        std::uint64_t bytes = 0;
        for (const auto& slot : r.channel.incoming())
            bytes += slot.size;
        return bytes;
    };
    for (std::uint8_t peer = 1; peer <= 16; ++peer) {
        for (std::uint8_t slot = 0; slot < 4; ++slot) {
            feed(r.channel, peer, startMessage(XferChannel::kMaxSize, slot), 0);
            EXPECT_LE(announced(), XferChannel::kMaxIncomingBytes);
        }
        EXPECT_LE(held(peer), XferChannel::kMaxIncomingPerPeer);
        if (peer == 1) {
            EXPECT_EQ(held(1), XferChannel::kMaxIncomingPerPeer);
        }
    }
    for (std::uint8_t peer = 1; peer <= 16; ++peer)
        EXPECT_EQ(held(peer), 1u) << int{peer};
    // Past the budget's share nobody takes from anyone.
    r.sent.clear();
    feed(r.channel, 17, startMessage(XferChannel::kMaxSize), 0);
    EXPECT_TRUE(r.sent.empty());
    EXPECT_EQ(held(17), 0u);
}

// Eight peers each hold two uploads of the largest size, the whole budget,
// and feed them a chunk every `framesPerChunk` frames; an upload they lose
// they start again at once. A ninth peer's client sends a 20 KB save, its
// messages a frame away each way.
struct SlowUploads {
    static constexpr std::uint8_t kNinth = 9;
    std::vector<std::pair<std::uint8_t, Bytes>> toClient;
    std::vector<Bytes> toHost;
    XferChannel host{[this](std::uint8_t peer, Bytes m, bool) {
        if (peer == kNinth)
            toClient.push_back({0, std::move(m)});
        else
            fromHost.emplace_back(peer, std::move(m));
    }};
    XferChannel client{[this](std::uint8_t, Bytes m, bool) { toHost.push_back(std::move(m)); }};
    std::vector<std::pair<std::uint8_t, Bytes>> fromHost;
    // The host's incoming slot of each slow peer's two uploads (none: -1) and
    // its next chunk.
    struct Slow {
        int slot = -1;
        std::uint16_t next = 1;
    };
    std::array<std::array<Slow, 2>, 8> slow{};
    std::uint32_t aborts = 0;

    void start(std::uint8_t peer, std::uint8_t upload, std::uint32_t frame) {
        slow[peer - 1][upload] = {};
        host.receive(peer, startMessage(XferChannel::kMaxSize, upload).data(), 140, frame);
    }

    // One frame: the slow peers' chunks, then the ninth's messages both ways.
    std::optional<XferChannel::Completed> step(std::uint32_t frame, std::uint32_t framesPerChunk) {
        for (std::uint8_t peer = 1; peer <= 8; ++peer)
            for (std::uint8_t u = 0; u < 2; ++u) {
                Slow& up = slow[peer - 1][u];
                if (up.slot >= 0 && (frame + peer * 2 + u) % framesPerChunk == 0) {
                    const Bytes m = dataMessage(static_cast<std::uint8_t>(up.slot), up.next++, Bytes(512, 7));
                    host.receive(peer, m.data(), m.size(), frame);
                }
            }
        for (auto& [peer, m] : std::exchange(fromHost, {})) {
            if (m[1] == 1)
                slow[peer - 1][m[3]].slot = m[2];
            for (std::uint8_t u = 0; u < 2; ++u)
                if (m[1] == 6 && slow[peer - 1][u].slot == m[2]) {
                    ++aborts;
                    start(peer, u, frame);
                }
        }
        std::optional<XferChannel::Completed> done;
        for (Bytes& m : std::exchange(toHost, {}))
            if (auto got = host.receive(kNinth, m.data(), m.size(), frame))
                done = std::move(got);
        for (auto& [peer, m] : std::exchange(toClient, {}))
            client.receive(peer, m.data(), m.size(), frame);
        host.tick(frame);
        client.tick(frame);
        return done;
    }
};

TEST(HostilePeers, ASmallUploadFindsRoomBesideSlowLargeOnes) {
    SlowUploads u;
    for (std::uint8_t peer = 1; peer <= 8; ++peer)
        for (std::uint8_t upload = 0; upload < 2; ++upload)
            u.start(peer, upload, 1);
    std::uint32_t frame = 1;
    for (; frame < 2000; ++frame)
        ASSERT_FALSE(u.step(frame, 19).has_value());
    EXPECT_EQ(u.aborts, 0u); // a chunk every 19 frames is above the minimum rate

    Bytes save(20 * 1024);
    for (std::size_t i = 0; i < save.size(); ++i)
        save[i] = static_cast<std::uint8_t>(i * 13);
    ASSERT_TRUE(u.client.send(0, 3, "SAVE_SERVER", save));
    const std::uint32_t sent = frame;
    std::optional<XferChannel::Completed> done;
    for (; frame < sent + 30 * 60 && !done; ++frame)
        done = u.step(frame, 19);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->data, save);
    EXPECT_EQ(done->name, "SAVE_SERVER");
    EXPECT_LT(frame - sent, 30u * 10) << "frames until the save was in";
    // One slow upload gave way; the budget never grew.
    EXPECT_EQ(u.aborts, 1u);
    std::uint64_t announced = 0;
    for (const auto& slot : u.host.incoming())
        announced += slot.size;
    EXPECT_LE(announced, XferChannel::kMaxIncomingBytes);
}

TEST(HostilePeers, UploadsBelowTheMinimumRateAreEnded) {
    struct Case {
        std::uint32_t framesPerChunk;
        bool ended;
    };
    for (const Case c :
         {Case{XferChannel::kMinRateFramesPerChunk - 1, false}, Case{XferChannel::kMinRateFramesPerChunk + 1, true}}) {
        SCOPED_TRACE(c.framesPerChunk);
        Recorder r;
        feed(r.channel, 1, startMessage(XferChannel::kMaxSize), 0);
        std::uint16_t next = 1;
        std::uint32_t endedAt = 0;
        for (std::uint32_t frame = 1; frame < 30 * 60 * 12 && endedAt == 0; ++frame) {
            if (frame % c.framesPerChunk == 0)
                feed(r.channel, 1, dataMessage(0, next++, Bytes(512, 1)), frame);
            r.channel.tick(frame);
            if (r.channel.incoming()[0].size == 0)
                endedAt = frame;
        }
        EXPECT_EQ(endedAt != 0, c.ended);
    }
}

} // namespace
} // namespace qor::net
