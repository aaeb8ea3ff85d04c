// Players behind one address joining a local host over loopback UDP, 0.2 s
// apart, each chatting a line a second once in, the host on its own thread
// as the program runs it (32 seats), three runs: how many of the 24 are let
// in within ten seconds of the last one's first hello (the counters inN), and
// how many chat lines they sent (linesN).
#include "bench/local_host_harness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qorsdl::test::LocalHostTest;

using Harness = qor::bench::LocalHostHarness;

void BM_CrowdJoinsFromOneAddress(benchmark::State& state) {
    LocalHostTest::SetUpTestSuite();
    const int count = static_cast<int>(state.range(0));
    int run = 0;
    for (auto _ : state) {
        int in = 0;
        Harness h;
        h.writeMap();
        qorsdl::HostSettings s = h.settings();
        s.maxPlayers = 32;
        auto host = h.make(s);
        std::vector<std::unique_ptr<qorsdl::test::LoopbackPlayer>> players;
        std::vector<std::chrono::steady_clock::time_point> lastLine;
        const auto start = std::chrono::steady_clock::now();
        auto nextJoin = start;
        std::size_t lines = 0;
        auto everyone = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (players.size() < static_cast<std::size_t>(count) && now >= nextJoin) {
                players.push_back(h.player(*host, "Crowd" + std::to_string(players.size())));
                players.back()->client.sendJoin(qorsdl::hostTick());
                lastLine.push_back(now);
                nextJoin += 200ms;
            }
            in = 0;
            for (std::size_t i = 0; i < players.size(); ++i) {
                auto& p = *players[i];
                p.pump(qorsdl::hostTick());
                if (!p.inGame())
                    continue;
                ++in;
                if (now - lastLine[i] >= 1s) {
                    p.client.sendText("a line from " + p.client.profile.name, 0);
                    lastLine[i] = now;
                    ++lines;
                }
            }
            return false;
        };
        h.pumpUntil(*host, everyone, std::chrono::milliseconds(200 * count) + 10s);
        ++run;
        state.counters["in" + std::to_string(run)] = in;
        state.counters["lines" + std::to_string(run)] = static_cast<double>(lines);
    }
}
BENCHMARK(BM_CrowdJoinsFromOneAddress)->Arg(24)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
