// A run over loopback UDP: a real game host with the Tide director and a
// protocol client of this system whose Tide handler keeps each message and
// reads it with the Tide's own readers. The client is told the state, asked
// the difficulty at the gate, starts the run by answering, gets the HUD
// every 10 frames, an offer whose first pick it takes, and the results.
// The stage's own steps (its runners made, the offer made, the fall that
// ends the run) stand in for the arena frame here. Bounded in time.
#include "modes/tide/tide_director.h"

#include "client/headless_client.h"
#include "modes/records/tide_records.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/tide/client/tide_client.h"
#include "modes/tide/messages/tide_messages.h"
#include "modes/tide_data/tide_data.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/udp_socket.h"
#include "server/host/quest_lives.h"
#include "server/host/tests/host_fixture.h"
#include "server/host/tests/udp_host_loop.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "testdata/fixture_game.h"

#include "luau/runtime.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace qor::server::test {
namespace {

namespace tide = qor::modes::tide;

class TideLoopback : public HostTest {
protected:
    // The run; with the Tide client its handler reads the messages (each
    // also kept here) and its sends answer the question and pick.
    void playRun(bool throughTideClient);
};

TEST_F(TideLoopback, AClientOfThisSystemIsToldAskedStartsTheRunPicksAndGetsTheResults) {
    playRun(false);
}

TEST_F(TideLoopback, TheTideClientPlaysTheSameRun) {
    playRun(true);
}

void TideLoopback::playRun(bool throughTideClient) {
    qor::testdata::installTestKeyTable();
    things = qor::testdata::fixtureThingDb();
    TideRecords records(folder / "tide_records.txt");
    TideDirector::Options o;
    o.folder = folder / "maps";
    o.biome = "Dungeon";
    o.records = &records;
    std::vector<std::string> failures;
    o.onFailure = [&failures](const std::string& line) { failures.push_back(line); };
    TideDirector director(things, o);
    const std::filesystem::path lobby = director.writeLobbyMap();

    GameHost::Options h = baseOptions();
    h.gameName = "tide";
    h.modeMessages[0xF5] = [&director](GameHost& g, std::uint8_t peer, std::span<const std::uint8_t> bytes) {
        director.onMessage(g, peer, bytes);
    };
    h.mapHook = [&director](const std::filesystem::path& path, World&) { director.mapChange(path.stem().string()); };
    host = std::make_unique<GameHost>(things, lobby, std::move(h));
    UdpHostLoop loop(*host);

    qor::testdata::TempFolder cache("qor-tide-client");
    qor::client::PlayerProfile profile;
    profile.name = "Bea";
    profile.playerClass = 0;
    profile.serial = "1234";
    qor::client::HeadlessClient client(profile, &things, folder / "maps", cache.path());
    ClientSockets sockets;
    std::vector<Bytes> got;
    std::unique_ptr<qor::client::TideClient> tideClient;
    if (throughTideClient)
        tideClient = std::make_unique<qor::client::TideClient>(client);
    client.modeHandlers[0xF5] = [&got, inner = client.modeHandlers[0xF5]](std::span<const std::uint8_t> bytes) {
        got.emplace_back(bytes.begin(), bytes.end());
        if (inner)
            inner(bytes);
    };
    const auto ofKind = [&got](std::uint8_t kind) {
        std::vector<tide::Frame> out;
        for (const Bytes& m : got) {
            const tide::Frame f = tide::readFrame(m);
            if (f.valid && f.kind == kind)
                out.push_back(f);
        }
        return out;
    };

    const LoopbackClock clock{1000};
    FrameCadence cadence;
    std::array<std::uint8_t, 4096> buffer{};
    std::function<void()> beforeTick; // where the player stands when the director looks
    const auto pumpOnce = [&] {
        sockets.send(client, loop.endpoint());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint32_t t = clock.ms();
        const bool frameDue = cadence.due(t);
        loop.pump(t, frameDue);
        if (frameDue) {
            if (beforeTick)
                beforeTick();
            director.tick(*host);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (auto d = sockets.join.receiveFrom(buffer.data(), buffer.size()))
            client.onLobbyDatagram(buffer.data(), d->second);
        while (auto d = sockets.game.receiveFrom(buffer.data(), buffer.size()))
            if (!qor::net::readServerExtension({buffer.data(), d->second}).valid)
                client.onDatagram(buffer.data(), d->second, clock.ms());
        client.step(clock.ms());
        client.takeEvents();
    };
    const auto pumpUntil = [&](const std::function<bool()>& done, std::uint32_t seconds) {
        const std::uint32_t deadline = clock.ms() + seconds * 1000;
        while (clock.ms() < deadline && !done())
            pumpOnce();
        return done();
    };
    const auto inGame = [&] { return host->clients.size() == 1 && host->clients.begin()->second.inGame; };

    const Bytes hello = qor::net::writeClientExtension(clock.ms(), 0, 0, 5, {});
    sockets.game.sendTo(loop.endpoint(), hello.data(), hello.size());
    client.sendJoin(clock.ms());
    ASSERT_TRUE(pumpUntil([&] { return inGame() && !ofKind(1).empty(); }, 20)) << "joined and told";
    EXPECT_EQ(ofKind(1)[0].payload[0], 0) << "kind 1: no run in the lobby";

    // Into the gate: asked the difficulty.
    ASSERT_TRUE(pumpUntil([&] { return director.gateId != 0; }, 5));
    const ServerObject* gate = host->world().objectById(director.gateId);
    ASSERT_NE(gate, nullptr);
    const auto bea = [&]() -> ServerObject* {
        return host->world().objectById(host->clients.begin()->second.objectId);
    };
    beforeTick = [&] {
        if (ServerObject* unit = bea()) {
            unit->x = gate->x;
            unit->y = gate->y + 5;
            host->world().updateGrid();
        }
    };
    ASSERT_TRUE(pumpUntil([&] { return !ofKind(6).empty(); }, 10)) << "asked at the gate";
    EXPECT_EQ(ofKind(6)[0].payload[0], 0) << "kind 6 with the difficulty";
    if (tideClient) {
        EXPECT_TRUE(tideClient->askingDifficulty);
    }

    // Answering starts the run; the host then asks for the arena.
    if (tideClient)
        tideClient->askDifficulty(1);
    else
        client.sendReliable(tide::makeDifficultyChoice(1));
    ASSERT_TRUE(pumpUntil([&] { return director.phase == 1; }, 10)) << "the answer begins the run";
    EXPECT_EQ(director.difficulty, 1);
    beforeTick = nullptr;
    host->changeMap("ZUD_1", std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return director.onArena && inGame(); }, 30)) << host->mapName;
    EXPECT_TRUE(std::filesystem::exists(folder / "maps" / "ZUD_1" / "ZUD_1.map"));
    EXPECT_TRUE(std::filesystem::exists(folder / "maps" / "ZUD_1" / "ZUD_1.qxz"));
    ASSERT_TRUE(pumpUntil([&] { return ofKind(1).size() >= 2; }, 5));
    EXPECT_EQ(ofKind(1).back().payload[0], 1) << "told the run goes";
    if (tideClient) {
        EXPECT_EQ(tideClient->runState, 1);
    }

    // The stage's runner, as the stage's beginning makes it.
    TideDirector::Runner& runner = director.runners[runnerKey(host->clients.begin()->second)];
    runner.name = "Bea";
    runner.unit = bea()->id;
    runner.level = 2;
    runner.weapons = {{0, 1, 0}};
    director.stageStart = host->world().frame;
    // The HUDs from here on: the lobby's and the arena's went before, and
    // one sent just before may still be on its way.
    const std::uint32_t hudFrom = host->world().frame;
    const std::size_t hudsBefore = ofKind(2).size();
    ASSERT_TRUE(pumpUntil([&] { return ofKind(2).size() >= hudsBefore + 3; }, 10));
    const std::uint32_t framesTaken = host->world().frame - hudFrom;
    EXPECT_LE(ofKind(2).size() - hudsBefore, framesTaken / 10 + 2) << "one HUD every 10 frames";
    const tide::HudState hud = tide::readHudState(ofKind(2).back().payload);
    ASSERT_TRUE(hud.valid);
    EXPECT_EQ(hud.need, TideDirector::xpFor(2)) << "xpFor of the level";
    ASSERT_EQ(hud.weapons.size(), 1u);
    EXPECT_EQ(hud.weapons[0].wait, 24) << "the Sword's cooldown";
    if (tideClient) {
        ASSERT_TRUE(tideClient->stats);
        EXPECT_EQ(tideClient->stats->xpNeeded, TideDirector::xpFor(2));
    }

    // An offer arrives; the client takes its first pick.
    {
        lua_State* L = director.script->impl().L();
        ASSERT_EQ(luaL_loadstring(L,
                                  "return function(unit, kind, which, level) owner.setWeapon(which, level) "
                                  "return 'taken' end"),
                  0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
        for (auto& r : director.script->impl().rules)
            if (r.name == "pick")
                r.ref = luau::lua_ref(L, -1);
        lua_pop(L, 1);
    }
    runner.banked = 1;
    runner.level = 3;
    runner.offer = {{0, 2, 1}, {1, 0, 1}};
    runner.offeredAt = host->world().frame;
    director.sendOffer(*host, runnerKey(host->clients.begin()->second), runner);
    ASSERT_TRUE(pumpUntil([&] { return !ofKind(3).empty(); }, 5));
    const tide::Offer offer = tide::readOffer(ofKind(3).back().payload);
    ASSERT_TRUE(offer.valid);
    EXPECT_EQ(offer.level, 3);
    if (tideClient) {
        ASSERT_EQ(tideClient->offer.items.size(), 2u);
        tideClient->pick(0);
    } else {
        client.sendReliable(tide::makePick(0, offer.level));
    }
    ASSERT_TRUE(pumpUntil([&] { return runner.offer.empty(); }, 5)) << "kind 5 with index 0 takes the first pick";
    EXPECT_EQ(runner.banked, 0);
    ASSERT_EQ(runner.weapons.size(), 2u);
    EXPECT_EQ(runner.weapons[1].kind, 2) << "Arrows, the first pick";

    // Every runner fallen: the runner's last life goes as the quest takes it
    // (the quest's game-over is raised for its client), and the run ends
    // with the results, best first, an empty offer, a line in the records
    // file.
    got.clear();
    const std::uint32_t oversBefore = client.world.questOverCount;
    {
        Fight ctx = host->simulation().fight(host->world().frame);
        questPlayerDied(ctx, *bea());
    }
    ASSERT_TRUE(pumpUntil(
        [&] { return !ofKind(4).empty() && !ofKind(3).empty() && client.world.questOverCount != oversBefore; }, 5));
    EXPECT_EQ(director.endedAt != 0, true) << "the fall ended the run";
    const tide::Results results = tide::readResults(ofKind(4)[0].payload);
    ASSERT_TRUE(results.valid);
    ASSERT_EQ(results.runners.size(), 1u);
    EXPECT_EQ(results.runners[0].name, "Bea");
    EXPECT_EQ(tide::readOffer(ofKind(3).back().payload).picks.size(), 0u);
    if (tideClient) {
        ASSERT_TRUE(tideClient->results);
        ASSERT_EQ(tideClient->results->lines.size(), 1u);
        EXPECT_EQ(tideClient->results->lines[0].name, "Bea");
        EXPECT_TRUE(tideClient->offer.items.empty());
        // The quest raised its game-over for the fall, yet the run's end is
        // the Tide's results alone: no quest box, and none after the lobby.
        EXPECT_EQ(tideClient->gameOverView(), qor::client::TideClient::GameOverView::Hidden);
        EXPECT_FALSE(tideClient->out);
        // The results' time passed (the frames count on from the end).
        director.endedAt = host->world().frame - static_cast<std::uint32_t>(tideData().timers.ended) - 1;
        ASSERT_TRUE(pumpUntil([&] { return !director.onArena; }, 20)) << "the lobby after the results";
        EXPECT_EQ(tideClient->gameOverView(), qor::client::TideClient::GameOverView::Hidden);
        EXPECT_TRUE(tideClient->results);
    }
    std::ifstream file(folder / "tide_records.txt");
    std::string line;
    ASSERT_TRUE(std::getline(file, line));
    EXPECT_NE(line.find("Bea"), std::string::npos) << line;
    for (const std::string& f : failures)
        EXPECT_EQ(f.find("SCRIPT FAILURE"), std::string::npos) << f;
}

} // namespace
} // namespace qor::server::test
