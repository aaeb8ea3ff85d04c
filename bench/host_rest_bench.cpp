// A local host with one player connected over loopback UDP who stands still,
// the host on its own thread as the program runs it: the host thread's
// wake-ups a second and the process's CPU time a second (the player's side,
// pumped every 2 ms as the harness does, is the same in every run); and
// how long a datagram from the player waits before the host reads it (a
// chat line's round trip to the player's own replica, median).
#include "bench/local_host_harness.h"
#include "qorsdl/src/host/tests/local_host_test_access.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qorsdl::test::LocalHostTest;

using Harness = qor::bench::LocalHostHarness;

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_HostWithAStillPlayer(benchmark::State& state) {
    LocalHostTest::SetUpTestSuite();
    Harness h;
    auto host = h.make();
    auto p = h.player(*host, "Still");
    if (!h.joinPlaced(*host, *p)) {
        state.SkipWithError("the client did not join");
        return;
    }
    h.playUntil(
        *host, {p.get()}, [] { return false; }, 1s);
    double cpu = 0, wakeups = 0;
    std::vector<double> trips;
    for (auto _ : state) {
        const double c0 = processCpuMs();
        const std::uint64_t w0 = qorsdl::LocalHostTestAccess::wakeups(*host);
        h.playUntil(
            *host, {p.get()}, [] { return false; }, 1s);
        cpu += processCpuMs() - c0;
        wakeups += static_cast<double>(qorsdl::LocalHostTestAccess::wakeups(*host) - w0);
        // A line from the player, until the host's echo of it reaches him.
        const std::size_t before = p->datagrams;
        const auto sent = std::chrono::steady_clock::now();
        p->client.sendText("ping", 0);
        h.playUntil(
            *host, {p.get()}, [&] { return p->datagrams > before; }, 1s);
        trips.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
    }
    std::sort(trips.begin(), trips.end());
    const double n = static_cast<double>(state.iterations());
    state.counters["wakeups_per_s"] = wakeups / n;
    state.counters["cpu_ms_per_s"] = cpu / n;
    state.counters["first_answer_ms_median"] = trips.empty() ? 0 : trips[trips.size() / 2];
}
BENCHMARK(BM_HostWithAStillPlayer)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
