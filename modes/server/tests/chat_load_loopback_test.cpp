// Many players chatting at the relay's pace to a mode whose chat hook is
// slow, on a real game host over loopback UDP with real protocol clients,
// the host getting a quarter of a core (the test sleeps three times what each
// host step took, as a core shared with three busy processes would): every
// player gets in, a late player too, quickly, and the mode keeps running.
#include "modes/server/scripted_mode.h"

#include "client/headless_client.h"
#include "qor/map/map_writer.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/message_codec.h"
#include "qor/net/text_messages.h"
#include "qor/net/udp_socket.h"
#include "server/host/chat_hook_share.h"
#include "server/host/tests/host_fixture.h"
#include "server/host/tests/udp_host_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Chatter {
    qor::client::HeadlessClient client;
    qor::net::UdpSocket joinSocket = qor::net::UdpSocket::open(0, true);
    qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);
    std::uint32_t nextLine = 0;
    std::uint32_t joinedAt = 0;
    std::uint32_t inAt = 0;

    Chatter(const qor::client::PlayerProfile& profile, const qor::things::ThingDb* things, const fs::path& maps,
            const fs::path& cache)
        : client(profile, things, maps, cache) {}
    bool in() const { return client.state == qor::client::ClientState::InGame; }
};

class ChatLoadLoopback : public qor::server::test::HostTest {};

// The mode counts every line it is handed; its hook burns 3 ms of CPU. The
// players' sockets are pumped on the host's own thread here, which makes
// the crowd's lines come in slower than separate processes send them: a
// 3 ms hook loads this host as a 1 ms hook loads one on a shared core.
constexpr const char* kSlowChat = R"lua(
local mode = {}
local heard = 0
function mode.onChat(player, text)
    heard += 1
    local t = os.clock()
    while os.clock() - t < 0.003 do end
    return false
end
function mode.console(line)
    if line == "heard" then return tostring(heard) end
    return nil
end
return mode
)lua";

TEST_F(ChatLoadLoopback, EveryPlayerAndALateOneGetInWhileTheCrowdChatsToASlowHook) {
    qor::testdata::installTestKeyTable();
    auto package = std::make_shared<qor::modes::script::ModPackage>();
    package->manifest.id = "slowchat";
    package->manifest.name = "Slow chat";
    package->readOverride = [](std::string_view path) -> std::optional<std::string> {
        if (path != "server/main.luau")
            return std::nullopt;
        return std::string(kSlowChat);
    };
    std::vector<std::string> log;
    qor::modes::ServerContext context;
    context.mapsFolder = folder / "maps";
    context.log = [&](std::string_view line) { log.emplace_back(line); };
    qor::modes::script::ScriptedMode mode(package, context);

    const qor::map::MapImages images =
        qor::map::packMapImages(qor::map::encodeMap(qor::server::test::hostMap().build(), things),
                                qor::StockKeys(qor::testdata::testKeyTable()));
    const fs::path mapFile = qor::map::saveMapFiles(folder / "maps", "arena", images, "chat load test");
    qor::server::GameHost::Options o = baseOptions();
    o.maxPlayers = 32;
    mode.configure(o);
    host = std::make_unique<qor::server::GameHost>(things, mapFile, std::move(o));
    mode.start(*host);
    qor::server::test::UdpHostLoop loop(*host);

    constexpr int kCrowd = 24;
    qor::testdata::TempFolder cache("qor-chat-load-client");
    std::vector<std::unique_ptr<Chatter>> players;
    for (int i = 0; i <= kCrowd; ++i) {
        qor::client::PlayerProfile profile;
        profile.name = "Chatter" + std::to_string(i);
        profile.playerClass = 1;
        profile.serial = "1234";
        players.push_back(std::make_unique<Chatter>(profile, &things, folder / "maps", cache.path() / profile.name));
    }
    Chatter& late = *players.back();

    const qor::server::test::LoopbackClock clock{1000};
    auto ms = [&] { return clock.ms(); };
    std::array<std::uint8_t, 4096> buffer{};
    qor::server::test::FrameCadence cadence;
    std::size_t joining = 0; // players[0, joining) have sent their join
    std::uint64_t linesSent = 0;
    auto pumpOnce = [&] {
        const std::uint32_t now = ms();
        for (std::size_t i = 0; i < joining; ++i) {
            Chatter& p = *players[i];
            // Each player in the game says a line every 125 ms, the relay's
            // eight a second.
            // eight a second, whatever the pace of this loop.
            if (p.in() && &p != &late && p.nextLine == 0)
                p.nextLine = now;
            while (p.in() && &p != &late && now >= p.nextLine) {
                p.nextLine += 125;
                p.client.send(qor::net::encodeToBytes(qor::net::makeTextMessage(
                    p.client.localPlayerId, u"a line of honest chat " + std::u16string(1, u'a' + i % 26))));
                ++linesSent;
            }
            for (auto& d : p.client.takeOutgoing())
                (d.socket == 1 ? p.joinSocket : p.gameSocket).sendTo(loop.endpoint(), d.bytes.data(), d.bytes.size());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The host's step, then the time three busy processes on its core
        // take before it runs again.
        const std::int64_t cpuBefore = qor::server::ChatHookShare::threadCpuNs();
        const std::uint32_t t = ms();
        const bool frameDue = cadence.due(t);
        loop.pump(t, frameDue);
        if (frameDue)
            mode.tick(*host, t);
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(3 * (qor::server::ChatHookShare::threadCpuNs() - cpuBefore)));
        for (std::size_t i = 0; i < joining; ++i) {
            Chatter& p = *players[i];
            while (auto d = p.joinSocket.receiveFrom(buffer.data(), buffer.size()))
                p.client.onLobbyDatagram(buffer.data(), d->second);
            while (auto d = p.gameSocket.receiveFrom(buffer.data(), buffer.size()))
                if (!qor::net::readServerExtension({buffer.data(), d->second}).valid)
                    p.client.onDatagram(buffer.data(), d->second, ms());
            p.client.step(ms());
            p.client.takeEvents();
            if (!p.inAt && p.in())
                p.inAt = ms();
        }
    };
    auto join = [&](Chatter& p) {
        p.joinedAt = ms();
        p.client.sendJoin(p.joinedAt);
        ++joining;
    };

    // The crowd comes in one player every 100 ms, those in chatting meanwhile.
    const std::uint32_t crowdStart = ms();
    while (ms() - crowdStart < 30000) {
        if (joining < static_cast<std::size_t>(kCrowd) && ms() - crowdStart >= 100 * joining)
            join(*players[joining]);
        pumpOnce();
        if (joining == static_cast<std::size_t>(kCrowd) &&
            std::all_of(players.begin(), players.begin() + kCrowd, [](const auto& p) { return p->in(); }))
            break;
    }
    int in = 0;
    std::uint32_t slowest = 0;
    for (int i = 0; i < kCrowd; ++i)
        if (players[i]->in()) {
            ++in;
            slowest = std::max(slowest, players[i]->inAt - players[i]->joinedAt);
        }
    EXPECT_EQ(in, kCrowd);
    EXPECT_LE(slowest, 3000u);

    // The whole crowd chats for two seconds, then a late player comes.
    const std::uint32_t chatStart = ms();
    while (ms() - chatStart < 2000)
        pumpOnce();
    join(late);
    while (!late.in() && ms() - late.joinedAt < 15000)
        pumpOnce();
    EXPECT_TRUE(late.in());
    const std::uint32_t lateMs = late.inAt ? late.inAt - late.joinedAt : ms() - late.joinedAt;
    EXPECT_LE(lateMs, 1000u);
    RecordProperty("slowestJoinMs", static_cast<int>(slowest));
    RecordProperty("lateJoinMs", static_cast<int>(lateMs));

    // The mode heard chat and runs on: an honest mode is not stopped.
    for (const std::string& line : log)
        EXPECT_EQ(line.find("stopped"), std::string::npos) << line;
    auto heard = mode.console(*host, "heard");
    ASSERT_TRUE(heard && !heard->empty());
    RecordProperty("linesHeard", heard->front());
    EXPECT_GT(std::stoi(heard->front()), 0);
    mode.stop(*host);
}

} // namespace
