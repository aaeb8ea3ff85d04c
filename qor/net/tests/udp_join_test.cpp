// A real join over loopback UDP: the host transport behind one socket, the
// client connection behind a join socket and a game socket. Bounded in time.

#include "qor/net/client_connection.h"
#include "qor/net/host_transport.h"
#include "qor/net/udp_socket.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

namespace qor::net {
namespace {

TEST(UdpJoin, ClientJoinsAHostOnLoopback) {
    HostTransport::Config config;
    config.maxPeers = 4;
    config.password = "pw";
    HostTransport host(config);
    UdpSocket hostSocket = UdpSocket::openFrom(0, true);
    const Endpoint hostEndpoint{0x7F000001, hostSocket.localPort()};
    UdpSocket joinSocket = UdpSocket::open(0, true);
    UdpSocket gameSocket = UdpSocket::open(0, true);
    ClientConnection client;

    const auto start = std::chrono::steady_clock::now();
    auto ms = [&] {
        return static_cast<std::int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };
    std::array<std::uint8_t, 4096> buffer{};
    bool accepted = false;
    std::uint8_t peerId = 0;
    client.requestJoin(ServerTryJoin{});
    while (ms() < 5000 && !accepted) {
        for (auto& d : client.takeOutgoing())
            (d.socket == 1 ? joinSocket : gameSocket).sendTo(hostEndpoint, d.bytes.data(), d.bytes.size());
        while (auto got = hostSocket.receiveFrom(buffer.data(), buffer.size()))
            host.receive(got->first, buffer.data(), got->second, ms());
        host.tick(ms());
        for (auto& o : host.takeOutgoing())
            hostSocket.sendTo(o.endpoint, o.bytes.data(), o.bytes.size());
        for (auto& e : host.takeEvents()) {
            if (e.kind == HostTransport::EventKind::Connected)
                peerId = e.peer;
            accepted = accepted || (!e.bytes.empty() && e.bytes[0] == 0x20);
        }
        while (auto got = joinSocket.receiveFrom(buffer.data(), buffer.size()))
            if (got->first == hostEndpoint)
                client.onJoinDatagram(buffer.data(), got->second);
        while (auto got = gameSocket.receiveFrom(buffer.data(), buffer.size()))
            if (got->first == hostEndpoint)
                client.onDatagram(buffer.data(), got->second, ms());
        if (client.state == ClientConnection::State::PasswordRequired) {
            ServerPassword p;
            setText(p.password, u"pw", 8);
            client.sendPassword(p);
        } else if (client.state == ClientConnection::State::JoinAccepted) {
            client.connect(ClientAccept{}, ms());
        }
        client.tick(ms());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(accepted);
    EXPECT_EQ(client.state, ClientConnection::State::Connected);
    EXPECT_EQ(client.channel.peerId, peerId);
    EXPECT_EQ(host.peerEndpoint(peerId)->port, gameSocket.localPort());
}

} // namespace
} // namespace qor::net
