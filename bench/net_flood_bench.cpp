// A host under attack: 2,000 forged extension hellos a second from ever new
// addresses, and one address that tries to join 31 peers which then go
// silent. A real client (ClientConnection) asks to join once the flood has
// run for a while; the benchmark reports, in real time, how long it takes
// until the client is connected and has received a reliable message from the
// host (the target: under one second), how many of the silent peers got in,
// and the host's CPU time per forged hello. The transport is driven without
// sockets, datagrams handed over directly in the order a socket would queue
// them, so the host's own cost is what decides.

#include "qor/net/client_connection.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/host_transport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <random>
#include <vector>

namespace {

using namespace qor::net;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr std::uint32_t kSilentAddress = 0x0A090909;
constexpr Endpoint kRealJoin{0x0A010101, 30000};
constexpr Endpoint kRealGame{0x0A010101, 30001};

Bytes tryJoinDatagram(std::uint16_t n) {
    ServerTryJoin m;
    setText(m.playerName, u"Raider" + std::u16string(1, static_cast<char16_t>(u'A' + n % 26)), 24);
    setText(m.login, "raider", 23);
    m.version = kProtocolVersion;
    Bytes d = encodeToBytes(m);
    d.insert(d.begin(), {0x00, 0x00});
    return d;
}

// A peer that joins from the silent address and is never heard again.
bool joinSilently(HostTransport& host, std::uint16_t n, std::int32_t now) {
    const Endpoint join{kSilentAddress, static_cast<std::uint16_t>(20000 + n)};
    const Endpoint game{kSilentAddress, static_cast<std::uint16_t>(21000 + n)};
    const Bytes request = tryJoinDatagram(n);
    host.receive(join, request.data(), request.size(), now);
    // It answers the lobby's ping, then goes silent once connected.
    for (auto& o : host.takeOutgoing()) {
        if (o.endpoint == join && o.bytes.size() >= 8 && o.bytes[2] == 0x10) {
            Bytes pong(o.bytes.begin(), o.bytes.begin() + 8);
            pong[2] = 0x12;
            host.receive(join, pong.data(), pong.size(), now);
        }
    }
    const Bytes connect{0xFF, 0x00, 0x00};
    host.receive(game, connect.data(), connect.size(), now);
    std::uint8_t id = 0, key = 0;
    for (auto& o : host.takeOutgoing())
        if (o.endpoint == game && o.bytes.size() == 10 && o.bytes[0] == 0x80)
            id = o.bytes[5], key = o.bytes[9];
    if (id == 0)
        return false;
    Bytes first{static_cast<std::uint8_t>(id | 0x80), 0x01, 0x1F, 0x01};
    const Bytes accept = encodeToBytes(ClientAccept{});
    first.insert(first.end(), accept.begin(), accept.end());
    for (auto& b : first)
        b ^= key;
    host.receive(game, first.data(), first.size(), now);
    return host.peer(id) != nullptr && !host.peer(id)->pending;
}

struct Run {
    double servedMs = -1;
    double hostCpuPerHelloUs = 0;
    std::uint64_t hellos = 0;
    int silentJoined = 0;
};

Run runFlood(int floodBeforeMs) {
    Run run;
    HostTransport::Config config;
    config.maxPeers = 32;
    config.seed = 99;
    HostTransport host(config);
    host.extensionInfo = ServerExtension{};
    std::mt19937 random(4242);

    const auto start = Clock::now();
    auto ms = [&] {
        return static_cast<std::int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    for (std::uint16_t n = 0; n < 31; ++n)
        run.silentJoined += joinSilently(host, n, 0) ? 1 : 0;
    host.takeEvents();
    host.takeOutgoing();

    ClientConnection client;
    bool asked = false, connectSent = false;
    std::int32_t askedAt = 0;
    std::int32_t frame = 0, nextTick = 0;
    double hostCpu = 0;
    const Bytes hello = writeClientExtension(1, 3, 0, 7, {});
    std::uint64_t injected = 0;
    while (ms() < floodBeforeMs + 10000) {
        const std::int32_t now = ms();
        // The forged hellos due by now, as the socket would have queued them.
        const std::uint64_t due = static_cast<std::uint64_t>(now) * 2;
        if (injected < due) {
            const double cpu0 = threadCpuSeconds();
            for (; injected < due; ++injected) {
                const Endpoint from{static_cast<std::uint32_t>(0x0B000000u | (random() & 0x00FFFFFFu)),
                                    static_cast<std::uint16_t>(random())};
                host.receive(from, hello.data(), hello.size(), ms());
            }
            hostCpu += threadCpuSeconds() - cpu0;
        }

        if (!asked && now >= floodBeforeMs) {
            ServerTryJoin request;
            setText(request.playerName, u"Real", 24);
            client.requestJoin(request);
            asked = true;
            askedAt = now;
        }
        if (client.state == ClientConnection::State::JoinAccepted && !connectSent) {
            client.connect(ClientAccept{}, now);
            connectSent = true;
        }
        client.tick(now);
        for (auto& d : client.takeOutgoing())
            host.receive(d.socket == 1 ? kRealJoin : kRealGame, d.bytes.data(), d.bytes.size(), now);

        if (now >= nextTick) {
            nextTick = now + 33;
            host.frame = ++frame;
            host.dropStalePending();
            for (auto& e : host.takeEvents()) {
                // The host serves the client once its CLIENT_ACCEPT is in.
                if (e.kind == HostTransport::EventKind::Messages && !e.bytes.empty() && e.bytes[0] == 0x20) {
                    const Bytes message{0x28, 1, 0, 0, 0};
                    host.sendReliable(e.peer, message.data(), message.size());
                }
            }
            host.tick(now);
        }
        for (auto& o : host.takeOutgoing()) {
            if (o.endpoint == kRealJoin)
                client.onJoinDatagram(o.bytes.data(), o.bytes.size());
            else if (o.endpoint == kRealGame)
                client.onDatagram(o.bytes.data(), o.bytes.size(), now);
        }
        for (auto& r : client.takeReceived()) {
            if (!r.empty() && r[0] == 0x28 && run.servedMs < 0)
                run.servedMs = ms() - askedAt;
        }
        if (run.servedMs >= 0)
            break;
    }
    run.hellos = injected;
    run.hostCpuPerHelloUs = injected == 0 ? 0 : hostCpu * 1e6 / static_cast<double>(injected);
    return run;
}

void BM_JoinUnderHelloFlood(benchmark::State& state) {
    Run run;
    for (auto _ : state)
        run = runFlood(static_cast<int>(state.range(0)));
    state.counters["served_ms"] = run.servedMs;
    state.counters["silent_peers_joined"] = run.silentJoined;
    state.counters["forged_hellos"] = static_cast<double>(run.hellos);
    state.counters["host_us_per_hello"] = run.hostCpuPerHelloUs;
}
// The client asks after 3 s and after 30 s of flood (tables full).
BENCHMARK(BM_JoinUnderHelloFlood)->Arg(3000)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
