// A real game host running the uisample mod and a real protocol client with
// its UI script client, over loopback UDP in one process: the UI arrives in
// pieces, loads and says it is ready; its window is drawn; values go both
// ways between the UI and the server script. Bounded in time.
#include "modes/client/script_ui_client.h"
#include "modes/mods/assets.h"

#include "modes/mods/manifest.h"
#include "modes/server/scripted_mode.h"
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

class UiClientLoopback : public qor::server::test::HostTest {};

TEST_F(UiClientLoopback, TheUiSampleRunsOnARealClient) {
    qor::testdata::installTestKeyTable();
    const fs::path mods = folder / "mods";
    qor::testdata::writeSampleMods(mods);
    // A long comment makes the UI come in several pieces of at most 900 bytes.
    std::ofstream(mods / "uisample" / "ui" / "main.luau", std::ios::binary | std::ios::app)
        << "\n--" << std::string(2000, '-') << "\n";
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
    const fs::path mapFile = qor::map::saveMapFiles(folder / "maps", "arena", images, "UI client test");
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
    // The kinds of the host's mode UI messages, seen through a tap that
    // hands them on to the UI client's own handler.
    qor::modes::script::ScriptUiClient ui(client, qor::modes::script::LuauVm::Limits{});
    std::vector<int> kinds;
    auto handler = client.modeHandlers.at(0xF8);
    client.modeHandlers[0xF8] = [&](std::span<const std::uint8_t> bytes) {
        kinds.push_back(bytes.size() > 1 ? bytes[1] : -1);
        handler(bytes);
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
        ui.frame(t);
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

    pumpFor(20000, [&] { return ui.running(); });
    ASSERT_TRUE(ui.running()) << ui.errorText();
    EXPECT_EQ(ui.uiApi(), 3);
    // The mod's picture and sound came before the UI, checked and rebuilt
    // into the very set the host loaded.
    ASSERT_TRUE(ui.assets());
    EXPECT_EQ(ui.assets()->contentHash, mode.impl().bundle.contentId);
    EXPECT_EQ(ui.assets()->assets.size(), 2u);
    EXPECT_EQ(ui.modeName(), "UI sample");
    // The header, then the script in more than one piece.
    const auto header = std::find(kinds.begin(), kinds.end(), 1);
    ASSERT_NE(header, kinds.end());
    EXPECT_GE(std::count(header, kinds.end(), 2), 3);
    EXPECT_EQ(ui.loadCount(), 1);

    // Ready reaches the host; the UI's send({ a = 1 }) reaches onUiMessage,
    // whose answer reaches the UI's onMessage and shows in its window.
    const auto shown = [&] {
        if (ui.windows().empty())
            return false;
        for (const auto& draw : ui.windows()[0].draws)
            if (draw.text == "hello from the server")
                return true;
        return false;
    };
    pumpFor(5000, shown);
    ASSERT_FALSE(mode.impl().uiPeers.empty());
    EXPECT_TRUE(mode.impl().uiPeers.begin()->second.ready);
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& line) { return line.rfind("a = 1 from peer", 0) == 0; }),
              log.end());
    ASSERT_TRUE(shown()) << ui.errorText();
    ASSERT_EQ(ui.windows().size(), 1u);
    const qor::modes::script::UiWindow& window = ui.windows()[0];
    EXPECT_EQ(window.id, "main");
    EXPECT_EQ(window.title, "UI sample");
    EXPECT_TRUE(window.frame);
    EXPECT_EQ(window.w, 200);
    ASSERT_EQ(window.draws.size(), 5u);
    EXPECT_EQ(window.draws[0].kind, qor::modes::script::UiDraw::Box);
    EXPECT_EQ(window.draws[2].text, "UI sample");
    EXPECT_EQ(window.draws[4].kind, qor::modes::script::UiDraw::Image);
    EXPECT_EQ(window.draws[4].index, ui.assets()->find("picture", qor::modes::script::ModAsset::Image));
    EXPECT_TRUE(ui.errorText().empty());

    // The answer asked for the chime and labelled our unit, whose label
    // stays while the client sees it.
    const std::vector<qor::modes::script::UiSoundRequest> sounds = ui.takeSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_FALSE(sounds[0].game);
    EXPECT_EQ(sounds[0].index, ui.assets()->find("sounds/chime", qor::modes::script::ModAsset::Sound));
    ASSERT_EQ(ui.labels().size(), 1u);
    EXPECT_EQ(ui.labels()[0].netCode, client.localPlayerId);
    EXPECT_EQ(ui.labels()[0].text, "you");
    pumpFor(4000, [] { return false; });
    ASSERT_EQ(ui.labels().size(), 1u);
    EXPECT_EQ(ui.labels()[0].seen, 1);

    // A decal on the host reaches this level-7 client.
    auto reply = mode.console(*host, "decal");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->front(), "1");
    pumpFor(3000, [&] { return !ui.decals().empty(); });
    ASSERT_EQ(ui.decals().size(), 1u);
    EXPECT_EQ(ui.decals()[0].id, 1);
    EXPECT_EQ(ui.decals()[0].x, 100);
    mode.stop(*host);
}

} // namespace
