// Real clients joining one after another over a simulated link while a crowd
// of other senders works on the host's admission: one address opening round-
// trip measurements from ever new ports, or fresh addresses (that receive
// what the host sends them) leaving measurements or half-open peers behind.
// Time is simulated in steps of 10 ms; the host runs at 30 frames a second.

#include "qor/net/client_connection.h"
#include "qor/net/host_transport.h"

#include "host_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace qor::net {
namespace {

using namespace qor::net::testing;
using Kind = HostTransport::EventKind;
using Bytes = testing::Bytes;

struct Crowd {
    enum class From : std::uint8_t { None, PortsOfOneAddress, FreshAddresses };
    From from = From::None;
    std::uint32_t perRound = 0;
    std::int32_t everyMs = 1000;
    // Connects after the JOIN_OK and never answers the acceptance.
    bool halfOpen = false;
    // Fresh addresses: the ports each one asks from, and the size of the
    // pool of addresses used in turn (0: ever new ones).
    std::uint16_t portsEach = 1;
    std::uint32_t pool = 0;
    // The lobby pings each sender echoes, at once: 1 is the cookie alone, 2
    // every ping with the count 0 (the cookie and the first measured one),
    // 10 the cookie and the measured pings 0 to 8.
    int echoes = 1;
    // With echoes 2: the first measured ping is echoed this much later (from
    // lateMs to lateToMs when that is above it, drawn for each ping), and so
    // the next ones up to the `lateAnswers`th.
    std::int32_t lateMs = 0;
    std::int32_t lateToMs = 0;
    int lateAnswers = 1;
};

struct CrowdRun {
    HostTransport host;
    std::int32_t now = 0;
    std::uint16_t nextPort = 1;
    std::uint32_t nextAddress = 0;

    // The real clients' link: one way, so the round trip is twice this; each
    // datagram on it is lost with the chance `loss`.
    std::int32_t linkMs = 25;
    double loss = 0;
    std::mt19937 lossDraws{7};
    std::mt19937 lateDraws{11};
    // Crowd senders that were sent a measured ping.
    std::uint32_t measured = 0;

    // The crowd's echoes still to come.
    struct LateEcho {
        std::int32_t due;
        Endpoint from;
        Bytes pong;
    };
    std::vector<LateEcho> late;

    explicit CrowdRun(bool pingLimit, std::uint16_t maxPing = 400) : host(fixedConfig(32)) {
        if (pingLimit) {
            host.maxPingOn = true;
            host.maxPing = maxPing;
        }
    }

    // One round of the crowd: each sender asks to join and echoes the lobby
    // ping that answers it (the cookie), but none of the measurement's.
    void act(const Crowd& crowd) {
        for (std::uint32_t n = 0; n < crowd.perRound; ++n) {
            Endpoint from{0x0C000001, nextPort++};
            if (crowd.from == Crowd::From::FreshAddresses) {
                const std::uint32_t address = crowd.pool == 0 ? nextAddress : nextAddress % crowd.pool;
                from = {0x0B000000 + address, 5000};
                ++nextAddress;
            }
            for (std::uint16_t port = 0; port < crowd.portsEach; ++port) {
                const Endpoint sender{from.address, static_cast<std::uint16_t>(from.port + 2 * port)};
                const bool lateFirst = crowd.lateMs > 0 && crowd.echoes >= 2;
                const std::vector<Bytes> left =
                    answersEchoing(host, sender, tryJoin(), now, lateFirst ? 1 : crowd.echoes);
                for (const Bytes& d : left)
                    measured += d.size() >= 8 && d[2] == 0x10 ? 1 : 0;
                if (lateFirst)
                    for (const Bytes& d : left)
                        if (d.size() >= 8 && d[2] == 0x10 && d[3] == 0)
                            late.push_back({now + lateDelay(crowd), sender, pongFor(d)});
                if (crowd.halfOpen)
                    receive(host, {sender.address, static_cast<std::uint16_t>(sender.port + 1)},
                            Bytes{0xFF, 0x00, 0x00}, now);
            }
        }
        host.takeOutgoing(); // whatever else the crowd is sent goes unanswered
    }

    // A step of the crowd: its round when due, and its late echoes.
    void step(const Crowd& crowd) {
        if (crowd.from != Crowd::From::None && now % crowd.everyMs == 0)
            act(crowd);
        std::vector<LateEcho> due;
        std::size_t kept = 0;
        for (LateEcho& e : late) {
            if (e.due <= now)
                due.push_back(std::move(e));
            else
                late[kept++] = std::move(e);
        }
        late.resize(kept);
        // What the late echoes bring is the crowd's alone: the real clients'
        // datagrams were taken at the end of the last step.
        for (const LateEcho& e : due) {
            receive(host, e.from, e.pong, now);
            for (HostTransport::Outgoing& o : host.takeOutgoing())
                if (o.bytes.size() >= 8 && o.bytes[2] == 0x10 && o.bytes[3] < crowd.lateAnswers)
                    late.push_back({now + lateDelay(crowd), o.endpoint, pongFor(o.bytes)});
        }
    }

    std::int32_t lateDelay(const Crowd& crowd) {
        if (crowd.lateToMs <= crowd.lateMs)
            return crowd.lateMs;
        return crowd.lateMs +
               static_cast<std::int32_t>(lateDraws() % static_cast<std::uint32_t>(crowd.lateToMs - crowd.lateMs + 1));
    }

    bool lost() { return loss > 0 && std::uniform_real_distribution<double>(0, 1)(lossDraws) < loss; }

    // Real clients, each from its own address `linkMs` away, join in turn and
    // leave again once in. The number that got in.
    int realJoins(const Crowd& crowd, int clients) {
        int joined = 0;
        for (int k = 0; k < clients; ++k) {
            const std::uint32_t address = 0x0A000001 + static_cast<std::uint32_t>(k);
            const Endpoint join{address, 20000};
            const Endpoint game{address, 20001};
            struct InFlight {
                std::int32_t due;
                bool toHost;
                Endpoint endpoint;
                Bytes bytes;
            };
            std::vector<InFlight> link;
            ClientConnection client;
            const std::int32_t start = now + 10 * ((k * 37) % 50); // each at another frame
            bool started = false;
            bool done = false;
            for (const std::int32_t end = start + 20000; now < end && !done; now += 10) {
                step(crowd);
                if (!started && now >= start) {
                    client.requestJoin(ServerTryJoin{});
                    started = true;
                }
                for (std::size_t i = 0; i < link.size();) {
                    if (link[i].due > now) {
                        ++i;
                        continue;
                    }
                    const InFlight d = std::move(link[i]);
                    link.erase(link.begin() + static_cast<std::ptrdiff_t>(i));
                    if (d.toHost)
                        host.receive(d.endpoint, d.bytes.data(), d.bytes.size(), now);
                    else if (d.endpoint == join)
                        client.onJoinDatagram(d.bytes.data(), d.bytes.size());
                    else
                        client.onDatagram(d.bytes.data(), d.bytes.size(), now);
                }
                host.frame = now * 30 / 1000;
                host.dropStalePending();
                host.tick(now);
                client.tick(now);
                using S = ClientConnection::State;
                if (client.state == S::JoinAccepted)
                    client.connect(ClientAccept{}, now);
                else if (client.state == S::JoinRefused || client.state == S::ConnectFailed)
                    break;
                else if (started && client.state == S::Joining && now - start >= 10000)
                    break; // the client's wait for the lobby
                for (OutgoingDatagram& d : client.takeOutgoing())
                    if (!lost())
                        link.push_back({now + linkMs, true, d.socket == 1 ? join : game, std::move(d.bytes)});
                for (HostTransport::Outgoing& o : host.takeOutgoing())
                    if ((o.endpoint == join || o.endpoint == game) && !lost())
                        link.push_back({now + linkMs, false, o.endpoint, std::move(o.bytes)});
                for (const HostTransport::Event& e : host.takeEvents()) {
                    if (e.kind == Kind::Messages && !e.bytes.empty() && e.bytes[0] == 0x20 &&
                        host.peerEndpoint(e.peer) == game) {
                        done = true;
                        host.removePeer(e.peer); // the player leaves again
                    }
                }
            }
            joined += done ? 1 : 0;
            host.takeOutgoing();
        }
        return joined;
    }
};

TEST(JoinCrowd, RealClientsJoinBesideACrowd) {
    using F = Crowd::From;
    struct Case {
        const char* what;
        bool pingLimit;
        Crowd crowd;
        int joined; // of 20, at least
    };
    const Case cases[] = {
        {"no crowd, ping limit", true, {}, 20},
        {"one address, 16 ports every 500 ms, ping limit", true, {F::PortsOfOneAddress, 16, 500}, 19},
        {"one address, 8 ports every 500 ms, ping limit", true, {F::PortsOfOneAddress, 8, 500}, 19},
        {"one address, 64 ports every 100 ms, ping limit", true, {F::PortsOfOneAddress, 64, 100}, 19},
        {"100 fresh addresses a second, ping limit", true, {F::FreshAddresses, 1, 10}, 19},
        {"200 fresh addresses a second, ping limit", true, {F::FreshAddresses, 2, 10}, 19},
        {"200 fresh addresses at once each second, ping limit", true, {F::FreshAddresses, 200, 1000}, 19},
        {"96 half-open fresh addresses a second", false, {F::FreshAddresses, 48, 500, true}, 19},
        {"100 half-open fresh addresses a second", false, {F::FreshAddresses, 1, 10, true}, 19},
        {"200 half-open fresh addresses a second", false, {F::FreshAddresses, 2, 10, true}, 19},
        {"96 half-open fresh addresses at once each second", false, {F::FreshAddresses, 96, 1000, true}, 19},
        {"200 half-open fresh addresses at once each second", false, {F::FreshAddresses, 200, 1000, true}, 19},
        {"one address, 16 half-open ports every 500 ms", false, {F::PortsOfOneAddress, 16, 500, true}, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrowdRun run(c.pingLimit);
        // The crowd is at work before the first real client comes.
        for (; run.now < 3000; run.now += 10)
            if (c.crowd.from != F::None && run.now % c.crowd.everyMs == 0)
                run.act(c.crowd);
        const int joined = run.realJoins(c.crowd, 20);
        EXPECT_GE(joined, c.joined);
    }
}

// A crowd of fresh addresses, each asking from four ports and echoing only
// the cookie, opens measurements faster than a real client's measurement
// (ten round trips) takes: they must give way to each other, not to a
// client whose pings are being answered.
TEST(JoinCrowd, MeasuredClientsOutlastACrowdOfFreshSenders) {
    using F = Crowd::From;
    struct Case {
        const char* what;
        Crowd crowd;
        std::int32_t linkMs;
    };
    const Case cases[] = {
        {"1,024 a second, 200 ms round trip", {F::FreshAddresses, 128, 500, false, 4}, 100},
        {"1,024 a second, 50 ms round trip", {F::FreshAddresses, 128, 500, false, 4}, 25},
        {"4,096 a second, 200 ms round trip", {F::FreshAddresses, 512, 500, false, 4}, 100},
        {"4,096 a second, 50 ms round trip", {F::FreshAddresses, 512, 500, false, 4}, 25},
        {"1,024 a second from a pool of 1,024 addresses, 200 ms", {F::FreshAddresses, 128, 500, false, 4, 1024}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrowdRun run(true, 1000);
        run.linkMs = c.linkMs;
        for (; run.now < 3000; run.now += 10)
            if (run.now % c.crowd.everyMs == 0)
                run.act(c.crowd);
        // The crowd runs more measurements than the host keeps.
        EXPECT_GE(run.realJoins(c.crowd, 20), 19);
        EXPECT_GT(run.measured, HostTransport::kMaxJoinPings);
    }
}

// The cookie and the first measured ping both carry the count 0, so a
// sender echoing every such ping has answered one of its measurement's:
// once, before it goes quiet. A measurement is kept by how it is being
// answered now, so these give way to each other, not to a client that
// answers ping after ping. 128 or 512 fresh addresses every 500 ms, each
// from four ports, against a host with a ping limit of 1,000 ms.
TEST(JoinCrowd, MeasuredClientsOutlastACrowdThatEchoesPings) {
    using F = Crowd::From;
    struct Case {
        const char* what;
        std::uint32_t perRound;
        std::int32_t everyMs;
        int echoes;
        std::int32_t lateMs;
        std::int32_t linkMs;
        int joined; // of 20, at least
    };
    const Case cases[] = {
        {"1,024 a second echoing count 0, 200 ms round trip", 128, 500, 2, 0, 100, 19},
        {"1,024 a second echoing count 0, 50 ms round trip", 128, 500, 2, 0, 25, 19},
        {"4,096 a second echoing count 0, 200 ms round trip", 512, 500, 2, 0, 100, 19},
        {"4,096 a second echoing count 0, 50 ms round trip", 512, 500, 2, 0, 25, 19},
        {"4,096 a second echoing count 0, 400 ms round trip", 512, 500, 2, 0, 200, 19},
        {"4,000 a second spread evenly echoing count 0, 200 ms round trip", 10, 10, 2, 0, 100, 19},
        {"1,024 a second echoing pings 0 to 8, 200 ms round trip", 128, 500, 10, 0, 100, 19},
        {"4,096 a second echoing pings 0 to 8, 200 ms round trip", 512, 500, 10, 0, 100, 19},
        {"4,096 a second echoing pings 0 to 8, 50 ms round trip", 512, 500, 10, 0, 25, 19},
        {"1,024 a second echoing the first ping 1.5 s late, 200 ms round trip", 128, 500, 2, 1500, 100, 19},
        {"4,096 a second echoing the first ping 1.5 s late, 200 ms round trip", 512, 500, 2, 1500, 100, 19},
        {"4,096 a second echoing the first ping 0.3 s late, 50 ms round trip", 512, 500, 2, 300, 25, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Crowd crowd{F::FreshAddresses, c.perRound, c.everyMs, false, 4};
        crowd.echoes = c.echoes;
        crowd.lateMs = c.lateMs;
        CrowdRun run(true, 1000);
        run.linkMs = c.linkMs;
        for (; run.now < 3000; run.now += 10)
            run.step(crowd);
        const int joined = run.realJoins(crowd, 20);
        std::printf("%s: %d of 20 joined\n", c.what, joined);
        EXPECT_GE(joined, c.joined);
        EXPECT_GT(run.measured, HostTransport::kMaxJoinPings);
    }
}

// Crowds that answer a measured ping or a few, late: each sender looks older
// than a client that came after it, and a lost ping of a client is a wait
// like theirs. The host keeps nothing of a measurement it needs to go on, so
// neither kind displaces a client whose pings arrive, and a client's lost
// ping is asked again. Fresh addresses at 1,024 join requests a second (or
// addresses coming again from a pool of 4,096), each echoing the cookie at
// once, against a host with a ping limit of 1,000 ms; real clients at 50 to
// 400 ms round trips, some losing 1 or 2 % of their datagrams.
TEST(JoinCrowd, RealClientsOutlastALateAnsweringCrowd) {
    using F = Crowd::From;
    struct Case {
        const char* what;
        std::uint32_t pool;
        std::int32_t lateMs;
        std::int32_t lateToMs;
        int lateAnswers; // 0: no crowd
        std::int32_t linkMs;
        double loss;
    };
    const Case cases[] = {
        {"first ping 0.7-1.9 s late, 200 ms round trip", 0, 700, 1900, 1, 100, 0},
        {"first ping 0.7-1.9 s late, 400 ms round trip", 0, 700, 1900, 1, 200, 0},
        {"first ping 0.7-1.9 s late, 50 ms round trip", 0, 700, 1900, 1, 25, 0},
        {"first ping 0.7-1.9 s late from a pool of 4,096, 200 ms", 4096, 700, 1900, 1, 100, 0},
        {"first ping 0.7-1.9 s late from a pool of 4,096, 400 ms", 4096, 700, 1900, 1, 200, 0},
        {"first five pings 1.5 s late, 200 ms round trip", 0, 1500, 0, 5, 100, 0},
        {"first five pings 1.5 s late, 400 ms round trip", 0, 1500, 0, 5, 200, 0},
        {"every ping 1.9 s late, 200 ms round trip", 0, 1900, 0, 10, 100, 0},
        {"every ping 0.7-1.9 s late, 1 % lost, 400 ms", 0, 700, 1900, 10, 200, 0.01},
        {"no crowd, 1 % lost, 200 ms round trip", 0, 0, 0, 0, 100, 0.01},
        {"no crowd, 2 % lost, 400 ms round trip", 0, 0, 0, 0, 200, 0.02},
        {"first ping 0.7-1.9 s late, 1 % lost, 200 ms", 0, 700, 1900, 1, 100, 0.01},
        {"first ping 0.7-1.9 s late, 2 % lost, 200 ms", 0, 700, 1900, 1, 100, 0.02},
        {"first ping 0.7-1.9 s late from a pool of 4,096, 2 % lost, 400 ms", 4096, 700, 1900, 1, 200, 0.02},
        {"first five pings 1.5 s late, 1 % lost, 400 ms", 0, 1500, 0, 5, 200, 0.01},
        {"first five pings 1.5 s late, 2 % lost, 50 ms", 0, 1500, 0, 5, 25, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Crowd crowd;
        if (c.lateAnswers > 0) {
            crowd = Crowd{F::FreshAddresses, 512, 500};
            crowd.pool = c.pool;
            crowd.echoes = 2;
            crowd.lateMs = c.lateMs;
            crowd.lateToMs = c.lateToMs;
            crowd.lateAnswers = c.lateAnswers;
        }
        CrowdRun run(true, 1000);
        run.linkMs = c.linkMs;
        run.loss = c.loss;
        for (; run.now < 3000; run.now += 10)
            run.step(crowd);
        const int joined = run.realJoins(crowd, 20);
        std::printf("%s: %d of 20 joined\n", c.what, joined);
        EXPECT_GE(joined, 19);
    }
}

} // namespace
} // namespace qor::net
