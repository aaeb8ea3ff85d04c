#include "qor/net/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <system_error>
#include <utility>

namespace qor::net {

TcpSocket::~TcpSocket() {
    close();
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)), state_(other.state_) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        state_ = other.state_;
    }
    return *this;
}

TcpSocket TcpSocket::connect(const Endpoint& to) {
    TcpSocket socket;
    socket.fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket.fd_ < 0) {
        socket.fd_ = -1;
        throw std::system_error(errno, std::generic_category(), "socket");
    }
    const int flags = ::fcntl(socket.fd_, F_GETFL, 0);
    if (flags < 0 || ::fcntl(socket.fd_, F_SETFL, flags | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "fcntl"); // socket closes it
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(to.address);
    address.sin_port = htons(to.port);
    if (::connect(socket.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        socket.state_ = State::Connected;
    else if (errno == EINPROGRESS || errno == EAGAIN || errno == EWOULDBLOCK)
        socket.state_ = State::Connecting;
    else
        socket.state_ = State::Failed;
    return socket;
}

TcpSocket::State TcpSocket::state() {
    if (state_ != State::Connecting || fd_ < 0)
        return state_;
    fd_set writable;
    fd_set exceptional;
    FD_ZERO(&writable);
    FD_ZERO(&exceptional);
    FD_SET(fd_, &writable);
    FD_SET(fd_, &exceptional);
    timeval zero{};
    const int ready = ::select(fd_ + 1, nullptr, &writable, &exceptional, &zero);
    if (ready == 0)
        return state_;
    int pending = 0;
    socklen_t length = sizeof pending;
    const bool errorRead = ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &pending, &length) == 0;
    if (ready > 0 && errorRead && pending == 0 && !FD_ISSET(fd_, &exceptional))
        state_ = State::Connected;
    else
        state_ = State::Failed;
    return state_;
}

std::size_t TcpSocket::send(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0 || state() != State::Connected)
        return 0;
    // MSG_NOSIGNAL: a peer that has gone must not end the process.
    const ssize_t sent = ::send(fd_, bytes, length, MSG_NOSIGNAL);
    if (sent >= 0)
        return static_cast<std::size_t>(sent);
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        state_ = State::Failed;
    return 0;
}

std::size_t TcpSocket::receive(std::uint8_t* buffer, std::size_t size) {
    if (size == 0 || state() != State::Connected)
        return 0;
    const ssize_t received = ::recv(fd_, buffer, size, 0);
    if (received > 0)
        return static_cast<std::size_t>(received);
    if (received == 0)
        state_ = State::Closed;
    else if (errno != EAGAIN && errno != EWOULDBLOCK)
        state_ = State::Failed;
    return 0;
}

void TcpSocket::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace qor::net
