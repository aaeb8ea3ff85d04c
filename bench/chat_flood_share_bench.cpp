// Eight players flood chat (eight lines a second each, the most the relay
// takes from one player) at a host whose mode's chat hook costs a
// millisecond of CPU a line, over loopback UDP with the host on its own
// thread as the program runs it; an honest player who joined after them says
// a line every half second for 18 s. The counters: how many of his 36 lines
// reached a flooder (heardN) and another (heard2N) in run N, and of one
// flooder's lines how many reached the honest player. Arg 0: the control,
// nobody floods.
#include "bench/local_host_harness.h"

#include "server/host/chat_hook_share.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qorsdl::test::LocalHostTest;
using qorsdl::test::LoopbackPlayer;
using Harness = qor::bench::LocalHostHarness;

std::size_t heardFrom(LoopbackPlayer& p, const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& e : p.client.events)
        if (e.kind == qor::client::ClientEvent::Chat && e.text.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

void BM_HonestChatterBesideEightFlooders(benchmark::State& state) {
    LocalHostTest::SetUpTestSuite();
    const bool flood = state.range(0) != 0;
    int run = 0;
    for (auto _ : state) {
        const std::string n = std::to_string(++run);
        Harness h;
        h.writeMap();
        qorsdl::HostSettings s = h.settings();
        s.maxPlayers = 12;
        auto host = h.make(s);
        host->withGame([](qor::server::GameHost& g) {
            g.options.chatHook = [](qor::server::GameHost&, std::uint8_t, std::u16string_view) {
                using qor::server::ChatHookShare;
                const std::int64_t until = ChatHookShare::threadCpuNs() + 1'000'000;
                while (ChatHookShare::threadCpuNs() < until) {
                }
                return false;
            };
        });
        std::vector<std::unique_ptr<LoopbackPlayer>> players;
        auto pumpAll = [&] {
            for (auto& p : players)
                p->pump(qorsdl::hostTick());
        };
        for (int i = 0; i <= 8; ++i) {
            players.push_back(h.player(*host, i < 8 ? "Flood" + std::to_string(i) : "Honest"));
            LoopbackPlayer& p = *players.back();
            p.client.sendJoin(qorsdl::hostTick());
            if (!h.pumpUntil(
                    *host,
                    [&] {
                        pumpAll();
                        return p.inGame() && p.client.localPositionKnown;
                    },
                    10s)) {
                state.SkipWithError("a player did not join");
                return;
            }
        }
        h.pumpUntil(
            *host,
            [&] {
                pumpAll();
                return false;
            },
            1s);
        for (auto& p : players)
            p->client.events.clear();
        LoopbackPlayer& honest = *players[8];
        const auto start = std::chrono::steady_clock::now();
        auto nextFlood = start;
        auto nextHonest = start + 250ms;
        int said = 0, floodLine = 0;
        h.pumpUntil(
            *host,
            [&] {
                const auto now = std::chrono::steady_clock::now();
                if (flood && now >= nextFlood) {
                    for (int i = 0; i < 8; ++i)
                        players[i]->client.sendText("flood " + std::to_string(i) + " " + std::to_string(floodLine), 0);
                    ++floodLine;
                    nextFlood += 125ms;
                }
                if (said < 36 && now >= nextHonest) {
                    honest.client.sendText("honest line " + std::to_string(said), 0);
                    ++said;
                    nextHonest += 500ms;
                }
                pumpAll();
                return said == 36 && now >= nextHonest + 1500ms;
            },
            30s);
        state.counters["said" + n] = said;
        state.counters["heard" + n] = static_cast<double>(heardFrom(*players[0], "honest line"));
        state.counters["heard2" + n] = static_cast<double>(heardFrom(*players[7], "honest line"));
        state.counters["floodSent" + n] = floodLine;
        state.counters["floodHeard" + n] = static_cast<double>(heardFrom(honest, "flood 3 "));
    }
}
BENCHMARK(BM_HonestChatterBesideEightFlooders)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
