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

// A host loop, its mode and protocol clients, pumped against each other on
// a loopback clock.
class Pump {
public:
    Pump(qor::server::GameHost& host, qor::modes::script::ScriptedMode& mode, qor::server::test::UdpHostLoop& loop,
         std::vector<std::unique_ptr<Player>>& players)
        : host_(host), mode_(mode), loop_(loop), players_(players) {}

    std::uint32_t ms() const { return clock_.ms(); }
    void once() {
        for (auto& p : players_)
            for (auto& d : p->client.takeOutgoing())
                (d.socket == 1 ? p->joinSocket : p->gameSocket)
                    .sendTo(loop_.endpoint(), d.bytes.data(), d.bytes.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint32_t t = ms();
        const bool frameDue = cadence_.due(t);
        loop_.pump(t, frameDue);
        if (frameDue)
            mode_.tick(host_, t);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (auto& p : players_) {
            while (auto d = p->joinSocket.receiveFrom(buffer_.data(), buffer_.size()))
                p->client.onLobbyDatagram(buffer_.data(), d->second);
            while (auto d = p->gameSocket.receiveFrom(buffer_.data(), buffer_.size()))
                if (!qor::net::readServerExtension({buffer_.data(), d->second}).valid)
                    p->client.onDatagram(buffer_.data(), d->second, ms());
            p->client.step(ms());
            p->client.takeEvents();
        }
    }
    void forUpTo(std::uint32_t span, const std::function<bool()>& done) {
        const std::uint32_t deadline = ms() + span;
        while (ms() < deadline && !done())
            once();
    }
    // The player joins as a client of this system at `level`.
    void join(Player& p, std::uint16_t level, const std::function<bool()>& done) {
        const Bytes hello = qor::net::writeClientExtension(ms(), 0x1, 0, level, {});
        p.gameSocket.sendTo(loop_.endpoint(), hello.data(), hello.size());
        p.client.sendJoin(ms());
        forUpTo(20000, done);
    }

private:
    qor::server::GameHost& host_;
    qor::modes::script::ScriptedMode& mode_;
    qor::server::test::UdpHostLoop& loop_;
    std::vector<std::unique_ptr<Player>>& players_;
    const qor::server::test::LoopbackClock clock_{1000};
    std::array<std::uint8_t, 4096> buffer_{};
    qor::server::test::FrameCadence cadence_;
};

// A mode package whose server script is `script`.
std::shared_ptr<qor::modes::script::ModPackage> packageOf(std::string script) {
    auto package = std::make_shared<qor::modes::script::ModPackage>();
    package->manifest.id = "services";
    package->manifest.name = "Services";
    package->readOverride = [script = std::move(script)](std::string_view path) -> std::optional<std::string> {
        if (path != "server/main.luau")
            return std::nullopt;
        return script;
    };
    return package;
}

std::vector<std::unique_ptr<Player>> playersNamed(std::initializer_list<const char*> names,
                                                  const qor::things::ThingDb& things, const fs::path& maps,
                                                  const fs::path& cache) {
    std::vector<std::unique_ptr<Player>> players;
    for (const char* name : names) {
        qor::client::PlayerProfile profile;
        profile.name = name;
        profile.playerClass = 1;
        profile.serial = "1234";
        players.push_back(std::make_unique<Player>(profile, &things, maps, cache / name));
    }
    return players;
}

TEST_F(ServicesLoopback, WeatherAndDrawScalesByTheClientsLevel) {
    qor::testdata::installTestKeyTable();
    auto package = packageOf(R"lua(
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
)lua");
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
    auto players = playersNamed({"Four", "Five"}, things, folder / "maps", cache.path());
    Pump pump(*host, mode, loop, players);
    auto pumpFor = [&pump](std::uint32_t span, const std::function<bool()>& done) { pump.forUpTo(span, done); };
    // Clients of this system at levels 4 and 5, one after the other.
    for (std::size_t i = 0; i < players.size(); ++i) {
        Player& p = *players[i];
        pump.join(p, static_cast<std::uint16_t>(4 + i),
                  [&] { return host->clients.size() == i + 1 && !p.ofKind(9).empty(); });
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

// The mode's book switch reaches, once each game is in play, the clients of
// level 2 and up, and nobody when the mode leaves it off.
TEST_F(ServicesLoopback, BookIsTheModGoesToClientsThatKnowIt) {
    qor::testdata::installTestKeyTable();
    const qor::map::MapImages images =
        qor::map::packMapImages(qor::map::encodeMap(qor::server::test::hostMap().build(), things),
                                qor::StockKeys(qor::testdata::testKeyTable()));
    const fs::path mapFile = qor::map::saveMapFiles(folder / "maps", "arena", images, "book test");
    const Bytes bookOn{0xF8, 0x0A, 0x01, 0x00, 0x01};
    for (const bool book : {true, false}) {
        SCOPED_TRACE(book ? "bookIsTheMod on" : "bookIsTheMod off");
        auto package = packageOf(std::string("local mode = {}\nfunction mode.configure() return { bookIsTheMod = ") +
                                 (book ? "true" : "false") + " } end\nreturn mode\n");
        qor::modes::ServerContext context;
        context.mapsFolder = folder / "maps";
        auto limits = qor::modes::script::kModScriptLimits;
        limits.hardBudgetMs = 0;
        qor::modes::script::ScriptedMode mode(package, context, limits);
        qor::server::GameHost::Options o = baseOptions();
        mode.configure(o);
        EXPECT_EQ(o.bookIsTheMod, book);
        host = std::make_unique<qor::server::GameHost>(things, mapFile, std::move(o));
        mode.start(*host);
        qor::server::test::UdpHostLoop loop(*host);

        qor::testdata::TempFolder cache("qor-book-client");
        auto players = playersNamed({"One", "Two"}, things, folder / "maps", cache.path());
        Pump pump(*host, mode, loop, players);
        for (std::size_t i = 0; i < players.size(); ++i) {
            Player& p = *players[i];
            pump.join(p, static_cast<std::uint16_t>(1 + i), [&] {
                return host->clients.size() == i + 1 && p.client.state == qor::client::ClientState::InGame;
            });
            ASSERT_EQ(players[i]->client.state, qor::client::ClientState::InGame);
        }
        pump.forUpTo(1500, [&] { return book && !players[1]->ofKind(10).empty(); });
        pump.forUpTo(300, [] { return false; });
        EXPECT_TRUE(players[0]->ofKind(10).empty()); // level 1 knows no such message
        EXPECT_EQ(players[1]->ofKind(10), book ? std::vector<Bytes>{bookOn} : std::vector<Bytes>{});
        mode.stop(*host);
        host.reset();
    }
}

} // namespace
