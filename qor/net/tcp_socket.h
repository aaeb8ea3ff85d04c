#pragma once

#include "qor/net/endpoint.h"

#include <cstddef>
#include <cstdint>

namespace qor::net {

// A non-blocking IPv4 stream socket. It throws only while it is created;
// afterwards failures show in its state.
class TcpSocket {
public:
    enum class State : std::uint8_t {
        Connecting = 0,
        Connected = 1,
        Failed = 2,
        Closed = 3,
    };

    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Starts connecting; the result is Connecting, Connected or Failed.
    static TcpSocket connect(const Endpoint& to);

    State state();
    std::size_t send(const std::uint8_t* bytes, std::size_t length);
    std::size_t receive(std::uint8_t* buffer, std::size_t size);
    void close();

private:
    int fd_ = -1;
    State state_ = State::Failed;
};

} // namespace qor::net
