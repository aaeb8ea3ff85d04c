#pragma once

// An in-memory datagram network for the squad's tests: every socket is on
// 127.0.0.1 with a port of its own, delivery is immediate and in order, and
// a datagram to a port nobody holds is lost. One thread, no clock.

#include "bot/datagram_socket.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qor::bot::test {

inline constexpr std::uint32_t kLoopback = 0x7F000001;

class MemoryNetwork : public DatagramNetwork {
public:
    struct Datagram {
        qor::net::Endpoint from;
        std::vector<std::uint8_t> bytes;
    };
    std::map<std::uint16_t, std::deque<Datagram>> queues;
    std::uint16_t nextPort = 40000;
    int opened = 0;
    bool allLoopbackOnly = true;
    bool refuseOpen = false;

    std::unique_ptr<DatagramSocket> open(bool loopbackOnly) override;

    // A port the test reads and writes itself.
    qor::net::Endpoint listen(std::uint16_t port) {
        queues[port];
        return {kLoopback, port};
    }
    void deliver(const qor::net::Endpoint& from, const qor::net::Endpoint& to, const std::uint8_t* bytes,
                 std::size_t length) {
        if (to.address != kLoopback)
            return;
        auto it = queues.find(to.port);
        if (it != queues.end())
            it->second.push_back({from, std::vector<std::uint8_t>(bytes, bytes + length)});
    }
    std::vector<Datagram> takeAll(std::uint16_t port) {
        auto& q = queues[port];
        std::vector<Datagram> out(q.begin(), q.end());
        q.clear();
        return out;
    }
};

class MemorySocket : public DatagramSocket {
public:
    MemorySocket(MemoryNetwork& net, std::uint16_t port) : net_(net), port_(port) { net_.queues[port_]; }
    ~MemorySocket() override { net_.queues.erase(port_); }
    void sendTo(const qor::net::Endpoint& to, const std::uint8_t* bytes, std::size_t length) override {
        net_.deliver({kLoopback, port_}, to, bytes, length);
    }
    std::optional<std::pair<qor::net::Endpoint, std::size_t>> receiveFrom(std::uint8_t* buffer,
                                                                          std::size_t size) override {
        auto& q = net_.queues[port_];
        if (q.empty())
            return std::nullopt;
        MemoryNetwork::Datagram d = std::move(q.front());
        q.pop_front();
        const std::size_t n = std::min(size, d.bytes.size());
        std::memcpy(buffer, d.bytes.data(), n);
        return std::pair{d.from, n};
    }
    std::uint16_t localPort() const override { return port_; }

private:
    MemoryNetwork& net_;
    std::uint16_t port_;
};

inline std::unique_ptr<DatagramSocket> MemoryNetwork::open(bool loopbackOnly) {
    if (refuseOpen)
        throw std::system_error(std::make_error_code(std::errc::too_many_files_open), "socket");
    allLoopbackOnly = allLoopbackOnly && loopbackOnly;
    ++opened;
    return std::make_unique<MemorySocket>(*this, nextPort++);
}

} // namespace qor::bot::test
