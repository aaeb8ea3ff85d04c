#pragma once

// The squad's sockets behind a small interface: UDP in the program, an
// in-memory network in tests, where a whole match runs on one thread.

#include "qor/net/endpoint.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace qor::bot {

class DatagramSocket {
public:
    virtual ~DatagramSocket() = default;
    virtual void sendTo(const qor::net::Endpoint& to, const std::uint8_t* bytes, std::size_t length) = 0;
    // The next waiting datagram, or none; never blocks.
    virtual std::optional<std::pair<qor::net::Endpoint, std::size_t>> receiveFrom(std::uint8_t* buffer,
                                                                                  std::size_t size) = 0;
    virtual std::uint16_t localPort() const = 0;
};

class DatagramNetwork {
public:
    virtual ~DatagramNetwork() = default;
    // A socket on a free port: on the loopback address only, or on every
    // interface. Throws std::system_error when none can be had.
    virtual std::unique_ptr<DatagramSocket> open(bool loopbackOnly) = 0;
};

// The machine's UDP sockets.
DatagramNetwork& udpNetwork();

} // namespace qor::bot
