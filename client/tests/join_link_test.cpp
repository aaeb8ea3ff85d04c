// The client's join against the host's real transport over a simulated link
// that loses and delays datagrams (seeded), in simulated time: many joins,
// each with its own host, counted until the host has the client's accept.

#include "client/headless_client.h"

#include "qor/net/host_transport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qor::client {
namespace {

using Bytes = std::vector<std::uint8_t>;
using qor::net::Endpoint;
using qor::net::HostTransport;

struct Link {
    double loss = 0;
    std::uint32_t oneWayMs = 25;
    std::string password;
    bool pingLimit = false;
};

// One join over the link: true once the host has the client's accept and
// the client is connected, within `limitMs`.
bool joinOver(const Link& link, std::uint32_t seed, std::uint32_t limitMs = 90000) {
    HostTransport::Config config;
    config.maxPeers = 8;
    config.password = link.password;
    config.seed = seed;
    HostTransport host(config);
    if (link.pingLimit) {
        host.maxPingOn = true;
        host.maxPing = 300;
    }
    PlayerProfile profile;
    profile.name = "Tester";
    profile.password = link.password;
    HeadlessClient client(profile, nullptr, {}, {});
    const Endpoint joinSocket{0x0A000001, 40000}, gameSocket{0x0A000001, 40001};
    struct InFlight {
        std::uint32_t due;
        bool toHost;
        bool lobby;
        Bytes bytes;
    };
    std::vector<InFlight> wire;
    std::mt19937 random(seed);
    std::bernoulli_distribution lost(link.loss);
    const auto post = [&](std::uint32_t now, bool toHost, bool lobby, Bytes bytes) {
        if (!lost(random))
            wire.push_back({now + link.oneWayMs, toHost, lobby, std::move(bytes)});
    };
    const std::uint32_t start = 1000;
    client.sendJoin(start);
    bool accepted = false;
    for (std::uint32_t now = start; now < start + limitMs; now += 10) {
        for (std::size_t i = 0; i < wire.size();) {
            if (wire[i].due > now) {
                ++i;
                continue;
            }
            const InFlight d = std::move(wire[i]);
            wire.erase(wire.begin() + static_cast<std::ptrdiff_t>(i));
            if (d.toHost)
                host.receive(d.lobby ? joinSocket : gameSocket, d.bytes.data(), d.bytes.size(),
                             static_cast<std::int32_t>(now));
            else if (d.lobby)
                client.onLobbyDatagram(d.bytes.data(), d.bytes.size());
            else
                client.onDatagram(d.bytes.data(), d.bytes.size(), now);
        }
        host.frame = static_cast<std::int32_t>(now * 30 / 1000);
        host.dropStalePending();
        host.tick(static_cast<std::int32_t>(now));
        client.step(now);
        for (auto& d : client.takeOutgoing())
            post(now, true, d.socket == 1, std::move(d.bytes));
        for (auto& o : host.takeOutgoing())
            post(now, false, o.endpoint == joinSocket, std::move(o.bytes));
        for (const auto& e : host.takeEvents())
            accepted =
                accepted || (e.kind == HostTransport::EventKind::Messages && !e.bytes.empty() && e.bytes[0] == 0x20);
        if (accepted && client.state == ClientState::AwaitingMap)
            return true;
        if (client.state == ClientState::Failed)
            return false;
    }
    return false;
}

TEST(JoinLink, JoinsSurviveLossAndDelay) {
    struct Case {
        const char* what;
        Link link;
        int joined; // of 200, at least
    };
    const Case cases[] = {
        {"10 % loss", {0.10, 25, {}, false}, 190},
        {"10 % loss, a password", {0.10, 25, "sesame", false}, 190},
        {"4 s each way", {0, 4000, {}, false}, 195},
        {"4 s each way, a password", {0, 4000, "sesame", false}, 195},
        {"no loss, a ping limit", {0, 25, {}, true}, 200},
        {"20 % loss", {0.20, 25, {}, false}, 190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int joined = 0;
        for (std::uint32_t n = 0; n < 200; ++n)
            joined += joinOver(c.link, 1000 + n) ? 1 : 0;
        EXPECT_GE(joined, c.joined);
    }
}

} // namespace
} // namespace qor::client
