#pragma once

#include "qor/net/endpoint.h"
#include "qor/net/wakeup.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace qor::net {

// A non-blocking IPv4 datagram socket owning one descriptor. Refusals by the
// far side and would-block conditions lose the datagram silently.
class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Bound to 127.0.0.1 (loopbackOnly) or all interfaces; port 0 for any.
    static UdpSocket open(std::uint16_t port, bool loopbackOnly);
    // The first free port at or above `port`.
    static UdpSocket openFrom(std::uint16_t port, bool loopbackOnly);

    void enableBroadcast();
    void sendTo(const Endpoint& to, const std::uint8_t* bytes, std::size_t length);
    std::optional<std::pair<Endpoint, std::size_t>> receiveFrom(std::uint8_t* buffer, std::size_t size);
    std::uint16_t localPort() const;
    // Waits up to `timeoutMs` for a datagram to read; true when one is there.
    bool waitReadable(int timeoutMs) const;
    // The same, also ending early (false) when `wake` is signalled; the
    // signal is taken.
    bool waitReadable(int timeoutMs, const Wakeup& wake) const;
    void close();

    int descriptor() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    explicit UdpSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace qor::net
