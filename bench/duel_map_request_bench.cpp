// Two players in a duel over loopback UDP, the host on its own thread as the
// program runs it: with scores of 5 and 3, the second sends a map request
// (MSG_REQUEST_MAP, 0xB6) three times a second apart although he has the
// map and is in play. The counters: both scores and whether he watches
// afterwards (1: taken out of play), per run.
#include "bench/local_host_harness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using qorsdl::test::LocalHostTest;
using Harness = qor::bench::LocalHostHarness;

qor::server::ServerObject* unitOf(qor::server::GameHost& g, const std::string& name) {
    for (auto& [peer, c] : g.clients)
        if (c.name == name)
            return g.world().objectById(c.objectId);
    return nullptr;
}

void BM_MapRequestInADuelOverLoopback(benchmark::State& state) {
    LocalHostTest::SetUpTestSuite();
    int run = 0;
    for (auto _ : state) {
        ++run;
        Harness h;
        auto host = h.make();
        auto a = h.player(*host, "Alice");
        auto b = h.player(*host, "Bob");
        if (!h.joinPlaced(*host, *a) || !h.joinPlaced(*host, *b)) {
            state.SkipWithError("the players did not join");
            return;
        }
        h.playUntil(
            *host, {a.get(), b.get()}, [] { return false; }, 2s);
        const bool scored = host->withGame([](qor::server::GameHost& g) {
            auto* alice = unitOf(g, "Alice");
            auto* bob = unitOf(g, "Bob");
            if (!alice || !bob || !alice->playerData || !bob->playerData)
                return false;
            alice->playerData->scores[0] = 5;
            bob->playerData->scores[0] = 3;
            return true;
        });
        if (!scored) {
            state.SkipWithError("no units to score");
            return;
        }
        for (int i = 0; i < 3; ++i) {
            b->client.sendReliable({0xB6});
            h.playUntil(
                *host, {a.get(), b.get()}, [] { return false; }, 1s);
        }
        host->withGame([&](qor::server::GameHost& g) {
            auto* alice = unitOf(g, "Alice");
            auto* bob = unitOf(g, "Bob");
            const std::string n = std::to_string(run);
            state.counters["alice" + n] = alice && alice->playerData ? alice->playerData->scores[0] : -1;
            state.counters["bob" + n] = bob && bob->playerData ? bob->playerData->scores[0] : -1;
            state.counters["bobWatches" + n] =
                bob && bob->playerData ? static_cast<double>(bob->playerData->stateFlags & 1) : -1;
        });
    }
}
BENCHMARK(BM_MapRequestInADuelOverLoopback)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
