// The live session against the real game host behind a UDP socket on the
// loopback address, and against hosts that never answer. Bounded in time.

#include "qorsdl/src/session/live_session.h"

#include "server/host/tests/host_fixture.h"

#include "qor/net/udp_socket.h"
#include "testdata/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace qorsdl {
namespace {

using qor::server::GameHost;
using Bytes = std::vector<std::uint8_t>;

// The host's socket read into the host, what the host sends sent; every
// datagram the host receives is kept in order.
class UdpHostLoop {
public:
    explicit UdpHostLoop(GameHost& host) : host_(host), socket_(qor::net::UdpSocket::openFrom(0, true)) {}
    std::string address() const { return "127.0.0.1:" + std::to_string(socket_.localPort()); }
    void pump(std::uint32_t ms, bool runFrame) {
        while (auto got = socket_.receiveFrom(buffer_.data(), buffer_.size())) {
            received.emplace_back(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(got->second));
            host_.receiveDatagram(got->first, buffer_.data(), got->second, ms);
        }
        if (runFrame)
            host_.frame(ms);
        for (auto& o : host_.takeOutgoing())
            socket_.sendTo(o.endpoint, o.bytes.data(), o.bytes.size());
    }
    std::vector<Bytes> received;

private:
    GameHost& host_;
    qor::net::UdpSocket socket_;
    std::array<std::uint8_t, 4096> buffer_{};
};

bool isClientBlock(const Bytes& d) {
    return d.size() >= 13 && d[0] == 0 && d[1] == 0 && d[2] == 0xF0 && d[3] == 'Q' && d[6] == 'D';
}
std::uint16_t blockVersion(const Bytes& d) {
    return static_cast<std::uint16_t>(d[7] | d[8] << 8);
}
bool isStockJoin(const Bytes& d) {
    return d.size() >= 3 && d[2] == 0x0E;
}

class LiveSessionTest : public qor::server::test::HostTest {
protected:
    void TearDown() override { ::unsetenv("QOR_STOCK_STREAM"); }

    // The host on a map that the client finds in the game folder's maps.
    void startHost(GameHost::Options o) {
        qor::testdata::installTestKeyTable();
        const std::filesystem::path path = folder.path() / "maps" / "arena" / "arena.map";
        std::filesystem::create_directories(path.parent_path());
        qor::map::writeMapFile(path, qor::server::test::hostMap().build(), things, qor::testdata::testKeyTable());
        host = std::make_unique<GameHost>(things, path, std::move(o));
    }

    std::unique_ptr<LiveSession> session(const std::string& address, bool expectExtension, std::uint8_t stockHost = 0,
                                         std::uint64_t hostKey = 0) {
        qor::client::PlayerProfile profile;
        profile.name = "Visitor";
        profile.serial = "1234";
        return std::make_unique<LiveSession>(
            address, profile, things, folder.path(), folder.path() / "downloads", expectExtension, stockHost, hostKey,
            [this] { return clock; }, [this](const std::string& line) { log.push_back(line); });
    }
    // Pumps the session and the host on the real clock until `done` or a few seconds pass.
    template <class Done>
    bool run(LiveSession& s, UdpHostLoop& loop, Done&& done, int seconds = 10) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::uint32_t lastFrame = 0;
        while (std::chrono::steady_clock::now() < until) {
            clock = realMs();
            s.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const bool frameDue = clock - lastFrame >= 33;
            if (frameDue)
                lastFrame = clock;
            loop.pump(clock, frameDue);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (done())
                return true;
        }
        return false;
    }
    static std::uint32_t realMs() {
        static const auto start = std::chrono::steady_clock::now();
        return 1000 + static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now() - start)
                                                     .count());
    }
    bool logged(std::string_view line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    std::string keyFile() const {
        std::ifstream in(folder.path() / "qorcore_keys.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::uint32_t clock = realMs();
    std::vector<std::string> log;
};

TEST_F(LiveSessionTest, JoinsAfterItsBlockAndPlays) {
    startHost(baseOptions());
    UdpHostLoop loop(*host);
    auto s = session(loop.address(), false);
    EXPECT_TRUE(s->joinSent()); // nothing to wait for: the block twice, then the join at once
    EXPECT_TRUE(logged("joining " + loop.address()));
    std::vector<qor::client::ClientEvent> events;
    s->onEvent = [&](const qor::client::ClientEvent& e) { events.push_back(e); };
    ASSERT_TRUE(run(*s, loop, [&] { return s->client.state == qor::client::ClientState::InGame; }));
    ASSERT_GE(loop.received.size(), 3u);
    EXPECT_TRUE(isClientBlock(loop.received[0]));
    EXPECT_TRUE(isClientBlock(loop.received[1]));
    EXPECT_EQ(blockVersion(loop.received[0]), 4); // features, no packs, level 7, no identity
    EXPECT_TRUE(isStockJoin(loop.received[2]));
    ASSERT_TRUE(s->server);
    EXPECT_TRUE(s->client.extendedHost);
    EXPECT_TRUE(logged("zirivo server: up to 30 updates a second"));
    EXPECT_FALSE(s->finished());
    EXPECT_TRUE(s->mapPath());
    // Every event reaches the log and the owner.
    EXPECT_FALSE(events.empty());
    s->client.note(qor::client::ClientEvent::Chat, "hello", 0, "Ann");
    s->client.note(qor::client::ClientEvent::Chat, "plain");
    s->client.note(qor::client::ClientEvent::Motd, "Welcome");
    s->pump();
    EXPECT_TRUE(logged("[chat] Ann: hello"));
    EXPECT_TRUE(logged("[chat] plain"));
    EXPECT_TRUE(s->motdNew);
    EXPECT_EQ(s->motd, "Welcome");
    EXPECT_STREQ(clientEventKindName(8), "kill");
    EXPECT_STREQ(clientEventKindName(9), "?");

    // The host stops answering: the leave ends after more than 25 s.
    clock = 5000;
    s->beginLeave();
    EXPECT_EQ(s->client.state, qor::client::ClientState::Leaving);
    clock = 5000 + 25000;
    EXPECT_FALSE(s->finished());
    clock = 5000 + 25001;
    EXPECT_TRUE(s->finished());
}

TEST_F(LiveSessionTest, AHostWithAnIdBringsOneIdentityKeptForItsNextVisit) {
    GameHost::Options o = baseOptions();
    o.requiredContentKey = 0xABCDEF0012345678ull;
    startHost(o);
    UdpHostLoop loop(*host);
    auto s = session(loop.address(), true);
    EXPECT_FALSE(s->joinSent()); // waits for the host's block
    ASSERT_TRUE(run(*s, loop, [&] { return s->client.state == qor::client::ClientState::InGame; }));
    EXPECT_EQ(s->identityHost(), 0xABCDEF0012345678ull);
    const std::string file = keyFile();
    ASSERT_EQ(file.size(), qor::lobby::kIdentityLineSize + 1);
    EXPECT_EQ(file.substr(0, 17), "abcdef0012345678 ");
    // The host saw version 4 twice, then (after its own block) version 5 twice, and the join.
    std::vector<std::uint16_t> versions;
    std::size_t joinAt = 0;
    for (std::size_t i = 0; i < loop.received.size(); ++i) {
        if (isClientBlock(loop.received[i]) && !joinAt)
            versions.push_back(blockVersion(loop.received[i]));
        if (isStockJoin(loop.received[i]) && !joinAt)
            joinAt = i;
    }
    ASSERT_GE(versions.size(), 4u);
    EXPECT_EQ(versions[0], 4);
    EXPECT_EQ(versions[1], 4);
    EXPECT_EQ(std::count(versions.begin(), versions.end(), 5), 2);
    EXPECT_GT(joinAt, 0u);
    s->beginLeave();
    ASSERT_TRUE(run(*s, loop, [&] { return s->finished(); }));

    // The next visit names the host at once and writes nothing.
    loop.received.clear();
    auto again = session(loop.address(), true, 0, 0xABCDEF0012345678ull);
    ASSERT_TRUE(run(*again, loop, [&] { return again->joinSent(); }));
    ASSERT_FALSE(loop.received.empty());
    EXPECT_EQ(blockVersion(loop.received[0]), 5);
    EXPECT_EQ(keyFile(), file);
}

TEST_F(LiveSessionTest, AHostAskingAHigherLevelIsNotJoined) {
    GameHost::Options o = baseOptions();
    o.minClientLevel = 8;
    startHost(o);
    UdpHostLoop loop(*host);
    auto s = session(loop.address(), true);
    ASSERT_TRUE(run(*s, loop, [&] { return s->finished(); }));
    EXPECT_TRUE(s->levelRefused());
    EXPECT_FALSE(s->joinSent());
    EXPECT_TRUE(logged("zirivo server: lets in client level 8 and above; ours is 7"));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.starts_with("zirivo server: lets"); }),
              1);
    for (const Bytes& d : loop.received)
        EXPECT_FALSE(isStockJoin(d));
}

TEST_F(LiveSessionTest, TheStockStreamSwitchSendsTheStockJoinFirstAndNoBlock) {
    GameHost::Options o = baseOptions();
    o.requiredContentKey = 77;
    startHost(o);
    UdpHostLoop loop(*host);
    ::setenv("QOR_STOCK_STREAM", "1", 1);
    auto s = session(loop.address(), true, 0, 77);
    ASSERT_TRUE(run(*s, loop, [&] { return s->client.state == qor::client::ClientState::InGame; }));
    ASSERT_FALSE(loop.received.empty());
    EXPECT_TRUE(isStockJoin(loop.received[0]));
    for (const Bytes& d : loop.received)
        EXPECT_FALSE(isClientBlock(d));
    EXPECT_EQ(s->identityHost(), 0u);
    EXPECT_TRUE(keyFile().empty());
}

// A host that takes datagrams and never answers.
struct SilentHost {
    qor::net::UdpSocket socket = qor::net::UdpSocket::open(0, true);
    std::string address() const { return "127.0.0.1:" + std::to_string(socket.localPort()); }
    // What came since the last take. A loaded machine can hold loopback
    // datagrams back: it waits until `blocks` client blocks are in, then a
    // moment more for any that should not be.
    std::vector<Bytes> take(std::size_t blocks = 0) {
        std::vector<Bytes> out;
        std::array<std::uint8_t, 4096> buffer{};
        auto drain = [&] {
            while (auto got = socket.receiveFrom(buffer.data(), buffer.size()))
                out.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got->second));
        };
        qor::testdata::waitFor([&] {
            drain();
            return static_cast<std::size_t>(std::count_if(out.begin(), out.end(), isClientBlock)) >= blocks;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        drain();
        return out;
    }
};

TEST_F(LiveSessionTest, AHostThatNeverAnswersIsAskedAgainAndJoinedAsAStockHost) {
    SilentHost silent;
    clock = 0xFFFFF000u; // the tick wraps while the session waits
    const std::uint32_t t0 = clock;
    auto s = session(silent.address(), true);
    EXPECT_EQ(silent.take(2).size(), 2u);
    struct Step {
        std::uint32_t at;
        std::size_t blocks;
        bool joined;
    };
    const Step steps[] = {{249, 0, false}, {250, 1, false},  {499, 0, false},
                          {500, 1, false}, {2999, 1, false}, {3000, 0, true}};
    for (const Step& step : steps) {
        clock = t0 + step.at;
        s->pump();
        const auto got = silent.take(step.blocks);
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(got.begin(), got.end(), isClientBlock)), step.blocks)
            << step.at;
        EXPECT_EQ(s->joinSent(), step.joined) << step.at;
    }
}

TEST_F(LiveSessionTest, LeavingBeforeTheJoinEndsAtOnceAndOthersAreNotHeard) {
    SilentHost silent;
    auto s = session(silent.address(), true);
    silent.take(2);
    // A block from another endpoint than the host's changes nothing.
    qor::net::UdpSocket stranger = qor::net::UdpSocket::open(0, true);
    qor::net::ServerExtension ext;
    ext.minLevel = 9;
    ext.ownLevel = 7;
    const Bytes block = qor::net::writeServerExtension(1, ext);
    stranger.sendTo({0x7F000001, s->gamePort()}, block.data(), block.size());
    stranger.sendTo({0x7F000001, s->lobbyPort()}, block.data(), block.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    s->pump();
    EXPECT_FALSE(s->server);
    EXPECT_FALSE(s->levelRefused());
    s->beginLeave();
    EXPECT_TRUE(s->finished());
    clock += 4000;
    s->pump();
    EXPECT_TRUE(silent.take().empty()); // nothing sent, not even the join
}

TEST_F(LiveSessionTest, ReadsTheAddress) {
    SilentHost silent;
    auto plain = session("127.0.0.1", false);
    EXPECT_EQ(plain->host.port, 18590);
    auto ported = session("127.0.0.1:20000", false);
    EXPECT_EQ(ported->host.port, 20000);
    EXPECT_EQ(ported->host.address, 0x7F000001u);
    for (const char* bad : {"127.0.0.1:abc", "127.0.0.1:", "127.0.0.1:70000", "127.0.0.1:-1", "127.0.0.1:0"}) {
        try {
            session(bad, false);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), std::string("bad port in ") + bad);
        }
    }
    // A label longer than the 63 octets a host name may hold: the look-up
    // fails on this machine, without asking a name server.
    const std::string unknown = std::string(64, 'x') + ".invalid:5";
    try {
        session(unknown, false);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "can't resolve " + unknown);
    }
}

} // namespace
} // namespace qorsdl
