// The host's admission with its join table full: a host with a ping limit
// keeps the last ping of a round-trip measurement for every address that
// echoed its cookie (to ask it again when lost; fresh addresses by the
// thousand a second fill it), while forged pongs from ever new addresses
// arrive. Reported: the host's time per forged pong and per frame's tick with
// the table full, and the bytes it sent for the forged pongs: an answer goes
// only to a guess that passes a ping's 16-bit keyed check within its time
// (about one in two million random guesses), and it is a ping no larger than
// the pong.

#include "qor/net/host_transport.h"
#include "qor/net/tests/host_transport_test_access.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace qor::net;
using Bytes = std::vector<std::uint8_t>;

Bytes tryJoinDatagram() {
    ServerTryJoin m;
    setText(m.playerName, u"Crowd", 24);
    m.version = kProtocolVersion;
    Bytes d = encodeToBytes(m);
    d.insert(d.begin(), {0x00, 0x00});
    return d;
}

// Fills the measurement table from fresh addresses that echo the cookie.
void fillMeasurements(HostTransport& host, std::int32_t now) {
    const Bytes request = tryJoinDatagram();
    for (std::uint32_t n = 0; HostTransportTestAccess::joinPings(host).size() < HostTransport::kMaxJoinPings; ++n) {
        const Endpoint from{0x0B000000 + n, 5000};
        host.receive(from, request.data(), request.size(), now);
        for (auto& o : host.takeOutgoing()) {
            if (o.endpoint == from && o.bytes.size() >= 8 && o.bytes[2] == 0x10) {
                Bytes pong(o.bytes.begin(), o.bytes.begin() + 8);
                pong[2] = 0x12;
                host.receive(from, pong.data(), pong.size(), now);
            }
        }
        host.takeOutgoing();
    }
}

void BM_ForgedPongsBesideFullMeasurements(benchmark::State& state) {
    HostTransport::Config config;
    config.seed = 1;
    HostTransport host(config);
    host.maxPingOn = true;
    host.maxPing = 400;
    fillMeasurements(host, 0);
    std::mt19937 random(7);
    std::uint32_t address = 0x0C000000;
    std::size_t sentBytes = 0;
    std::int64_t pongs = 0;
    for (auto _ : state) {
        const std::uint32_t guess = random();
        const Bytes pong{0x00,
                         0x00,
                         0x12,
                         0x00,
                         static_cast<std::uint8_t>(guess),
                         static_cast<std::uint8_t>(guess >> 8),
                         static_cast<std::uint8_t>(guess >> 16),
                         static_cast<std::uint8_t>(guess >> 24)};
        host.receive({address++, 6000}, pong.data(), pong.size(), 100);
        for (const auto& o : host.takeOutgoing())
            sentBytes += o.bytes.size();
        ++pongs;
    }
    state.SetItemsProcessed(pongs);
    state.counters["measurements"] = static_cast<double>(HostTransportTestAccess::joinPings(host).size());
    state.counters["bytes_sent_to_forgers"] = static_cast<double>(sentBytes);
}
BENCHMARK(BM_ForgedPongsBesideFullMeasurements);

void BM_TickWithFullMeasurements(benchmark::State& state) {
    HostTransport::Config config;
    config.seed = 1;
    HostTransport host(config);
    host.maxPingOn = true;
    host.maxPing = 400;
    fillMeasurements(host, 0);
    std::int32_t now = 0;
    for (auto _ : state) {
        // One frame in the measurements' first two seconds: nothing is lost
        // yet, and the walk stops at the oldest ping, still waiting.
        now = (now + 33) % 2000;
        host.tick(now);
        benchmark::DoNotOptimize(host.takeOutgoing());
    }
    state.counters["measurements"] = static_cast<double>(HostTransportTestAccess::joinPings(host).size());
}
BENCHMARK(BM_TickWithFullMeasurements);

} // namespace
