#include "qor/net/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <cstring>
#include <system_error>

namespace qor::net {

namespace {

[[noreturn]] void throwErrno(const char* operation, int error) {
    throw std::system_error(error, std::generic_category(), operation);
}

sockaddr_in toSockaddr(const Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

} // namespace

UdpSocket::~UdpSocket() {
    close();
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UdpSocket UdpSocket::open(std::uint16_t port, bool loopbackOnly) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        throwErrno("socket", errno);
    UdpSocket socket(fd); // closes the descriptor on every failure below
    sockaddr_in address = toSockaddr({loopbackOnly ? 0x7F000001u : 0u, port});
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throwErrno("bind", errno);
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        throwErrno("fcntl", errno);
    return socket;
}

UdpSocket UdpSocket::openFrom(std::uint16_t port, bool loopbackOnly) {
    std::uint32_t tried = port;
    for (;;) {
        try {
            return open(static_cast<std::uint16_t>(tried), loopbackOnly);
        } catch (const std::system_error& error) {
            if (error.code().value() != EADDRINUSE || port == 0 || tried > 65534)
                throw;
            ++tried;
        }
    }
}

void UdpSocket::enableBroadcast() {
    int on = 1;
    if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        throwErrno("setsockopt(SO_BROADCAST)", errno);
}

void UdpSocket::sendTo(const Endpoint& to, const std::uint8_t* bytes, std::size_t length) {
    sockaddr_in address = toSockaddr(to);
    const ssize_t sent = ::sendto(fd_, bytes, length, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNREFUSED)
        throwErrno("sendto", errno);
}

bool UdpSocket::waitReadable(int timeoutMs) const {
    if (fd_ < 0)
        return false;
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) > 0 && (entry.revents & POLLIN) != 0;
}

bool UdpSocket::waitReadable(int timeoutMs, const Wakeup& wake) const {
    if (fd_ < 0)
        return false;
    pollfd entries[2] = {{fd_, POLLIN, 0}, {wake.descriptor(), POLLIN, 0}};
    if (::poll(entries, 2, timeoutMs) <= 0)
        return false;
    if (entries[1].revents & POLLIN)
        wake.drain();
    return (entries[0].revents & POLLIN) != 0;
}

std::optional<std::pair<Endpoint, std::size_t>> UdpSocket::receiveFrom(std::uint8_t* buffer, std::size_t size) {
    sockaddr_in address{};
    socklen_t addressLength = sizeof address;
    const ssize_t received = ::recvfrom(fd_, buffer, size, 0, reinterpret_cast<sockaddr*>(&address), &addressLength);
    if (received < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED)
            return std::nullopt;
        throwErrno("recvfrom", errno);
    }
    return std::pair{Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)},
                     static_cast<std::size_t>(received)};
}

std::uint16_t UdpSocket::localPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

void UdpSocket::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace qor::net
