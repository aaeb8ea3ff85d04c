#pragma once

// A host transport and one client connection joined by a pipe in memory that
// can drop, repeat, reorder and delay datagrams (seeded), with a millisecond
// clock that the test starts where it likes (also just before the wrap).

#include "qor/net/client_connection.h"
#include "qor/net/host_transport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <vector>

namespace qor::net::testing {

struct PipeFaults {
    double drop = 0;
    double repeat = 0;
    double reorder = 0;
    std::int32_t maxDelayMs = 0;
};

class LossyPipe {
public:
    struct InFlight {
        std::int32_t due;
        bool toHost;
        std::uint8_t socket; // client side: 0 game, 1 join
        std::vector<std::uint8_t> bytes;
    };

    static constexpr Endpoint kJoin{0x7F000001, 50001};
    static constexpr Endpoint kGame{0x7F000001, 50002};

    HostTransport host;
    ClientConnection client;
    std::int32_t now;
    PipeFaults faults;
    std::size_t joinPingsSeen = 0;
    // Drops the datagrams it returns true for (direction, bytes), besides the faults.
    std::function<bool(bool toHost, const std::vector<std::uint8_t>&)> dropIf;

    LossyPipe(const HostTransport::Config& config, std::int32_t start, std::uint32_t seed)
        : host(config), now(start), random_(seed) {}

    void fromClient() {
        for (OutgoingDatagram& d : client.takeOutgoing())
            post(true, d.socket, std::move(d.bytes));
    }

    void fromHost() {
        for (HostTransport::Outgoing& o : host.takeOutgoing())
            post(false, o.endpoint == kJoin ? 1 : 0, std::move(o.bytes));
    }

    // Delivers everything due by `now`.
    void deliver() {
        for (std::size_t i = 0; i < inFlight_.size();) {
            const auto late = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                        static_cast<std::uint32_t>(inFlight_[i].due));
            if (late < 0) {
                ++i;
                continue;
            }
            InFlight d = std::move(inFlight_[i]);
            inFlight_.erase(inFlight_.begin() + static_cast<std::ptrdiff_t>(i));
            if (d.toHost)
                host.receive(d.socket == 1 ? kJoin : kGame, d.bytes.data(), d.bytes.size(), now);
            else if (d.socket == 1) {
                joinPingsSeen += d.bytes.size() >= 3 && d.bytes[2] == 0x10;
                client.onJoinDatagram(d.bytes.data(), d.bytes.size());
            } else
                client.onDatagram(d.bytes.data(), d.bytes.size(), now);
        }
    }

    // One step of `ms` milliseconds: both sides tick, the pipe moves.
    void step(std::int32_t ms) {
        now = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + static_cast<std::uint32_t>(ms));
        deliver();
        host.tick(now);
        client.tick(now);
        fromClient();
        fromHost();
    }

    std::size_t inFlight() const { return inFlight_.size(); }

private:
    void post(bool toHost, std::uint8_t socket, std::vector<std::uint8_t> bytes) {
        std::uniform_real_distribution<double> chance(0, 1);
        if (dropIf && dropIf(toHost, bytes))
            return;
        if (chance(random_) < faults.drop)
            return;
        std::uniform_int_distribution<std::int32_t> delay(0, faults.maxDelayMs);
        const auto due = [&] {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) +
                                             static_cast<std::uint32_t>(delay(random_)));
        };
        if (chance(random_) < faults.repeat)
            inFlight_.push_back({due(), toHost, socket, bytes});
        InFlight d{due(), toHost, socket, std::move(bytes)};
        if (!inFlight_.empty() && chance(random_) < faults.reorder) {
            std::uniform_int_distribution<std::size_t> at(0, inFlight_.size() - 1);
            inFlight_.insert(inFlight_.begin() + static_cast<std::ptrdiff_t>(at(random_)), std::move(d));
        } else {
            inFlight_.push_back(std::move(d));
        }
    }

    std::mt19937 random_;
    std::vector<InFlight> inFlight_;
};

// Drives the client through join, password, pings and connect; true once the
// host has taken its CLIENT_ACCEPT. Join requests are repeated while unanswered.
inline bool joinThroughPipe(LossyPipe& pipe, const std::u16string& pass, std::vector<HostTransport::Event>* events,
                            std::int32_t limitMs = 120000) {
    pipe.client.requestJoin(ServerTryJoin{});
    pipe.fromClient();
    std::int32_t waited = 0;
    for (std::int32_t spent = 0; spent < limitMs; spent += 20) {
        pipe.step(20);
        waited += 20;
        using S = ClientConnection::State;
        switch (pipe.client.state) {
            case S::Joining:
                if (waited > 3000) {
                    pipe.client.requestJoin(ServerTryJoin{});
                    waited = 0;
                }
                break;
            case S::PasswordRequired: {
                ServerPassword p;
                setText(p.password, pass, 8);
                pipe.client.sendPassword(p);
                waited = 0;
                break;
            }
            case S::JoinAccepted:
                pipe.client.connect(ClientAccept{}, pipe.now);
                break;
            case S::JoinRefused:
            case S::ConnectFailed:
            case S::Closed:
                return false;
            default:
                break;
        }
        pipe.fromClient();
        for (HostTransport::Event& e : pipe.host.takeEvents()) {
            const bool accept = e.kind == HostTransport::EventKind::Messages && !e.bytes.empty() && e.bytes[0] == 0x20;
            if (events)
                events->push_back(std::move(e));
            if (accept)
                return true;
        }
    }
    return false;
}

} // namespace qor::net::testing
