// Loopback stress of the game transport: one host transport and 32 client
// connections on loopback UDP, 30 host frames a second for a bounded run,
// with a seeded filter that drops 10% of the datagrams in both directions.
// Reports reliable messages delivered in order, unreliable delivery and the
// host's CPU time per frame.

#include "qor/net/client_connection.h"
#include "qor/net/host_transport.h"
#include "qor/net/message_table.h"
#include "qor/net/tests/split_messages.h"
#include "qor/net/udp_socket.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace qor::net;
using Bytes = std::vector<std::uint8_t>;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct StressClient {
    ClientConnection connection;
    UdpSocket joinSocket = UdpSocket::open(0, true);
    UdpSocket gameSocket = UdpSocket::open(0, true);
    std::int32_t lastRequest = 0;
    bool started = false;
    std::uint32_t nextUp = 0;       // reliable messages queued to the host
    std::uint32_t expectedDown = 0; // next reliable number from the host
    std::uint64_t outOfOrderDown = 0;
    std::uint64_t unreliableDown = 0;
};

struct Totals {
    std::uint64_t reliableDownSent = 0, reliableDownInOrder = 0, reliableDownOutOfOrder = 0;
    std::uint64_t reliableUpSent = 0, reliableUpInOrder = 0, reliableUpOutOfOrder = 0;
    std::uint64_t unreliableDownSent = 0, unreliableDownGot = 0;
    std::uint64_t unreliableUpSent = 0, unreliableUpGot = 0;
    double hostCpu = 0;
    std::uint64_t drainFrames = 0;
    std::uint64_t hostFrames = 0;
    int joined = 0;
};

Totals runStress(int clients, int trafficFrames, int drainFrames) {
    Totals totals;
    std::mt19937 drops(20261217);
    std::bernoulli_distribution dropped(0.10);
    HostTransport::Config config;
    config.maxPeers = clients;
    config.seed = 7;
    HostTransport host(config);
    UdpSocket hostSocket = UdpSocket::openFrom(0, true);
    const Endpoint hostEndpoint{0x7F000001, hostSocket.localPort()};
    std::vector<std::unique_ptr<StressClient>> all;
    for (int i = 0; i < clients; ++i)
        all.push_back(std::make_unique<StressClient>());

    std::vector<std::uint32_t> nextDown(128, 0), expectedUp(128, 0);
    std::array<std::uint8_t, 4096> buffer{};
    const auto start = std::chrono::steady_clock::now();
    auto ms = [&] {
        return static_cast<std::int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };
    const int joinFrames = 300; // at most ten seconds to get everyone in
    int frame = 0;
    int trafficLeft = trafficFrames;
    int drainLeft = drainFrames;
    auto nextFrame = start;
    while (true) {
        const bool joining = totals.joined < clients && frame < joinFrames;
        const bool traffic = !joining && trafficLeft > 0;
        // A reliable message every sixth frame (5 a second each way and client);
        // the unreliable stream (which carries the acknowledgements) flows
        // every frame, also while the last reliable packets drain.
        const bool reliableFrame = traffic && frame % 6 == 0;
        const bool flowing = !joining;
        const bool allDelivered =
            totals.reliableDownInOrder == totals.reliableDownSent && totals.reliableUpInOrder == totals.reliableUpSent;
        if (!joining && !traffic) {
            if (allDelivered || drainLeft-- <= 0)
                break;
            ++totals.drainFrames;
        }

        // Host frame: read, tick, send; its CPU time is what the benchmark reports.
        const double cpu0 = threadCpuSeconds();
        while (auto got = hostSocket.receiveFrom(buffer.data(), buffer.size()))
            host.receive(got->first, buffer.data(), got->second, ms());
        host.frame = frame;
        for (auto& e : host.takeEvents()) {
            if (e.kind != HostTransport::EventKind::Messages)
                continue;
            for (auto m : splitMessages(e.bytes.data(), e.bytes.size(), Direction::ClientToServer).messages) {
                if (m.data[0] == 0xF3 && m.size >= 8 && m.data[1] == 16) {
                    const std::uint32_t n = m.data[4] | (m.data[5] << 8) | (m.data[6] << 16) |
                                            (static_cast<std::uint32_t>(m.data[7]) << 24);
                    if (n == expectedUp[e.peer]) {
                        ++totals.reliableUpInOrder;
                        ++expectedUp[e.peer];
                    } else {
                        ++totals.reliableUpOutOfOrder;
                    }
                } else if (m.data[0] == 0xAC) {
                    ++totals.unreliableUpGot;
                }
            }
        }
        if (flowing) {
            for (std::uint8_t id = 1; id <= clients; ++id) {
                if (!host.peer(id) || host.peer(id)->pending)
                    continue;
                const std::uint32_t n = nextDown[id];
                Bytes reliable{
                    0xF3, 0, 8, 0, std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24),
                    0,    0, 0, 0};
                if (reliableFrame && host.sendReliable(id, reliable.data(), reliable.size())) {
                    ++nextDown[id];
                    ++totals.reliableDownSent;
                }
                Bytes unreliable{0x28, std::uint8_t(frame), std::uint8_t(frame >> 8), 0, 0};
                if (host.sendUnreliable(id, unreliable.data(), unreliable.size()))
                    ++totals.unreliableDownSent;
            }
        }
        host.tick(ms());
        for (auto& o : host.takeOutgoing())
            if (!dropped(drops))
                hostSocket.sendTo(o.endpoint, o.bytes.data(), o.bytes.size());
        totals.hostCpu += threadCpuSeconds() - cpu0;
        ++totals.hostFrames;

        // Clients.
        totals.joined = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            StressClient& c = *all[i];
            ClientConnection& conn = c.connection;
            const std::int32_t now = ms();
            using S = ClientConnection::State;
            // Start two a frame; start over after a refusal or a silent second.
            if (!c.started && static_cast<int>(i) <= frame * 2) {
                c.started = true;
                conn.requestJoin(ServerTryJoin{});
                c.lastRequest = now;
            } else if (c.started && (conn.state == S::JoinRefused || conn.state == S::ConnectFailed ||
                                     (conn.state == S::Joining && now - c.lastRequest > 1000))) {
                conn.requestJoin(ServerTryJoin{});
                c.lastRequest = now;
            }
            while (auto got = c.joinSocket.receiveFrom(buffer.data(), buffer.size()))
                conn.onJoinDatagram(buffer.data(), got->second);
            while (auto got = c.gameSocket.receiveFrom(buffer.data(), buffer.size()))
                conn.onDatagram(buffer.data(), got->second, now);
            if (conn.state == S::JoinAccepted)
                conn.connect(ClientAccept{}, now);
            for (Bytes& payload : conn.takeReceived()) {
                if (payload.empty() || payload[0] < 0x20)
                    continue;
                for (auto m : splitMessages(payload.data(), payload.size(), Direction::ServerToClient).messages) {
                    if (m.data[0] == 0xF3 && m.size >= 8) {
                        const std::uint32_t n = m.data[4] | (m.data[5] << 8) | (m.data[6] << 16) |
                                                (static_cast<std::uint32_t>(m.data[7]) << 24);
                        if (n == c.expectedDown) {
                            ++totals.reliableDownInOrder;
                            ++c.expectedDown;
                        } else {
                            ++totals.reliableDownOutOfOrder;
                        }
                    } else if (m.data[0] == 0x28) {
                        ++totals.unreliableDownGot;
                    }
                }
            }
            if (conn.state == S::Connected) {
                ++totals.joined;
                if (flowing) {
                    const std::uint32_t n = c.nextUp;
                    Bytes reliable{0xF3,
                                   16,
                                   4,
                                   0,
                                   std::uint8_t(n),
                                   std::uint8_t(n >> 8),
                                   std::uint8_t(n >> 16),
                                   std::uint8_t(n >> 24)};
                    try {
                        if (reliableFrame) {
                            conn.queueReliable(reliable.data(), reliable.size());
                            ++c.nextUp;
                            ++totals.reliableUpSent;
                        }
                    } catch (const std::exception&) {
                    }
                    const Bytes mouse{0xAC, 1, 0, 2, 0};
                    if (conn.queueUnreliable(mouse.data(), mouse.size()))
                        ++totals.unreliableUpSent;
                }
            }
            conn.tick(now);
            for (auto& d : conn.takeOutgoing())
                if (!dropped(drops))
                    (d.socket == 1 ? c.joinSocket : c.gameSocket).sendTo(hostEndpoint, d.bytes.data(), d.bytes.size());
        }
        if (traffic)
            --trafficLeft;
        ++frame;
        nextFrame += std::chrono::microseconds(33333);
        std::this_thread::sleep_until(nextFrame);
    }
    return totals;
}

void BM_LoopbackStress(benchmark::State& state) {
    Totals t;
    for (auto _ : state)
        t = runStress(32, static_cast<int>(state.range(0)), 1800);
    state.counters["clients_joined"] = t.joined;
    state.counters["drain_seconds"] = static_cast<double>(t.drainFrames) / 30.0;
    state.counters["reliable_down_sent"] = static_cast<double>(t.reliableDownSent);
    state.counters["reliable_down_in_order"] = static_cast<double>(t.reliableDownInOrder);
    state.counters["reliable_down_out_of_order"] = static_cast<double>(t.reliableDownOutOfOrder);
    state.counters["reliable_up_sent"] = static_cast<double>(t.reliableUpSent);
    state.counters["reliable_up_in_order"] = static_cast<double>(t.reliableUpInOrder);
    state.counters["reliable_up_out_of_order"] = static_cast<double>(t.reliableUpOutOfOrder);
    state.counters["unreliable_down_delivery"] =
        t.unreliableDownSent == 0
            ? 0.0
            : static_cast<double>(t.unreliableDownGot) / static_cast<double>(t.unreliableDownSent);
    state.counters["unreliable_up_delivery"] =
        t.unreliableUpSent == 0 ? 0.0
                                : static_cast<double>(t.unreliableUpGot) / static_cast<double>(t.unreliableUpSent);
    state.counters["host_cpu_us_per_frame"] =
        t.hostFrames == 0 ? 0.0 : t.hostCpu * 1e6 / static_cast<double>(t.hostFrames);
}
// 300 traffic frames (10 s at 30 a second), then at most 60 s for the last resends.
BENCHMARK(BM_LoopbackStress)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
