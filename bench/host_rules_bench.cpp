// The game host's map list, map change, chat relay and team, timer and score
// rules. The map list over 300 map folders, on its first call (every map
// file read) and on a cached call (the folder walk alone); the next-map load
// with 32 clients on a stock-size map (the world's change of map alone took
// 8.7 to 36 ms); one chat line relayed to 32 clients; and with 32 players,
// each rule of a frame: the teams dealt by their nearest flag on a chat map,
// the timer's check and the score limit's; the rules of a frame of each
// object mode (capture the flag, flag ball, King of the Realm) with its real
// flags, ball and crowns. The clients are accepted without a transport peer,
// so every datagram is built and dropped at the door.

#include "server/host/crowns.h"
#include "server/host/flags_ball.h"
#include "server/host/game_host.h"
#include "server/host/game_rules.h"
#include "server/host/kills.h"
#include "server/host/respawn.h"
#include "server/host/teams.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

namespace {

using qor::server::GameHost;

qor::things::ThingDb rulesBenchThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 3"});
    b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 3"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Flag", "FLAG", {"EXTENT = CIRCLE 8", "UPDATE = FlagUpdate", "COLLIDE = FlagCollide"});
    b.addType("GameBall", {"EXTENT = CIRCLE 8", "UPDATE = BallUpdate", "COLLIDE = BallCollide"});
    b.addType("GameBallStart", {"FLAGS = NO_COLLIDE"});
    b.addType("Crown", {"EXTENT = CIRCLE 6", "UPDATE = CrownUpdate", "COLLIDE = CrownCollide", "DROP = CrownDrop",
                        "PICKUP = CrownPickup"});
    b.addWall("Stone", 1, 20);
    b.addFloor("Plain");
    return b.parsed();
}

struct RulesGame {
    qor::things::ThingDb things = rulesBenchThings();
    qor::things::GameData gameData{
        "XPTable = 0 0 100 300 700\nBaseHealth = 50\nFlagballPossDuration = 300\n"
        "FlagballResetVel = 1\nKotRKingKillsKingPoints = 5\nKotRKingKillsPawnPoints = 3\n"
        "KotRPawnKillsKingPoints = 2\n"};
    qor::testdata::TempFolder folder{"qor-host-rules-bench"};
    std::unique_ptr<GameHost> host;
    std::filesystem::path mapPath;

    GameHost::Options options() {
        GameHost::Options o;
        o.gameName = "bench";
        o.maxPlayers = 32;
        o.seed = 1;
        o.keys = qor::StockKeys(qor::testdata::testKeyTable());
        o.gameData = &gameData;
        return o;
    }
    std::filesystem::path write(const qor::testdata::MapBuilder& b, const std::string& name) {
        std::filesystem::create_directories(folder / name);
        const auto path = folder / name / (name + ".map");
        qor::map::writeMapFile(path, b.build(), things, qor::testdata::testKeyTable());
        return path;
    }
    void start() { host = std::make_unique<GameHost>(things, mapPath, options()); }
    void addClients(int n) {
        for (int peer = 1; peer <= n; ++peer) {
            qor::net::ClientAccept a;
            qor::net::setText(a.playerName, u"Player" + std::u16string(1, static_cast<char16_t>(u'A' + peer)), 24);
            const auto bytes = qor::net::encodeToBytes(a);
            host->handleClientMessages(static_cast<std::uint8_t>(peer), bytes.data(), bytes.size());
            const std::uint8_t arrival[2] = {0xAD, 0xC0};
            host->handleClientMessages(static_cast<std::uint8_t>(peer), arrival, 2);
        }
    }
};

qor::testdata::MapBuilder smallMap(std::uint32_t gameTypes) {
    qor::testdata::MapBuilder b;
    for (std::uint8_t x = 0; x < 10; ++x)
        for (std::uint8_t y = 0; y < 10; ++y)
            b.addFloor(x, y, 0);
    b.addObject("PlayerStart", 1, 100, 100).version = 60;
    qor::map::MapInfo info;
    info.gameTypes = gameTypes;
    b.info = info;
    return b;
}

std::unique_ptr<RulesGame> listGame() {
    auto g = std::make_unique<RulesGame>();
    const qor::testdata::MapBuilder b = smallMap(0x4 | 0x8);
    for (int i = 0; i < 300; ++i)
        g->mapPath = g->write(b, "map" + std::to_string(1000 + i));
    return g;
}

void hostMapListFirstCall(benchmark::State& state) {
    auto g = listGame();
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g->start();
        state.ResumeTiming();
        listed = g->host->mapList().size();
    }
    state.counters["maps"] = static_cast<double>(listed);
}
BENCHMARK(hostMapListFirstCall)->Unit(benchmark::kMillisecond);

void hostMapListCached(benchmark::State& state) {
    auto g = listGame();
    g->start();
    g->host->mapList();
    for (auto _ : state)
        benchmark::DoNotOptimize(g->host->mapList());
}
BENCHMARK(hostMapListCached)->Unit(benchmark::kMicrosecond);

void hostLoadNextMap(benchmark::State& state) {
    RulesGame g;
    // Stock size: walls on every other cell, 1500 chests of four potions and
    // 500 creatures (8,000 objects).
    qor::testdata::MapBuilder b;
    for (int x = 0; x < 255; ++x)
        for (int y = x % 2; y < 255; y += 2)
            b.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0);
    std::uint32_t extent = 1;
    for (int i = 0; i < 1500; ++i) {
        auto& chest = b.addObject("Chest", extent++, static_cast<float>(40 + (i % 50) * 118),
                                  static_cast<float>(40 + (i / 50) * 190));
        chest.version = 60;
        for (int k = 0; k < 4; ++k)
            b.addCarried(chest, "Potion", extent++).version = 60;
    }
    for (int i = 0; i < 500; ++i)
        b.addObject("Ghoul", extent++, static_cast<float>(60 + (i % 25) * 230), static_cast<float>(90 + (i / 25) * 290))
            .version = 60;
    for (int i = 0; i < 32; ++i)
        b.addObject("PlayerStart", 60000 + static_cast<std::uint32_t>(i), static_cast<float>(300 + (i % 8) * 700),
                    static_cast<float>(250 + (i / 8) * 1400))
            .version = 60;
    g.mapPath = g.write(b, "stock");
    g.start();
    g.addClients(32);
    for (auto _ : state) {
        g.host->requestMapChange(std::string("stock"));
        g.host->simulation().nextMapWork();
    }
    state.counters["clients"] = static_cast<double>(g.host->clients.size());
}
BENCHMARK(hostLoadNextMap)->Unit(benchmark::kMillisecond);

void hostChatRelay(benchmark::State& state) {
    RulesGame g;
    g.mapPath = g.write(smallMap(0x4), "chat");
    g.start();
    g.addClients(32);
    auto& speaker = g.host->clients.begin()->second;
    const std::string text = "a line of chat for everybody";
    std::vector<std::uint8_t> line{0xA8,
                                   static_cast<std::uint8_t>(speaker.objectId),
                                   static_cast<std::uint8_t>(speaker.objectId >> 8),
                                   0x02,
                                   0,
                                   0,
                                   0,
                                   0,
                                   static_cast<std::uint8_t>(text.size() + 1),
                                   0,
                                   0};
    for (char c : text)
        line.push_back(static_cast<std::uint8_t>(c));
    line.push_back(0);
    for (auto _ : state) {
        g.host->chatRates.clear();
        g.host->onChat(speaker.peer, line.data(), line.size());
        g.host->world().clientMessages.clear();
    }
}
BENCHMARK(hostChatRelay)->Unit(benchmark::kMicrosecond);

// 32 players on a chat map with two flag teams, spread over the map.
std::unique_ptr<RulesGame> rulesGame() {
    auto g = std::make_unique<RulesGame>();
    g->mapPath = g->write(smallMap(0x4), "rules");
    g->start();
    g->addClients(32);
    qor::server::World& w = g->host->world();
    int i = 0;
    for (auto& [peer, c] : g->host->clients)
        if (qor::server::ServerObject* o = w.objectById(c.objectId)) {
            w.teleportObject(*o, w.frame, static_cast<float>(100 + (i % 8) * 700),
                             static_cast<float>(100 + (i / 8) * 1400));
            ++i;
        }
    for (int t = 0; t < 2; ++t) {
        qor::server::Team* team = qor::server::addTeam(w, 0);
        qor::server::ServerObject* flag = w.createObject(g->things, "Chest", 500.0f + 4000.0f * t, 3000);
        team->flagId = flag ? flag->id : 0;
    }
    w.timeLimits[0] = 10;
    w.scoreLimits[0] = 1000;
    qor::server::startTimer(w, w.frame);
    return g;
}

void hostTeamRulesFrame(benchmark::State& state) {
    auto g = rulesGame();
    qor::server::World& w = g->host->world();
    w.flags |= qor::server::world_flag::ChatMap;
    for (auto _ : state) {
        qor::server::Fight f = g->host->simulation().fight(w.frame);
        qor::server::joinNearestTeams(f);
        w.clientMessages.clear();
    }
}
BENCHMARK(hostTeamRulesFrame)->Unit(benchmark::kMicrosecond);

void hostTimerFrame(benchmark::State& state) {
    auto g = rulesGame();
    qor::server::World& w = g->host->world();
    for (auto _ : state) {
        qor::server::Fight f = g->host->simulation().fight(w.frame);
        qor::server::timerFrame(f);
    }
}
BENCHMARK(hostTimerFrame)->Unit(benchmark::kNanosecond);

void hostScoreLimitFrame(benchmark::State& state) {
    auto g = rulesGame();
    qor::server::World& w = g->host->world();
    for (auto _ : state) {
        qor::server::Fight f = g->host->simulation().fight(w.frame);
        qor::server::checkScoreLimit(f);
    }
}
BENCHMARK(hostScoreLimitFrame)->Unit(benchmark::kNanosecond);

// The kill and sudden-death rules of one frame with 32 players: a kill
// scored in elimination, sudden death's drain of every player and
// elimination's frame check.
void hostKillsAndSuddenDeathFrame(benchmark::State& state) {
    auto g = rulesGame();
    qor::server::World& w = g->host->world();
    w.flags = (w.flags & ~qor::server::world_flag::ModeMask) | qor::server::world_flag::Elimination |
              qor::server::world_flag::SuddenDeath;
    w.modeState.suddenDeathLifeTime = 60;
    std::vector<qor::server::ServerObject*> units;
    for (auto& [peer, c] : g->host->clients)
        units.push_back(w.objectById(c.objectId));
    for (auto _ : state) {
        qor::server::Fight f = g->host->simulation().fight(w.frame);
        qor::server::scoreKill(f, *units[0], units[1], units[2]);
        for (qor::server::ServerObject* u : units) {
            u->health = u->maxHealth = 150;
            qor::server::suddenDeathDrain(f, *u);
        }
        qor::server::eliminationFrame(f);
        w.clientMessages.clear();
    }
}
BENCHMARK(hostKillsAndSuddenDeathFrame)->Unit(benchmark::kMicrosecond);

// The rules of one frame of an object mode with 32 players on two teams of
// 16: the updates of the mode's objects (both flags; the ball; both crowns),
// a touch of every player (the enemy flag or the own one at home; the ball
// and the enemy goal; the team's crown) and the score limit's check. Touches
// take, capture, score and pass things on as the frames go by.
void hostObjectModeFrame(benchmark::State& state, std::uint32_t mode) {
    using namespace qor::server;
    auto g = rulesGame();
    World& w = g->host->world();
    w.flags = (w.flags & ~world_flag::ModeMask) | mode;
    w.teamRules |= 0x4;
    std::vector<ServerObject*> units;
    for (auto& [peer, c] : g->host->clients)
        units.push_back(w.objectById(c.objectId));
    {
        Fight f = g->host->simulation().fight(w.frame);
        for (std::size_t i = 0; i < units.size(); ++i)
            joinTeam(w, w.teams[i % 2].id, *units[i], false, false, f.rng, f.frame);
    }
    std::array<ServerObject*, 2> flags{}, crowns{};
    for (std::size_t t = 0; t < 2; ++t) {
        const float x = 500.0f + 4000.0f * static_cast<float>(t);
        flags[t] = w.spawnObject(g->things, "Flag", w.frame, x, 3000);
        flags[t]->team = w.teams[t].id;
        flags[t]->flagData->homeX = x;
        flags[t]->flagData->homeY = 3000;
        crowns[t] = w.spawnObject(g->things, "Crown", w.frame, x, 2000);
        crowns[t]->team = w.teams[t].id;
        crowns[t]->linkId = crowns[t]->id;
        w.teams[t].crownId = crowns[t]->id;
    }
    w.spawnObject(g->things, "GameBallStart", w.frame, 2500, 3000);
    w.scoreLimits = {};
    std::uint32_t frame = w.frame + 1;
    {
        Fight f = g->host->simulation().fight(frame);
        resetBall(f, nullptr);
    }
    auto theBall = [&]() -> ServerObject* {
        for (auto& [id, o] : w.objects)
            if (o.listedKindData && !o.deleted && !o.destroyed())
                return &o;
        return nullptr;
    };
    for (auto _ : state) {
        Fight f = g->host->simulation().fight(++frame);
        if (mode == world_flag::CaptureTheFlag) {
            for (ServerObject* flag : flags)
                flagUpdate(f, *flag);
            for (std::size_t i = 0; i < units.size(); ++i) {
                ServerObject& enemy = *flags[(i + 1) % 2];
                flagCollide(f, enemy.holderId ? *flags[i % 2] : enemy, units[i]);
            }
        } else if (mode == world_flag::Flagball) {
            ballUpdate(f, *theBall());
            // Touches move the ball, only its update replaces it.
            ServerObject* ball = theBall();
            for (std::size_t i = 0; i < units.size(); ++i) {
                ballCollide(f, *ball, units[i]);
                flagCollide(f, *flags[(i + 1) % 2], units[i]);
            }
        } else {
            for (ServerObject* crown : crowns)
                crownUpdate(f, *crown);
            for (std::size_t i = 0; i < units.size(); ++i)
                crownCollide(f, *crowns[i % 2], units[i]);
        }
        checkScoreLimit(f);
        w.clientMessages.clear();
    }
    state.counters["objects"] = static_cast<double>(w.objects.size());
    state.counters["teamScores"] = static_cast<double>(w.teams[0].score + w.teams[1].score);
}
BENCHMARK_CAPTURE(hostObjectModeFrame, captureTheFlag, qor::server::world_flag::CaptureTheFlag)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hostObjectModeFrame, flagBall, qor::server::world_flag::Flagball)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hostObjectModeFrame, kingOfTheRealm, qor::server::world_flag::KingOfTheRealm)
    ->Unit(benchmark::kMicrosecond);

// The respawn list's frame over 2,000 entries of placed chests and ghouls.
void hostRespawnFrame(benchmark::State& state) {
    auto g = rulesGame();
    qor::server::World& w = g->host->world();
    w.flags = (w.flags & ~qor::server::world_flag::ModeMask) | qor::server::world_flag::Deathmatch;
    w.modeState.recording = 1;
    for (int i = 0; i < 2000; ++i) {
        const char* type = i % 4 == 0 ? "Ghoul" : "Potion";
        if (qor::server::ServerObject* o = w.createObject(g->things, type, static_cast<float>(60 + (i % 50) * 110),
                                                          static_cast<float>(60 + (i / 50) * 140)))
            qor::server::addRespawnEntry(w, *o);
    }
    std::uint32_t frame = w.frame;
    for (auto _ : state) {
        qor::server::Fight f = g->host->simulation().fight(++frame);
        qor::server::respawnFrame(f);
    }
    state.counters["entries"] = static_cast<double>(w.modeState.respawn.size());
}
BENCHMARK(hostRespawnFrame)->Unit(benchmark::kMicrosecond);

} // namespace
