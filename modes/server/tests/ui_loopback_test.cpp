// The UI link between a real game host and a real protocol client over
// loopback UDP: the uisample mod's assets, header and script pieces arrive in
// order, then values and decals by the client's level. Bounded in time.
#include "modes/server/scripted_mode.h"

#include "modes/mods/manifest.h"
#include "modes/server/scripted_mode_impl.h"

#include "client/headless_client.h"
#include "qor/map/map_writer.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/udp_socket.h"
#include "server/host/tests/host_fixture.h"
#include "server/host/tests/udp_host_loop.h"
#include "testdata/mods/sample_mods.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using qor::server::test::Bytes;

class UiLoopback : public qor::server::test::HostTest {};

TEST_F(UiLoopback, TheUiSampleReachesARealClientInOrder) {
    qor::testdata::installTestKeyTable();
    const fs::path mods = folder / "mods";
    qor::testdata::writeSampleMods(mods);
    {
        std::ofstream server(mods / "uisample" / "server" / "main.luau", std::ios::binary);
        server << R"lua(
local mode = {}
function mode.console(line)
    local p = tonumber(string.match(line, "^send (%d+)$"))
    if p then return tostring(qor.send(p, string.rep("ab", 1000))) end
    p = tonumber(string.match(line, "^decal (%d+)$"))
    if p then return tostring(qor.decal("picture", 10, 20)) end
    return nil
end
return mode
)lua";
        std::ofstream ui(mods / "uisample" / "ui" / "main.luau", std::ios::binary);
        ui << "local ui = {}\n" << std::string(3000, '-') << "\nreturn ui\n";
    }
    std::ifstream in(mods / "uisample" / "mode.json");
    std::stringstream manifest;
    manifest << in.rdbuf();
    auto package = std::make_shared<qor::modes::script::ModPackage>();
    package->manifest = *qor::modes::script::readModeManifest(manifest.str()).manifest;
    package->folder = mods / "uisample";
    std::vector<std::string> log;
    qor::modes::ServerContext context;
    context.mapsFolder = folder / "maps";
    context.log = [&log](std::string_view line) { log.emplace_back(line); };
    auto limits = qor::modes::script::kModScriptLimits;
    limits.hardBudgetMs = 0;
    qor::modes::script::ScriptedMode mode(package, context, limits);

    const qor::map::MapImages images =
        qor::map::packMapImages(qor::map::encodeMap(qor::server::test::hostMap().build(), things),
                                qor::StockKeys(qor::testdata::testKeyTable()));
    const fs::path mapFile = qor::map::saveMapFiles(folder / "maps", "arena", images, "UI link test");
    qor::server::GameHost::Options o = baseOptions();
    mode.configure(o);
    host = std::make_unique<qor::server::GameHost>(things, mapFile, std::move(o));
    mode.start(*host);
    qor::server::test::UdpHostLoop loop(*host);

    qor::testdata::TempFolder cache("qor-ui-client");
    qor::client::PlayerProfile profile;
    profile.name = "Ann";
    profile.playerClass = 1;
    profile.serial = "1234";
    qor::client::HeadlessClient client(profile, &things, folder / "maps", cache.path());
    std::vector<Bytes> got;
    client.modeHandlers[0xF8] = [&](std::span<const std::uint8_t> bytes) {
        got.emplace_back(bytes.begin(), bytes.end());
    };
    qor::net::UdpSocket joinSocket = qor::net::UdpSocket::open(0, true);
    qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);

    const qor::server::test::LoopbackClock clock{1000};
    auto ms = [&] { return clock.ms(); };
    std::array<std::uint8_t, 4096> buffer{};
    qor::server::test::FrameCadence cadence;
    auto pumpOnce = [&] {
        for (auto& d : client.takeOutgoing())
            (d.socket == 1 ? joinSocket : gameSocket).sendTo(loop.endpoint(), d.bytes.data(), d.bytes.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint32_t t = ms();
        const bool frameDue = cadence.due(t);
        loop.pump(t, frameDue);
        if (frameDue)
            mode.tick(*host, t);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (auto d = joinSocket.receiveFrom(buffer.data(), buffer.size()))
            client.onLobbyDatagram(buffer.data(), d->second);
        while (auto d = gameSocket.receiveFrom(buffer.data(), buffer.size()))
            if (!qor::net::readServerExtension({buffer.data(), d->second}).valid)
                client.onDatagram(buffer.data(), d->second, ms());
        client.step(ms());
        client.takeEvents();
    };
    auto pumpFor = [&](std::uint32_t span, const std::function<bool()>& done) {
        const std::uint32_t deadline = ms() + span;
        while (ms() < deadline && !done())
            pumpOnce();
    };
    // A client of this system at level 7 with both capability bits.
    const Bytes hello = qor::net::writeClientExtension(ms(), 0x3, 0, 7, {});
    gameSocket.sendTo(loop.endpoint(), hello.data(), hello.size());
    client.sendJoin(ms());
    auto kinds = [&] {
        std::vector<int> out;
        for (const Bytes& m : got)
            out.push_back(m[1]);
        return out;
    };
    pumpFor(20000, [&] { return !mode.impl().uiPeers.empty() && mode.impl().uiPeers.begin()->second.decalsSent; });
    ASSERT_EQ(mode.impl().uiPeers.size(), 1u);
    const std::uint8_t peer = mode.impl().uiPeers.begin()->first;
    pumpFor(1000, [&] { return kinds().size() >= 9; });
    // The assets' header, two assets (a header each, then their pieces), the
    // UI's header and its four pieces, in that order.
    std::vector<int> seen = kinds();
    ASSERT_GE(seen.size(), 9u);
    EXPECT_EQ(seen.front(), 6);
    const auto header = std::find(seen.begin(), seen.end(), 1);
    ASSERT_NE(header, seen.end());
    EXPECT_EQ(std::count(seen.begin(), header, 7), 2);
    EXPECT_EQ(std::count(header, seen.end(), 2), 4);
    EXPECT_EQ(std::count(seen.begin(), header, 2), 0);

    // After its Ready, a 2 KB value arrives as a header and chunks.
    client.sendReliable({0xF8, 16, 1, 0, 1});
    pumpFor(3000, [&] { return mode.impl().uiPeers[peer].ready; });
    ASSERT_TRUE(mode.impl().uiPeers[peer].ready);
    std::size_t mark = got.size();
    auto reply = mode.console(*host, "send " + std::to_string(peer));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->front(), "true");
    pumpFor(3000, [&] { return got.size() >= mark + 2; });
    seen = kinds();
    ASSERT_GE(seen.size(), mark + 2);
    EXPECT_EQ(seen[mark], 12);
    EXPECT_EQ(seen[mark + 1], 13);

    // A decal reaches the level-7 client.
    mark = got.size();
    reply = mode.console(*host, "decal " + std::to_string(peer));
    EXPECT_EQ(reply->front(), "1");
    pumpFor(3000, [&] { return got.size() > mark; });
    ASSERT_GT(got.size(), mark);
    EXPECT_EQ(got[mark][1], 14);
    mode.stop(*host);
}

} // namespace
