#pragma once

// Small builders of join and connected datagrams for the host transport tests.

#include "qor/net/connection_messages.h"
#include "qor/net/host_transport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::net::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr Endpoint kClientA{0x0A000001, 40000};
inline constexpr Endpoint kClientAGame{0x0A000001, 40001};
inline constexpr Endpoint kClientB{0x0A000002, 40000};

inline HostTransport::Config fixedConfig(std::int32_t maxPeers = 8, std::string password = {}) {
    HostTransport::Config config;
    config.maxPeers = maxPeers;
    config.password = std::move(password);
    config.seed = 12345;
    return config;
}

inline Bytes tryJoin(std::uint8_t tag = 0, std::u16string name = u"Hero", std::string login = "hero",
                     std::uint8_t playerClass = 0, std::uint32_t version = kProtocolVersion) {
    ServerTryJoin m;
    setText(m.playerName, name, 24);
    setText(m.login, login, 23);
    m.playerClass = playerClass;
    m.version = version;
    Bytes d = encodeToBytes(m);
    d.insert(d.begin(), {0x00, tag});
    return d;
}

inline Bytes password(std::u16string text, std::uint8_t tag = 0) {
    ServerPassword m;
    setText(m.password, text, 8);
    Bytes d = encodeToBytes(m);
    d.insert(d.begin(), {0x00, tag});
    return d;
}

inline Bytes discover(std::uint32_t token) {
    ServerDiscover m;
    m.token = token;
    Bytes d = encodeToBytes(m);
    d.insert(d.begin(), {0x00, 0x00});
    return d;
}

inline void receive(HostTransport& host, const Endpoint& from, const Bytes& d, std::int32_t now) {
    host.receive(from, d.data(), d.size(), now);
}

inline std::vector<Bytes> sentTo(HostTransport& host, const Endpoint& to) {
    std::vector<Bytes> out;
    for (auto& o : host.takeOutgoing())
        if (o.endpoint == to)
            out.push_back(std::move(o.bytes));
    return out;
}

inline Bytes unscrambled(Bytes d, std::uint8_t key) {
    for (auto& b : d)
        b ^= key;
    return d;
}

// The pong a client sends for a lobby ping: its first eight bytes, code 0x12.
inline Bytes pongFor(const Bytes& ping) {
    Bytes pong(ping.begin(), ping.begin() + 8);
    pong[2] = 0x12;
    return pong;
}

// What the host answers `to` after a request, with its lobby pings echoed at
// once (as a client does) for up to `rounds` rounds: the answers after them.
inline std::vector<Bytes> answersEchoing(HostTransport& host, const Endpoint& to, const Bytes& request,
                                         std::int32_t now, int rounds = 16) {
    receive(host, to, request, now);
    std::vector<Bytes> answers;
    for (int round = 0; round <= rounds; ++round) {
        bool echoed = false;
        for (Bytes& d : sentTo(host, to)) {
            if (round < rounds && d.size() >= 8 && d[2] == 0x10) {
                receive(host, to, pongFor(d), now);
                echoed = true;
            } else {
                answers.push_back(std::move(d));
            }
        }
        if (!echoed)
            break;
    }
    return answers;
}

// Joins (JOIN_OK) from `join` and connects from `game`; returns the new id and key.
struct Connected {
    std::uint8_t id = 0;
    std::uint8_t key = 0;
};

inline Connected joinAndConnect(HostTransport& host, const Endpoint& join, const Endpoint& game, std::int32_t now,
                                std::uint8_t b1 = 0) {
    answersEchoing(host, join, tryJoin(), now);
    receive(host, game, Bytes{0xFF, b1, 0x00}, now);
    for (auto& o : host.takeOutgoing())
        if (o.endpoint == game && o.bytes.size() == 10 && o.bytes[0] == 0x80)
            return {o.bytes[5], o.bytes[9]};
    return {};
}

// A peer that connected from `game` and sent its CLIENT_ACCEPT: joined.
inline Connected joinFully(HostTransport& host, const Endpoint& join, const Endpoint& game, std::int32_t now) {
    const Connected c = joinAndConnect(host, join, game, now);
    if (c.id == 0)
        return c;
    Bytes first{static_cast<std::uint8_t>(c.id | 0x80), 0x01, 0x1F, 0x01};
    const Bytes accept = encodeToBytes(ClientAccept{});
    first.insert(first.end(), accept.begin(), accept.end());
    receive(host, game, unscrambled(first, c.key), now);
    host.takeEvents();
    host.takeOutgoing();
    return c;
}

} // namespace qor::net::testing
