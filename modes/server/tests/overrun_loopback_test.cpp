// Mods whose tick holds the host's thread, on a real game host over loopback
// UDP with a real protocol client joining: one whose tick runs to the end of
// its budget every time, one that does so two calls of three, and one looping
// on a library function that does much in one call and passes few
// safepoints. Each is stopped with a line that names it, and the client gets
// into the game.
#include "modes/server/scripted_mode.h"

#include "client/headless_client.h"
#include "qor/map/map_writer.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/udp_socket.h"
#include "server/host/tests/host_fixture.h"
#include "server/host/tests/udp_host_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Hog {
    const char* id;
    const char* script;
    const char* reason; // in the stop's line
    std::uint32_t inGameWithinMs = 10000;
    bool budgetErrors = false; // every script error is the budget's own
};

const Hog kHogs[] = {
    {"reverser", R"lua(
local mode = {}
local s = string.rep("abc", 2_000_000)
function mode.tick(frame)
    while true do local _ = s:reverse() end
end
return mode
)lua",
     "ran past its budget"},
    {"twothirds", R"lua(
local mode = {}
function mode.tick(frame)
    if frame % 3 ~= 0 then while true do end end
end
return mode
)lua",
     "ran past its budget"},
    {"packloop", R"lua(
local mode = {}
local format = string.rep("i", 10_000_000)
function mode.tick()
    while true do local _ = string.packsize(format) end
end
return mode
)lua",
     "ran past its budget", 3000, true},
};

class OverrunLoopback : public qor::server::test::HostTest, public ::testing::WithParamInterface<Hog> {};

TEST_P(OverrunLoopback, AModeThatHoldsTheHostIsStoppedAndAClientGetsIn) {
    const Hog& hog = GetParam();
    qor::testdata::installTestKeyTable();
    auto package = std::make_shared<qor::modes::script::ModPackage>();
    package->manifest.id = hog.id;
    package->manifest.name = hog.id;
    package->readOverride = [script = std::string(hog.script)](std::string_view path) -> std::optional<std::string> {
        if (path != "server/main.luau")
            return std::nullopt;
        return script;
    };
    std::vector<std::string> log;
    qor::modes::ServerContext context;
    context.mapsFolder = folder / "maps";
    context.log = [&](std::string_view line) { log.emplace_back(line); };
    // A mod's own limits, its hard budget too.
    qor::modes::script::ScriptedMode mode(package, context);

    const qor::map::MapImages images =
        qor::map::packMapImages(qor::map::encodeMap(qor::server::test::hostMap().build(), things),
                                qor::StockKeys(qor::testdata::testKeyTable()));
    const fs::path mapFile = qor::map::saveMapFiles(folder / "maps", "arena", images, "overrun test");
    qor::server::GameHost::Options o = baseOptions();
    mode.configure(o);
    host = std::make_unique<qor::server::GameHost>(things, mapFile, std::move(o));
    mode.start(*host);
    qor::server::test::UdpHostLoop loop(*host);

    qor::testdata::TempFolder cache("qor-overrun-client");
    qor::client::PlayerProfile profile;
    profile.name = "Joiner";
    profile.playerClass = 1;
    profile.serial = "1234";
    qor::client::HeadlessClient client(profile, &things, folder / "maps", cache.path());
    qor::net::UdpSocket joinSocket = qor::net::UdpSocket::open(0, true);
    qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);

    const qor::server::test::LoopbackClock clock{1000};
    auto ms = [&] { return clock.ms(); };
    std::array<std::uint8_t, 4096> buffer{};
    qor::server::test::FrameCadence cadence;
    int ticks = 0;
    auto pumpOnce = [&] {
        for (auto& d : client.takeOutgoing())
            (d.socket == 1 ? joinSocket : gameSocket).sendTo(loop.endpoint(), d.bytes.data(), d.bytes.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint32_t t = ms();
        const bool frameDue = cadence.due(t);
        loop.pump(t, frameDue);
        if (frameDue) {
            mode.tick(*host, t);
            ++ticks;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (auto d = joinSocket.receiveFrom(buffer.data(), buffer.size()))
            client.onLobbyDatagram(buffer.data(), d->second);
        while (auto d = gameSocket.receiveFrom(buffer.data(), buffer.size()))
            if (!qor::net::readServerExtension({buffer.data(), d->second}).valid)
                client.onDatagram(buffer.data(), d->second, ms());
        client.step(ms());
        client.takeEvents();
    };

    const auto stopped = [&] {
        for (const std::string& line : log)
            if (line.starts_with("mode " + std::string(hog.id) + " stopped: "))
                return true;
        return false;
    };
    const std::uint32_t joinStart = ms();
    std::uint32_t inGameMs = 0;
    client.sendJoin(ms());
    // Each overrun holds the host for the budget (250 ms of CPU): the client
    // is in the game a few of them later, on a loaded machine too, and the
    // mode is stopped.
    while (ms() - joinStart < 15000 && (client.state != qor::client::ClientState::InGame || !stopped())) {
        pumpOnce();
        if (!inGameMs && client.state == qor::client::ClientState::InGame)
            inGameMs = ms() - joinStart;
    }
    const std::uint32_t joinMs = ms() - joinStart;
    EXPECT_EQ(client.state, qor::client::ClientState::InGame);
    EXPECT_LE(joinMs, 10000u);
    EXPECT_LE(inGameMs, hog.inGameWithinMs);
    EXPECT_EQ(host->clients.size(), 1u);

    // Ticks after the stop run no script: many of them pass in a moment.
    const int ticksBefore = ticks;
    const std::uint32_t calmStart = ms();
    while (ms() - calmStart < 500)
        pumpOnce();
    EXPECT_GE(ticks - ticksBefore, 5);

    std::size_t stops = 0;
    for (const std::string& line : log)
        if (line.starts_with("mode " + std::string(hog.id) + " stopped: ")) {
            ++stops;
            EXPECT_NE(line.find("tick"), std::string::npos) << line;
            EXPECT_NE(line.find(hog.reason), std::string::npos) << line;
        }
    EXPECT_EQ(stops, 1u);
    if (hog.budgetErrors) {
        EXPECT_FALSE(mode.errors().empty());
        for (const std::string& error : mode.errors())
            EXPECT_NE(error.find(qor::modes::script::LuauVm::kBudgetSpentMessage), std::string::npos) << error;
    }
    mode.stop(*host);
}

INSTANTIATE_TEST_SUITE_P(Hogs, OverrunLoopback, ::testing::ValuesIn(kHogs),
                         [](const ::testing::TestParamInfo<Hog>& info) { return std::string(info.param.id); });

} // namespace
