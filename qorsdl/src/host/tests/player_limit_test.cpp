// A local host holds as many players as its settings' limit says: 32 clients
// over loopback all get in, the 33rd is told the game is full.

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include <algorithm>
#include <memory>

namespace qorsdl::test {
namespace {

using namespace std::chrono_literals;

TEST_F(LocalHostTest, ThirtyTwoClientsJoinAHostWithTheLimitOf32) {
    writeMap();
    HostSettings s = settings();
    s.maxPlayers = 32;
    auto host = make(s);
    // The host answers an address a few join datagrams a second, and every
    // client here comes from 127.0.0.1: they join one after another, as the
    // program's own bots do, and one the budget left unanswered tries again.
    std::vector<std::unique_ptr<LoopbackPlayer>> players;
    auto pumpAll = [&] {
        for (auto& p : players)
            p->pump(hostTick());
    };
    auto wait = [&](std::chrono::milliseconds span) {
        pumpUntil(
            *host,
            [&] {
                pumpAll();
                return false;
            },
            span);
    };
    for (int i = 0; i < 32; ++i) {
        bool in = false;
        for (int attempt = 0; attempt < 5 && !in; ++attempt) {
            auto p = player(*host, "Player" + std::to_string(i));
            p->client.sendJoin(hostTick());
            pumpUntil(
                *host,
                [&] {
                    pumpAll();
                    p->pump(hostTick());
                    return p->inGame() || p->client.state == qor::client::ClientState::Failed;
                },
                10s);
            in = p->inGame();
            if (in)
                players.push_back(std::move(p));
            else
                wait(300ms);
        }
        ASSERT_TRUE(in) << "player " << i << " did not get in";
    }
    EXPECT_EQ(host->withGame([](qor::server::GameHost& g) { return g.clients.size(); }), 32u);

    // One more finds the game full (error 11).
    wait(1100ms);
    auto late = player(*host, "Late");
    late->client.sendJoin(hostTick());
    ASSERT_TRUE(pumpUntil(
        *host,
        [&] {
            pumpAll();
            late->pump(hostTick());
            return late->client.state == qor::client::ClientState::Failed;
        },
        20s));
    EXPECT_EQ(late->client.connection.failCode, 11);
    EXPECT_EQ(host->withGame([](qor::server::GameHost& g) { return g.clients.size(); }), 32u);
    EXPECT_FALSE(host->takeError());
}

} // namespace
} // namespace qorsdl::test
