#pragma once

// A game host behind a real UDP socket on the loopback address: a thin loop
// that reads the socket into the host, runs its frame and sends what it has.

#include "server/host/game_host.h"

#include "qor/net/udp_socket.h"

#include <array>
#include <cstdint>

namespace qor::server::test {

class UdpHostLoop {
public:
    explicit UdpHostLoop(GameHost& host) : host_(host), socket_(qor::net::UdpSocket::openFrom(0, true)) {}
    qor::net::Endpoint endpoint() const { return {0x7F000001, socket_.localPort()}; }
    void pump(std::uint32_t ms, bool runFrame) {
        while (auto got = socket_.receiveFrom(buffer_.data(), buffer_.size()))
            host_.receiveDatagram(got->first, buffer_.data(), got->second, ms);
        if (runFrame)
            host_.frame(ms);
        for (auto& o : host_.takeOutgoing())
            socket_.sendTo(o.endpoint, o.bytes.data(), o.bytes.size());
    }

private:
    GameHost& host_;
    qor::net::UdpSocket socket_;
    std::array<std::uint8_t, 4096> buffer_{};
};

} // namespace qor::server::test
