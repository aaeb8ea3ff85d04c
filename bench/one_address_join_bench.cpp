// Players behind one address joining an edit session over loopback UDP, each
// the program's own connection (its hello sent twice, then the stock join)
// with a session client on it, the host on its own thread as the program
// runs it. The counters, per case: how many of the members got into the
// session (in step with it), how many the host knows as clients of this
// system (their hello recorded), and how many heard its answer.
//
// BM_MembersFromOneAddress/N/MS: N members MS milliseconds apart (six
// within a second, six at once, three at once).
// BM_MembersBesideAHelloFlood: a stranger on the same address sends twenty
// hellos a second from a socket of his own; four members join 0.5 s apart.
#include "loopback_session.h"

#include "qor/net/extension_blocks.h"
#include "qor/net/udp_socket.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

namespace {

using namespace qor::bench::loopback;
using namespace std::chrono_literals;

void count(benchmark::State& state, LoopbackSession& s, std::size_t from) {
    std::size_t inSession = 0, answered = 0;
    for (std::size_t i = from; i < s.members.size(); ++i) {
        inSession += s.members[i]->session->inStep() ? 1 : 0;
        answered += s.members[i]->live->server ? 1 : 0;
    }
    const auto [players, known] = s.host->withGame([](qor::server::GameHost& g) {
        std::size_t n = 0;
        for (const auto& [peer, c] : g.clients)
            if (const auto* record = g.clientRecord(peer); record && record->extended)
                ++n;
        return std::pair{g.clients.size(), n};
    });
    state.counters["players"] = static_cast<double>(players);
    for (std::size_t i = from; i < s.members.size(); ++i)
        if (!s.members[i]->session->inStep())
            std::fprintf(stderr, "%s: game state %d, hello %d, join %d, note %s\n",
                         s.members[i]->live->client.profile.name.c_str(),
                         static_cast<int>(s.members[i]->live->client.state), s.members[i]->session->helloReceived(),
                         s.members[i]->session->joinSent(), s.members[i]->lastNote.c_str());
    state.counters["members"] = static_cast<double>(s.members.size() - from);
    state.counters["inSession"] = static_cast<double>(inSession);
    state.counters["knownAsOurs"] = static_cast<double>(known);
    state.counters["answered"] = static_cast<double>(answered);
}

bool allInStep(LoopbackSession& s) {
    for (auto& m : s.members)
        if (!m->session->inStep())
            return false;
    return true;
}

void BM_MembersFromOneAddress(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto apart = std::chrono::milliseconds(state.range(1));
    for (auto _ : state) {
        LoopbackSession s;
        auto next = Clock::now();
        s.until(
            [&] {
                if (s.members.size() < static_cast<std::size_t>(n) && Clock::now() >= next) {
                    s.add("Member " + std::to_string(s.members.size()), s.dataFolder);
                    next += apart;
                }
                return s.members.size() == static_cast<std::size_t>(n) && allInStep(s);
            },
            20000);
        count(state, s, 0);
    }
}
BENCHMARK(BM_MembersFromOneAddress)
    ->Args({6, 150})
    ->Args({6, 0})
    ->Args({3, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_MembersBesideAHelloFlood(benchmark::State& state) {
    for (auto _ : state) {
        LoopbackSession s;
        qor::net::UdpSocket stranger = qor::net::UdpSocket::open(0, true);
        const qor::net::Endpoint hostGame{0x7F000001, s.host->boundPort()};
        std::uint32_t token = 1;
        std::size_t hellos = 0;
        auto nextHello = Clock::now();
        auto nextMember = nextHello + 500ms;
        const auto floodEnds = nextHello + 4s;
        std::array<std::uint8_t, 2048> sink{};
        s.until(
            [&] {
                const auto now = Clock::now();
                if (now < floodEnds && now >= nextHello) {
                    const auto hello = qor::net::writeClientExtension(token++, 0, 0, 0, {});
                    stranger.sendTo(hostGame, hello.data(), hello.size());
                    ++hellos;
                    nextHello += 50ms;
                }
                while (stranger.receiveFrom(sink.data(), sink.size())) {
                }
                if (s.members.size() < 4 && now >= nextMember) {
                    s.add("Member " + std::to_string(s.members.size()), s.dataFolder);
                    nextMember += 500ms;
                }
                return now >= floodEnds && s.members.size() == 4 && allInStep(s);
            },
            20000);
        count(state, s, 0);
        state.counters["strangerHellos"] = static_cast<double>(hellos);
    }
}
BENCHMARK(BM_MembersBesideAHelloFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
