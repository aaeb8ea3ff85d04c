// A protocol client plays on a local host over loopback UDP, also while
// other sockets flood the host's port with junk.

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include <random>

namespace qorsdl::test {
namespace {

using namespace std::chrono_literals;

std::uint32_t hostFrame(LocalHost& host) {
    return host.withGame([](qor::server::GameHost& g) { return g.world().frame; });
}

TEST_F(LocalHostTest, AClientJoinsOverLoopbackAndPlays) {
    auto host = make();
    auto p = player(*host);
    p->local = host.get();
    host->setLocalClient(0x7F000001, p->gameSocket.localPort(), true);
    ASSERT_TRUE(join(*host, *p));
    ASSERT_TRUE(playUntil(*host, {p.get()}, [&] { return p->client.localPositionKnown; }));
    const std::int32_t x0 = p->client.localX;
    p->client.goTo(x0 + 150, p->client.localY);
    EXPECT_TRUE(playUntil(
        *host, {p.get()}, [&] { return p->client.localX > x0 + 60; }, 8s))
        << "stayed at " << p->client.localX;
    EXPECT_EQ(host->withGame([](qor::server::GameHost& g) { return g.clients.size(); }), 1u);
    EXPECT_FALSE(host->takeError());
}

// Three sockets send junk, some of it longer than the host reads, about
// 15,000 datagrams a second while a client plays: the host keeps stepping
// and the client stays in. (Much more overflows the socket's buffer in the
// system, which drops the client's datagrams with the junk.)
TEST_F(LocalHostTest, AFloodOfJunkKeepsNeitherTheGameNorThePlayerOut) {
    auto host = make();
    auto p = player(*host);
    ASSERT_TRUE(join(*host, *p));
    ASSERT_TRUE(playUntil(*host, {p.get()}, [&] { return p->client.localPositionKnown; }));
    std::vector<qor::net::UdpSocket> flooders;
    for (int i = 0; i < 3; ++i)
        flooders.push_back(qor::net::UdpSocket::open(0, true));
    const qor::net::Endpoint target{0x7F000001, host->boundPort()};
    std::mt19937 random(5);
    std::vector<std::uint8_t> junk(5000);
    const std::uint32_t frameBefore = hostFrame(*host);
    const std::uint32_t updatesBefore = p->client.positionUpdates;
    std::size_t sent = 0;
    // At least 2 s of flood; a loaded machine gets through fewer rounds in
    // that time, so the flood goes on (within a limit) until the datagrams,
    // the updates and the host's frames have come.
    auto enough = [&] {
        return sent > 3000 && p->client.positionUpdates > updatesBefore + 20 && hostFrame(*host) > frameBefore + 40;
    };
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    while (elapsed() < 2s || (elapsed() < 60s && !enough())) {
        for (auto& s : flooders)
            for (int n = 0; n < 10; ++n) {
                const std::size_t size = n == 0 ? junk.size() : 1 + random() % 600;
                for (std::size_t i = 0; i < size; ++i)
                    junk[i] = static_cast<std::uint8_t>(random());
                s.sendTo(target, junk.data(), size);
                ++sent;
            }
        p->pump(hostTick());
        host->pump();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GT(sent, 3000u);
    EXPECT_TRUE(p->inGame());
    EXPECT_GT(p->client.positionUpdates, updatesBefore + 20);
    EXPECT_GT(hostFrame(*host), frameBefore + 40); // about 60 frames in 2 s
    EXPECT_FALSE(host->takeError());
    EXPECT_EQ(host->withGame([](qor::server::GameHost& g) { return g.clients.size(); }), 1u);
}

} // namespace
} // namespace qorsdl::test
