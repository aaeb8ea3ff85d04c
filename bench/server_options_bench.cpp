// The host's settings window with 32 names listed: a frame of the window
// (`update` once a 16 ms frame, the window state handed to the host every
// frame, the shown page's lists reread every 500 ms) on the bots page with
// 32 bots and on the access or teams sub-page with 32 players, and one
// reread of each sub-page's lists.
#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using qorsdl::test::ServerOptionsFixture;

void fillGame(ServerOptionsFixture& f) {
    f.host.teams.chatMap = 1;
    f.host.teams.teamPlay = 1;
    for (std::uint8_t t = 1; t <= 4; ++t)
        f.host.teams.teams.push_back({t, "Team " + std::to_string(t), t});
    for (std::uint32_t i = 0; i < 32; ++i)
        f.host.teams.players.push_back({"Player " + std::to_string(i), 100 + i, static_cast<std::uint8_t>(i % 5)});
    f.host.localId = 100;
    f.host.bans = {"Gone", "Away"};
    f.host.bots.counts = {12, 10, 10};
    f.host.bots.inGame = 32;
    f.host.bots.maximum = 32;
    for (int i = 0; i < 32; ++i)
        f.host.bots.names.push_back("Bot number " + std::to_string(i));
}

// Frames of 16 ms, the fake's record of calls forgotten now and then.
void runFrames(benchmark::State& state, ServerOptionsFixture& f) {
    std::size_t frames = 0;
    for (auto _ : state) {
        f.frame(16);
        if (++frames % 1024 == 0)
            f.host.forget();
    }
    state.SetItemsProcessed(state.iterations());
}

// One frame of 16 ms on the bots page.
void BM_ServerOptionsBotsFrame(benchmark::State& state) {
    ServerOptionsFixture f;
    fillGame(f);
    f.open();
    f.options->showTab(4);
    runFrames(state, f);
}
BENCHMARK(BM_ServerOptionsBotsFrame);

// Arg: 2 the access sub-page, 3 the teams sub-page; one frame of 16 ms.
void BM_ServerPageFrame(benchmark::State& state) {
    ServerOptionsFixture f;
    fillGame(f);
    f.open();
    f.options->showTab(static_cast<int>(state.range(0)));
    // Half the players marked, kept through every refresh.
    const std::uint32_t list = state.range(0) == 2 ? 10200 : 10501;
    for (int row = 0; row < 32; row += 2)
        f.at(list).rows[static_cast<std::size_t>(row)].marked = true;
    runFrames(state, f);
}
BENCHMARK(BM_ServerPageFrame)->Arg(2)->Arg(3);

// One reread of the lists: Arg 2 the players, names and bans, 3 the teams.
void BM_ServerPageRefresh(benchmark::State& state) {
    ServerOptionsFixture f;
    fillGame(f);
    f.open();
    f.options->showTab(static_cast<int>(state.range(0)));
    std::size_t runs = 0;
    for (auto _ : state) {
        if (state.range(0) == 2)
            f.options->refreshNameLists();
        else
            f.options->refreshTeams();
        if (++runs % 1024 == 0)
            f.host.forget();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServerPageRefresh)->Arg(2)->Arg(3);

} // namespace
