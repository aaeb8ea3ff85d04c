// An edit session over loopback UDP as the program runs one: the in-process
// host with the session's director on the stock-size map (256 x 256 cells,
// 5,000 walls, 5,000 objects), its game at 30 frames a second, and 8 members,
// each the program's own connection (extension block, stock join) with a
// session client on it. Two of them are editors, the others watch.
//
// BM_SessionCommitRoundTrip: one editor moves an object; the time from
// its submit to the host's confirmation reaching it (its own commit) is the
// iteration's time, the time until the other editor has applied it a
// counter; goal under 50 ms at the median.
//
// BM_SessionLateJoinerCatchUp: a ninth member joins with no copy of the map:
// the game's download of the map and the session's catch-up run from its
// connection on; the time until it is in step with the session is the
// iteration's; counters: when its game asked for the map and had it all,
// when the game was in play, the host said Hello and the Base was in; goal
// under 1 s.
// Wall-clock times on a host thread of its own: the figures are latencies.

#include "loopback_session.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace qor::bench::loopback;

LoopbackSession& session() {
    static LoopbackSession s;
    static const bool started = s.start();
    (void)started;
    return s;
}

void report(benchmark::State& state, std::vector<double>& ms, const char* name) {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters[std::string(name) + "_median_ms"] = ms[ms.size() / 2];
    state.counters[std::string(name) + "_p90_ms"] = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
}

void BM_SessionCommitRoundTrip(benchmark::State& state) {
    LoopbackSession& s = session();
    if (s.members.size() != 8 || !s.members[0]->session->inStep() || s.members[0]->session->role() != 2) {
        state.SkipWithError("the session did not start");
        return;
    }
    Member& a = *s.members[0];
    Member& b = *s.members[1];
    std::uint32_t object = 0;
    for (const auto& [id, o] : a.session->shown().objects)
        if (o.carrier == 0) {
            object = id;
            break;
        }
    std::vector<double> own, other;
    float x = 100;
    for (auto _ : state) {
        a.events.clear();
        b.events.clear();
        x = x > 3000 ? 100 : x + 23;
        const mapedit::Edit edit{"Move", {mapedit::MoveObjectsOp{{{object, x, 300}}}}};
        const auto start = Clock::now();
        const auto token = a.session->submit(edit);
        if (!token) {
            state.SkipWithError("the move was refused");
            return;
        }
        double ownMs = -1;
        const bool done = s.until([&] {
            if (ownMs < 0 && a.committed(mapedit::SessionEventKind::OwnCommitted, *token))
                ownMs = msSince(start);
            return ownMs >= 0 && b.committed(mapedit::SessionEventKind::OtherCommitted, *token);
        });
        const double otherMs = msSince(start);
        if (!done) {
            state.SkipWithError("no confirmation within 30 s");
            return;
        }
        own.push_back(ownMs);
        other.push_back(otherMs);
        state.SetIterationTime(ownMs / 1000);
        // The next commit from a quiet session, a frame or two later.
        const auto pause = Clock::now();
        s.until([&] { return msSince(pause) > 40; });
    }
    report(state, own, "own");
    report(state, other, "other_editor");
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_SessionCommitRoundTrip)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_SessionLateJoinerCatchUp(benchmark::State& state) {
    LoopbackSession& s = session();
    if (s.members.size() != 8) {
        state.SkipWithError("the session did not start");
        return;
    }
    std::vector<double> inStep, mapHeld, hello, downloadFrom, downloadTo, received, base;
    double mapBytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Member& late = s.add("Late " + std::to_string(inStep.size()), s.emptyGame.path());
        double inGameMs = -1, helloMs = -1, fromMs = -1, toMs = -1, baseMs = -1;
        // The last look before the game left the download: when the last
        // bytes came (what follows in that pump is reading the map).
        double lastLookMs = 0, receivedMs = -1;
        const bool done = s.until([&] {
            const auto gameState = late.live->client.state;
            if (fromMs < 0 && gameState == qor::client::ClientState::Downloading)
                fromMs = msSince(start);
            if (fromMs >= 0 && toMs < 0 && gameState != qor::client::ClientState::Downloading) {
                toMs = msSince(start);
                receivedMs = lastLookMs;
            }
            lastLookMs = msSince(start);
            if (inGameMs < 0 && gameState == qor::client::ClientState::InGame)
                inGameMs = msSince(start);
            if (helloMs < 0 && late.session->helloReceived())
                helloMs = msSince(start);
            if (baseMs < 0 && late.session->baseReceived())
                baseMs = msSince(start);
            return late.session->inStep();
        });
        const double ms = msSince(start);
        if (!done) {
            const std::string why =
                "the late joiner never came in step (game state " +
                std::to_string(static_cast<int>(late.live->client.state)) + ", hello " +
                std::to_string(late.session->helloReceived()) + ", base " +
                std::to_string(late.session->baseReceived()) + ", join " + std::to_string(late.session->joinSent()) +
                ", notices " + std::to_string(late.session->notices().size()) +
                (late.session->notices().empty() ? std::string() : " " + late.session->notices().back()) + ": " +
                late.lastNote + ")";
            state.SkipWithError(why.c_str());
            return;
        }
        inStep.push_back(ms);
        mapHeld.push_back(inGameMs);
        hello.push_back(helloMs);
        downloadFrom.push_back(fromMs);
        downloadTo.push_back(toMs);
        received.push_back(receivedMs);
        mapBytes = late.live->client.download.size;
        base.push_back(baseMs);
        state.SetIterationTime(ms / 1000);
        // It leaves again, and the others see it gone before the next one
        // joins a session of eight.
        const std::string name = "Late " + std::to_string(inStep.size() - 1);
        late.live->beginLeave();
        s.until([&] { return late.live->finished(); }, 5000);
        s.members.pop_back();
        s.until(
            [&] {
                const auto& roster = s.members[0]->session->roster();
                return std::none_of(roster.begin(), roster.end(),
                                    [&](const mapedit::SessionRosterEntry& r) { return r.name == name; });
            },
            10000);
    }
    report(state, inStep, "in_step");
    report(state, mapHeld, "map_in_game");
    report(state, hello, "hello");
    report(state, downloadFrom, "download_from");
    report(state, received, "download_received");
    report(state, downloadTo, "download_to");
    state.counters["map_kb"] = mapBytes / 1000;
    report(state, base, "base");
    state.counters["goal_ms"] = 1000;
}
BENCHMARK(BM_SessionLateJoinerCatchUp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
