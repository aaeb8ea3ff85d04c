// Weather and draw scales between a real game host and real protocol
// clients over loopback UDP: a client of level 4 takes the weather and no
// draw scale, one of level 5 both. Bounded in time.
#include "modes/server/scripted_mode.h"

#include "modes/server/scripted_mode_impl.h"

#include "client/headless_client.h"
#include "qor/map/map_writer.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/udp_socket.h"
#include "server/host/tests/host_fixture.h"
#include "server/host/tests/udp_host_loop.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using qor::server::test::Bytes;

class ServicesLoopback : public qor::server::test::HostTest {};

// One protocol client with its two sockets and the mode messages it got.
struct Player {
    qor::client::HeadlessClient client;
    qor::net::UdpSocket joinSocket = qor::net::UdpSocket::open(0, true);
    qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);
    std::vector<Bytes> got;

    Player(const qor::client::PlayerProfile& profile, const qor::things::ThingDb* things, const fs::path& maps,
           const fs::path& cache)
        : client(profile, things, maps, cache) {
        client.modeHandlers[0xF8] = [this](std::span<const std::uint8_t> bytes) {
            got.emplace_back(bytes.begin(), bytes.end());
        };
    }
    std::vector<Bytes> ofKind(std::uint8_t kind) const {
        std::vector<Bytes> out;
        for (const Bytes& m : got)
            if (m.size() > 1 && m[1] == kind)
                out.push_back(m);
        return out;
    }
};

TEST_F(ServicesLoopback, WeatherAndDrawScalesByTheClientsLevel) {
    qor::testdata::installTestKeyTable();
    auto package = std::make_shared<qor::modes::script::ModPackage>();
    package->manifest.id = "services";
    package->manifest.name = "Services";
    package->readOverride = [](std::string_view path) -> std::optional<std::string> {
        if (path != "server/main.luau")
            return std::nullopt;
        return R"lua(
local mode = {}
function mode.onJoin(player)
    qor.weather(nil, { kind = "rain", strength = 0.5, wind = { angle = -90, speed = 0.5 } })
end
function mode.console(line)
    local id = tonumber(string.match(line, "^scale (%d+)$"))
    if id then qor.setDrawScale(id, 1.004) return "ok" end
    return nil
end
return mode
)lua";
    };
    qor::modes::ServerContext context;
    context.mapsFolder = folder / "maps";
    auto limits = qor::modes::script::kModScriptLimits;
    limits.hardBudgetMs = 0;
    qor::modes::script::ScriptedMode mode(package, context, limits);

    const qor::map::MapImages images =
        qor::map::packMapImages(qor::map::encodeMap(qor::server::test::hostMap().build(), things),
                                qor::StockKeys(qor::testdata::testKeyTable()));
    const fs::path mapFile = qor::map::saveMapFiles(folder / "maps", "arena", images, "services test");
    qor::server::GameHost::Options o = baseOptions();
    mode.configure(o);
    host = std::make_unique<qor::server::GameHost>(things, mapFile, std::move(o));
    mode.start(*host);
    qor::server::test::UdpHostLoop loop(*host);

    qor::testdata::TempFolder cache("qor-services-client");
    std::vector<std::unique_ptr<Player>> players;
    for (const char* name : {"Four", "Five"}) {
        qor::client::PlayerProfile profile;
        profile.name = name;
        profile.playerClass = 1;
        profile.serial = "1234";
        players.push_back(std::make_unique<Player>(profile, &things, folder / "maps", cache.path() / name));
    }
    const qor::server::test::LoopbackClock clock{1000};
    auto ms = [&] { return clock.ms(); };
    std::array<std::uint8_t, 4096> buffer{};
    qor::server::test::FrameCadence cadence;
    auto pumpOnce = [&] {
        for (auto& p : players)
            for (auto& d : p->client.takeOutgoing())
                (d.socket == 1 ? p->joinSocket : p->gameSocket).sendTo(loop.endpoint(), d.bytes.data(), d.bytes.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint32_t t = ms();
        const bool frameDue = cadence.due(t);
        loop.pump(t, frameDue);
        if (frameDue)
            mode.tick(*host, t);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (auto& p : players) {
            while (auto d = p->joinSocket.receiveFrom(buffer.data(), buffer.size()))
                p->client.onLobbyDatagram(buffer.data(), d->second);
            while (auto d = p->gameSocket.receiveFrom(buffer.data(), buffer.size()))
                if (!qor::net::readServerExtension({buffer.data(), d->second}).valid)
                    p->client.onDatagram(buffer.data(), d->second, ms());
            p->client.step(ms());
            p->client.takeEvents();
        }
    };
    auto pumpFor = [&](std::uint32_t span, const std::function<bool()>& done) {
        const std::uint32_t deadline = ms() + span;
        while (ms() < deadline && !done())
            pumpOnce();
    };
    // Clients of this system at levels 4 and 5, one after the other.
    for (std::size_t i = 0; i < players.size(); ++i) {
        Player& p = *players[i];
        const Bytes hello = qor::net::writeClientExtension(ms(), 0x1, 0, static_cast<std::uint16_t>(4 + i), {});
        p.gameSocket.sendTo(loop.endpoint(), hello.data(), hello.size());
        p.client.sendJoin(ms());
        pumpFor(20000, [&] { return host->clients.size() == i + 1 && !p.ofKind(9).empty(); });
    }
    const Bytes rain{0xF8, 0x09, 0x07, 0x00, 0x01, 0x80, 0x00, 0xC0, 0x80, 0x00, 0x00};
    // The weather goes out at the join and again once the player's game is
    // in play; always the same bytes.
    for (const auto& p : players) {
        ASSERT_FALSE(p->ofKind(9).empty());
        for (const Bytes& m : p->ofKind(9))
            EXPECT_EQ(m, rain);
    }

    // A thing the clients are sent, next to the players.
    ASSERT_EQ(host->clients.size(), 2u);
    const qor::server::ServerObject* unit = host->world().objectById(host->clients.begin()->second.objectId);
    ASSERT_NE(unit, nullptr);
    qor::server::ServerObject* ball = host->world().createObject(things, "Crate", unit->x + 20, unit->y);
    ASSERT_NE(ball, nullptr);
    ball->classes |= qor::server::object_class::SIMPLE;
    pumpFor(5000, [&] {
        for (const auto& [peer, player] : host->clients)
            if (!player.knownObjects.contains(ball->id))
                return false;
        return true;
    });
    auto reply = mode.console(*host, "scale " + std::to_string(ball->id));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->front(), "ok");
    pumpFor(3000, [&] { return !players[1]->ofKind(11).empty(); });
    pumpFor(300, [] { return false; });
    const Bytes scale{0xF8,
                      0x0B,
                      0x06,
                      0x00,
                      static_cast<std::uint8_t>(ball->id & 0xFF),
                      static_cast<std::uint8_t>(ball->id >> 8 & 0xFF),
                      static_cast<std::uint8_t>(ball->typeId & 0xFF),
                      static_cast<std::uint8_t>(ball->typeId >> 8),
                      0x01,
                      0x01};
    EXPECT_EQ(players[1]->ofKind(11), (std::vector<Bytes>{scale}));
    EXPECT_TRUE(players[0]->ofKind(11).empty());
    mode.stop(*host);
}

} // namespace
