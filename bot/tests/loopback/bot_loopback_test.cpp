// A bot over loopback UDP against a real game host on a map written with the
// map builder: it joins, roams, fetches a potion it sees, drinks it when
// hurt, and respawns after the host kills it. Bounded in time.

#include "bot/bot.h"
#include "bot/item_kinds.h"
#include "bot/player_brain.h"
#include "bot/tests/host_pump.h"
#include "server/host/game_host.h"
#include "server/world/fight.h"
#include "server/world/simulation.h"

#include "qor/net/udp_socket.h"
#include "qor/tables/game_data.h"
#include "testdata/bot_arena.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace qor::bot {
namespace {

using test::UdpHost;

// The player brain with its defaults, as a class brain starts from it.
class DefaultBrain : public PlayerBrain {
public:
    using PlayerBrain::PlayerBrain;
};

TEST(BotLoopback, JoinsRoamsFetchesDrinksAndRespawns) {
    qor::testdata::installTestKeyTable();
    const qor::things::ThingDb things = qor::testdata::botArenaThings();
    qor::things::GameData gameData{qor::testdata::botArenaGameData};
    qor::testdata::TempFolder folder{"qor-bot-loopback"};

    qor::testdata::MapBuilder map = qor::testdata::openArena(40);
    map.addObject("PlayerStart", 1, 900, 900).version = 60;
    map.addObject("RedPotion", 2, 1050, 950).version = 60;
    const std::filesystem::path mapPath = qor::testdata::writeArena(map, things, folder.path(), "arena");

    qor::server::GameHost::Options options;
    options.gameName = "Bots";
    options.maxPlayers = 8;
    options.gameFlags = 0x100;
    options.seed = 7;
    options.keys = qor::StockKeys(qor::testdata::testKeyTable());
    options.gameData = &gameData;
    qor::server::GameHost host(things, mapPath, options);
    UdpHost udp(host);
    const qor::net::Endpoint server{0x7F000001, udp.port()};

    ItemKinds kinds;
    makeItemKinds(kinds, things, nullptr, &gameData);
    qor::client::PlayerProfile profile;
    profile.name = "[BOT] Perrin";
    profile.serial = "1234";
    std::unique_ptr<Brain> brain = std::make_unique<DefaultBrain>(99, mediumSettings());
    auto* player = static_cast<DefaultBrain*>(brain.get());
    Bot bot(profile, &things, &kinds, folder.path(), folder / "downloads", brain);
    qor::net::UdpSocket lobbySocket = qor::net::UdpSocket::open(0, true);
    qor::net::UdpSocket gameSocket = qor::net::UdpSocket::open(0, true);

    const auto started = std::chrono::steady_clock::now();
    auto ms = [&] {
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    };
    std::array<std::uint8_t, 4096> buffer{};
    std::uint32_t lastFrame = 0;
    auto pumpOnce = [&] {
        for (auto& d : bot.client.takeOutgoing())
            (d.socket == 1 ? lobbySocket : gameSocket).sendTo(server, d.bytes.data(), d.bytes.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::uint32_t t = ms();
        const bool frameDue = t - lastFrame >= 33;
        if (frameDue)
            lastFrame = t;
        udp.pump(t, frameDue);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (auto got = lobbySocket.receiveFrom(buffer.data(), buffer.size()))
            bot.client.onLobbyDatagram(buffer.data(), got->second);
        while (auto got = gameSocket.receiveFrom(buffer.data(), buffer.size()))
            bot.client.onDatagram(buffer.data(), got->second, ms());
        bot.step(ms());
        bot.client.takeEvents();
    };
    auto runUntil = [&](std::uint32_t limitMs, const std::function<bool()>& done) {
        const std::uint32_t until = ms() + limitMs;
        while (ms() < until && !done())
            pumpOnce();
        return done();
    };
    qor::server::ServerObject* unit = nullptr;
    auto findUnit = [&] {
        unit = host.clients.empty() ? nullptr : host.playerObject(host.clients.begin()->second.peer);
        return unit;
    };

    bot.client.sendJoin(ms());
    ASSERT_TRUE(runUntil(8000, [&] { return bot.client.state == qor::client::ClientState::InGame && findUnit(); }))
        << "state " << int(bot.client.state);
    ASSERT_TRUE(runUntil(3000, [&] { return bot.view.hasPosition && bot.view.playing; }));

    // It sees the potion and fetches it.
    qor::server::World& world = host.world();
    auto potionHeld = [&] {
        for (std::uint32_t id : unit->inventory) {
            const qor::server::ServerObject* o = world.objectById(id);
            if (o && o->typeId >= 1 && things.types[o->typeId - 1u].name == "RedPotion")
                return true;
        }
        return false;
    };
    std::string trail;
    std::uint32_t nextTrail = 0;
    const bool fetched = runUntil(10000, [&] {
        if (ms() >= nextTrail && findUnit()) {
            nextTrail = ms() + 250;
            trail += " [" + std::to_string(int(unit->x)) + "," + std::to_string(int(unit->y)) + " v" +
                     std::to_string(int(bot.view.position[0])) + "," + std::to_string(int(bot.view.position[1])) + " " +
                     std::to_string(bot.client.moving) + "/" + std::to_string(bot.client.moveDirection) + " " +
                     player->status() + " f" + std::to_string(bot.view.frame) + "]";
        }
        return findUnit() && potionHeld();
    });
    if (!fetched) {
        std::string seen;
        for (const auto& [id, d] : bot.client.world.drawables)
            seen += " " + std::to_string(id) + ":" + std::to_string(d.type) + "@" + std::to_string(d.x) + "," +
                    std::to_string(d.y);
        std::string hosted;
        for (const auto& [id, o] : host.world().objects)
            hosted += " " + std::to_string(id) + ":" + std::to_string(o.typeId) + "@" + std::to_string(o.x) + "," +
                      std::to_string(o.y);
        ADD_FAILURE() << "host" << hosted << " status " << player->status() << " at " << bot.view.position[0] << ","
                      << bot.view.position[1] << " ground " << bot.view.groundItems.size() << " map items "
                      << bot.mapItems.size() << " objects " << bot.client.mapObjects.size() << " drawables" << seen
                      << " moving " << int(bot.client.moving) << " dir " << int(bot.client.moveDirection) << " cursor "
                      << bot.client.cursorX << "," << bot.client.cursorY << " stuck " << player->route().stuck
                      << " waypoints " << player->route().waypoints.size() << " unreachable "
                      << player->route().unreachable << "\n"
                      << trail;
        return;
    }

    // It roams away from where it stood.
    const float x0 = unit->x, y0 = unit->y;
    EXPECT_TRUE(runUntil(8000, [&] { return findUnit() && std::hypot(unit->x - x0, unit->y - y0) > 60; }))
        << player->status();

    // Hurt: it drinks the potion.
    unit->health = static_cast<std::uint16_t>(unit->maxHealth / 5);
    const std::uint16_t hurt = unit->health;
    EXPECT_TRUE(runUntil(5000, [&] { return findUnit() && !potionHeld(); })) << player->status();
    EXPECT_GT(unit->health, hurt);

    // Killed by the host: it presses respawn until it stands again.
    {
        qor::server::Fight ctx = host.simulation().fight(world.frame);
        world.killObject(ctx, *unit, 10000);
    }
    EXPECT_TRUE(runUntil(3000, [&] { return bot.view.dead; }));
    EXPECT_TRUE(runUntil(8000, [&] { return !bot.view.dead && bot.view.hasPosition; })) << player->status();
    EXPECT_NE(std::string(player->status()), "dead");
}

} // namespace
} // namespace qor::bot
