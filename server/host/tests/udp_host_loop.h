#pragma once

// A game host behind a real UDP socket on the loopback address: a thin loop
// that reads the socket into the host, runs its frame and sends what it has.

#include "server/host/game_host.h"

#include "qor/net/udp_socket.h"

#include <array>
#include <chrono>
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

// Milliseconds on a steady clock since it was made, counted from `base`.
class LoopbackClock {
public:
    explicit LoopbackClock(std::uint32_t base = 0) : base_(base) {}
    std::uint32_t ms() const {
        return base_ + static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now() - started_)
                                                      .count());
    }

private:
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::uint32_t base_;
};

// A host frame every 33 ms of the clock, however often the loop is pumped.
struct FrameCadence {
    std::uint32_t last = 0;
    bool due(std::uint32_t now) {
        if (now - last < 33)
            return false;
        last = now;
        return true;
    }
};

// A protocol client's lobby and game sockets on the loopback address.
struct ClientSockets {
    qor::net::UdpSocket join = qor::net::UdpSocket::open(0, true);
    qor::net::UdpSocket game = qor::net::UdpSocket::open(0, true);
    // Sends what the client queued, each datagram on its socket.
    template <class Client>
    void send(Client& client, const qor::net::Endpoint& host) {
        for (auto& d : client.takeOutgoing())
            (d.socket == 1 ? join : game).sendTo(host, d.bytes.data(), d.bytes.size());
    }
};

} // namespace qor::server::test
