#include "qor/net/endpoint.h"
#include "qor/net/tcp_socket.h"
#include "qor/net/udp_socket.h"
#include "testdata/wait_for.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace qor::net {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

using qor::testdata::waitFor;

// A TCP socket bound to a free loopback port, and the port; -1 when none
// could be bound.
std::pair<int, std::uint16_t> boundLoopbackTcp() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {-1, 0};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return {-1, 0};
    }
    return {fd, ntohs(address.sin_port)};
}

TEST(Endpoint, Text) {
    EXPECT_EQ(endpointText({kLoopback, 18590}), "127.0.0.1:18590");
    EXPECT_EQ(endpointText({0, 0}), "0.0.0.0:0");
    EXPECT_EQ(resolveEndpoint("127.0.0.1", 5).value(), (Endpoint{kLoopback, 5}));
}

TEST(UdpSocket, OpenFromTakesTheNextPort) {
    UdpSocket first = UdpSocket::openFrom(0, true);
    const std::uint16_t port = first.localPort();
    ASSERT_NE(port, 0);
    if (port == 65535)
        GTEST_SKIP();
    // Opening the taken port directly fails with "bind" and leaves nothing open.
    try {
        UdpSocket::open(port, true);
        FAIL();
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("bind", 0), 0u);
    }
    UdpSocket second = UdpSocket::openFrom(port, true);
    EXPECT_GT(second.localPort(), port);
}

TEST(UdpSocket, SendReceiveAndSilentRefusals) {
    UdpSocket a = UdpSocket::open(0, true);
    UdpSocket b = UdpSocket::open(0, true);
    std::array<std::uint8_t, 64> buffer{};
    EXPECT_FALSE(a.receiveFrom(buffer.data(), buffer.size()));

    // Nothing listens on this port: the ICMP refusal raises nothing, now or later.
    std::uint16_t deadPort;
    {
        UdpSocket gone = UdpSocket::open(0, true);
        deadPort = gone.localPort();
    }
    const std::uint8_t hello[] = {1, 2, 3};
    EXPECT_NO_THROW(a.sendTo({kLoopback, deadPort}, hello, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NO_THROW(a.sendTo({kLoopback, deadPort}, hello, 3));
    EXPECT_NO_THROW(a.receiveFrom(buffer.data(), buffer.size()));

    a.sendTo({kLoopback, b.localPort()}, hello, 3);
    std::optional<std::pair<Endpoint, std::size_t>> got;
    ASSERT_TRUE(waitFor([&] { return (got = b.receiveFrom(buffer.data(), buffer.size())).has_value(); }));
    EXPECT_EQ(got->second, 3u);
    EXPECT_EQ(got->first, (Endpoint{kLoopback, a.localPort()}));
}

TEST(TcpSocket, FailedConnectedClosed) {
    // A TCP socket bound but not listening refuses every connection, and
    // holds its port so that no other process can start listening there.
    const auto [bound, closedPort] = boundLoopbackTcp();
    ASSERT_GE(bound, 0);
    TcpSocket refused = TcpSocket::connect({kLoopback, closedPort});
    EXPECT_TRUE(waitFor([&] { return refused.state() == TcpSocket::State::Failed; }));
    ::close(bound);

    const auto [listener, listenPort] = boundLoopbackTcp();
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    TcpSocket socket = TcpSocket::connect({kLoopback, listenPort});
    const std::uint8_t byte = 7;
    if (socket.state() == TcpSocket::State::Connecting) {
        EXPECT_EQ(socket.send(&byte, 1), 0u);
    }
    EXPECT_TRUE(waitFor([&] { return socket.state() == TcpSocket::State::Connected; }));
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(socket.send(&byte, 1), 1u);
    std::uint8_t got = 0;
    EXPECT_EQ(::recv(accepted, &got, 1, 0), 1); // unread data would turn the close into a reset
    EXPECT_EQ(got, 7);
    ::close(accepted);
    std::uint8_t buffer[8];
    EXPECT_TRUE(waitFor([&] {
        socket.receive(buffer, sizeof buffer);
        return socket.state() == TcpSocket::State::Closed;
    }));
    ::close(listener);
}

} // namespace
} // namespace qor::net
