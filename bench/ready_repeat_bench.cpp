// A client that keeps reporting ready (MSG_CLIENT_READY, 0xC0, every two
// seconds) to a local host over loopback UDP, the host on its own thread as
// the program runs it: after his first strike ends the map's protection, his
// unit's invulnerability is sampled once every 0.9 s for 60 s (the counters:
// samples, invulnerable ones).
#include "bench/local_host_harness.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using qorsdl::test::LocalHostTest;

constexpr std::uint32_t kInvulnerable = 23;

using Harness = qor::bench::LocalHostHarness;

// The one client's unit.
bool invulnerable(qorsdl::LocalHost& host) {
    return host.withGame([&](qor::server::GameHost& g) {
        for (auto& [peer, c] : g.clients)
            if (auto* unit = g.world().objectById(c.objectId))
                return (unit->enchantments >> kInvulnerable & 1) != 0;
        return false;
    });
}

void BM_ReadyEveryTwoSecondsOverLoopback(benchmark::State& state) {
    LocalHostTest::SetUpTestSuite();
    for (auto _ : state) {
        Harness h;
        auto host = h.make();
        auto p = h.player(*host, "Repeater");
        if (!h.joinPlaced(*host, *p)) {
            state.SkipWithError("the client did not join");
            return;
        }
        const bool protectedAtStart = invulnerable(*host);
        // The first strike ends the map's protection; the ready's own five
        // seconds run out before the sampling starts.
        p->client.sendPlayerInput({{6, 0}});
        h.playUntil(
            *host, {p.get()}, [] { return false; }, 6s);
        int samples = 0, held = 0;
        auto next = std::chrono::steady_clock::now();
        auto nextReady = next;
        const auto end = next + std::chrono::seconds(state.range(0));
        h.playUntil(
            *host, {p.get()},
            [&] {
                const auto now = std::chrono::steady_clock::now();
                if (now >= nextReady) {
                    p->client.sendReliable({0xC0});
                    nextReady += 2s;
                }
                if (now >= next) {
                    ++samples;
                    held += invulnerable(*host) ? 1 : 0;
                    next += 900ms;
                }
                return now >= end;
            },
            std::chrono::seconds(state.range(0) + 5));
        state.counters["protectedAtStart"] = protectedAtStart ? 1 : 0;
        state.counters["samples"] = samples;
        state.counters["invulnerable"] = held;
    }
}
BENCHMARK(BM_ReadyEveryTwoSecondsOverLoopback)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
