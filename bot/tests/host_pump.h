#pragma once

// A real game host for the bots' tests, pumped by the test: over loopback
// UDP, or on the in-memory network at a port of its own.

#include "bot/tests/memory_network.h"
#include "server/host/game_host.h"

#include "qor/net/udp_socket.h"

#include <array>
#include <cstdint>

namespace qor::bot::test {

// Reads the host's socket into the host and sends what it has.
class UdpHost {
public:
    explicit UdpHost(qor::server::GameHost& host) : host_(host), socket_(qor::net::UdpSocket::openFrom(0, true)) {}
    std::uint16_t port() const { return socket_.localPort(); }
    void pump(std::uint32_t ms, bool runFrame) {
        while (auto got = socket_.receiveFrom(buffer_.data(), buffer_.size()))
            host_.receiveDatagram(got->first, buffer_.data(), got->second, ms);
        if (runFrame)
            host_.frame(ms);
        for (auto& o : host_.takeOutgoing())
            socket_.sendTo(o.endpoint, o.bytes.data(), o.bytes.size());
    }

private:
    qor::server::GameHost& host_;
    qor::net::UdpSocket socket_;
    std::array<std::uint8_t, 4096> buffer_{};
};

// The host at 127.0.0.1:`port` of the in-memory network.
class MemoryHost {
public:
    MemoryHost(qor::server::GameHost& host, MemoryNetwork& net, std::uint16_t port)
        : host_(host), net_(net), endpoint_(net.listen(port)) {}
    qor::net::Endpoint endpoint() const { return endpoint_; }
    void pump(std::uint32_t ms, bool runFrame) {
        for (const MemoryNetwork::Datagram& d : net_.takeAll(endpoint_.port))
            host_.receiveDatagram(d.from, d.bytes.data(), d.bytes.size(), ms);
        if (runFrame)
            host_.frame(ms);
        for (auto& o : host_.takeOutgoing())
            net_.deliver(endpoint_, o.endpoint, o.bytes.data(), o.bytes.size());
    }

private:
    qor::server::GameHost& host_;
    MemoryNetwork& net_;
    qor::net::Endpoint endpoint_;
};

} // namespace qor::bot::test
