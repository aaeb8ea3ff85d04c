// A mod whose tick loops on a library function that does much in one call
// and passes few safepoints, on a real game host under a mod's limits, with
// a real protocol client joining over loopback UDP: each tick ends near its
// budget, the mode is stopped with a line that names it, and the client is
// in game within 3 s. Bounded in time.
#include "modes/server/scripted_mode.h"

#include "client/headless_client.h"
#include "qor/map/map_writer.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/udp_socket.h"
#include "server/host/tests/host_fixture.h"
#include "server/host/tests/udp_host_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;

class RunawayTickLoopback : public qor::server::test::HostTest {};

TEST_F(RunawayTickLoopback, ATickLoopingOnALongNativeIsStoppedAndAClientGetsIn) {
    qor::testdata::installTestKeyTable();
    auto package = std::make_shared<qor::modes::script::ModPackage>();
    package->manifest.id = "packloop";
    package->manifest.name = "Pack Loop";
    package->readOverride = [](std::string_view path) -> std::optional<std::string> {
        if (path != "server/main.luau")
            return std::nullopt;
        return R"lua(
local mode = {}
local format = string.rep("i", 10_000_000)
function mode.tick()
    while true do local _ = string.packsize(format) end
end
return mode
)lua";
    };
    std::vector<std::string> log;
    qor::modes::ServerContext context;
    context.mapsFolder = folder / "maps";
    context.log = [&log](std::string_view line) { log.emplace_back(line); };
    qor::modes::script::ScriptedMode mode(package, context);

    const qor::map::MapImages images =
        qor::map::packMapImages(qor::map::encodeMap(qor::server::test::hostMap().build(), things),
                                qor::StockKeys(qor::testdata::testKeyTable()));
    const fs::path mapFile = qor::map::saveMapFiles(folder / "maps", "arena", images, "packloop test");
    qor::server::GameHost::Options o = baseOptions();
    mode.configure(o);
    host = std::make_unique<qor::server::GameHost>(things, mapFile, std::move(o));
    mode.start(*host);
    qor::server::test::UdpHostLoop loop(*host);

    qor::testdata::TempFolder cache("qor-packloop-client");
    qor::client::PlayerProfile profile;
    profile.name = "Joiner";
    profile.playerClass = 1;
    profile.serial = "1234";
    qor::client::HeadlessClient client(profile, &things, folder / "maps", cache.path());
    qor::net::UdpSocket joinSocket = qor::net::UdpSocket::open(0, true);
    qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);

    const qor::server::test::LoopbackClock clock{1000};
    qor::server::test::FrameCadence cadence;
    std::array<std::uint8_t, 4096> buffer{};
    const auto started = std::chrono::steady_clock::now();
    client.sendJoin(clock.ms());
    while (client.state != qor::client::ClientState::InGame &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
        for (auto& d : client.takeOutgoing())
            (d.socket == 1 ? joinSocket : gameSocket).sendTo(loop.endpoint(), d.bytes.data(), d.bytes.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint32_t t = clock.ms();
        const bool frameDue = cadence.due(t);
        loop.pump(t, frameDue);
        if (frameDue)
            mode.tick(*host, t);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (auto d = joinSocket.receiveFrom(buffer.data(), buffer.size()))
            client.onLobbyDatagram(buffer.data(), d->second);
        while (auto d = gameSocket.receiveFrom(buffer.data(), buffer.size()))
            if (!qor::net::readServerExtension({buffer.data(), d->second}).valid)
                client.onDatagram(buffer.data(), d->second, clock.ms());
        client.step(clock.ms());
        client.takeEvents();
    }
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(client.state, qor::client::ClientState::InGame);
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("mode packloop stopped", 0) == 0;
    })) << (log.empty() ? "nothing logged" : log.back());
    EXPECT_FALSE(mode.errors().empty());
    for (const std::string& error : mode.errors())
        EXPECT_NE(error.find(qor::modes::script::LuauVm::kBudgetSpentMessage), std::string::npos) << error;
}

} // namespace
