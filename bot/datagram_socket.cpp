#include "bot/datagram_socket.h"

#include "qor/net/udp_socket.h"

namespace qor::bot {

namespace {

class UdpDatagramSocket : public DatagramSocket {
public:
    explicit UdpDatagramSocket(qor::net::UdpSocket socket) : socket_(std::move(socket)) {}
    void sendTo(const qor::net::Endpoint& to, const std::uint8_t* bytes, std::size_t length) override {
        socket_.sendTo(to, bytes, length);
    }
    std::optional<std::pair<qor::net::Endpoint, std::size_t>> receiveFrom(std::uint8_t* buffer,
                                                                          std::size_t size) override {
        return socket_.receiveFrom(buffer, size);
    }
    std::uint16_t localPort() const override { return socket_.localPort(); }

private:
    qor::net::UdpSocket socket_;
};

class UdpNetwork : public DatagramNetwork {
public:
    std::unique_ptr<DatagramSocket> open(bool loopbackOnly) override {
        return std::make_unique<UdpDatagramSocket>(qor::net::UdpSocket::open(0, loopbackOnly));
    }
};

} // namespace

DatagramNetwork& udpNetwork() {
    static UdpNetwork network;
    return network;
}

} // namespace qor::bot
