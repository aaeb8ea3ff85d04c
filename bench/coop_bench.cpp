// The co-op director's frame with a party of four and 40 party creatures
// on a map of 2,000 objects (goal: under 0.1 ms a tick), the party's health
// pass and a map change's work, a 16-member roster encoded and decoded, and
// the story-scene walk of a large script (reported).

#include "modes/coop/coop_director.h"
#include "modes/coop/messages/coop_messages.h"
#include "modes/coop/story_scenes.h"
#include "modes/coop/tests/coop_director_test_access.h"

#include "server/host/game_host.h"
#include "server/world/monster_data.h"
#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/message_codec.h"
#include "qor/script/builtin_table.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"
#include "script/instruction_set.h"
#include "script/program.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

qor::things::ThingDb coopBenchThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER + COMPLEX", {"EXTENT = CIRCLE 10", "SPEED = 3"});
    b.addTypeOfClass("PlayerFemale", "PLAYER + COMPLEX", {"EXTENT = CIRCLE 10", "SPEED = 3"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("Potion", "FOOD + SIMPLE", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Bat", "MONSTER",
                     {"SUBCLASS = SMALL_MONSTER", "HEALTH = 10", "EXTENT = CIRCLE 6", "CREATE = MonsterCreate"});
    b.addFloor("Plain");
    return b.parsed();
}

struct CoopGame {
    qor::things::ThingDb things = coopBenchThings();
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-coop-bench"};
    qor::coop::CoopDirector director{qor::coop::CoopDirector::Options{0, 4, 1}};
    std::unique_ptr<qor::server::GameHost> host;
};

std::unique_ptr<CoopGame> makeCoopGame(int potions = 2000) {
    auto g = std::make_unique<CoopGame>();
    qor::testdata::MapBuilder b;
    for (std::uint8_t x = 0; x < 60; ++x)
        for (std::uint8_t y = 0; y < 60; ++y)
            b.addFloor(x, y, 0);
    std::uint32_t extent = 1;
    for (int i = 0; i < 4; ++i)
        b.addObject("PlayerStart", extent++, static_cast<float>(400 + i * 60), 400).version = 60;
    const int row = potions > 2000 ? 100 : 50;
    for (int i = 0; i < potions; ++i)
        b.addObject("Potion", extent++, static_cast<float>(70 + (i % row) * 25),
                    static_cast<float>(60 + (i / row) * 30))
            .version = 60;
    std::filesystem::create_directories(g->folder / "bench");
    const auto path = g->folder / "bench" / "bench.map";
    qor::map::writeMapFile(path, b.build(), g->things, qor::testdata::testKeyTable());

    qor::server::GameHost::Options o;
    o.seed = 1;
    o.keys = qor::StockKeys(qor::testdata::testKeyTable());
    o.gameData = &g->gameData;
    g->director.configure(o);
    g->host = std::make_unique<qor::server::GameHost>(g->things, path, o);
    qor::server::GameHost& host = *g->host;
    g->director.start(host);
    for (std::uint8_t peer = 1; peer <= 4; ++peer) {
        qor::net::ClientAccept a;
        qor::net::setText(a.playerName, u"Member" + std::u16string(1, static_cast<char16_t>(u'A' + peer)), 24);
        qor::net::setText(a.profileText, "member" + std::to_string(peer));
        const auto bytes = qor::net::encodeToBytes(a);
        host.handleClientMessages(peer, bytes.data(), bytes.size());
        const std::uint8_t arrival[2] = {0xAD, 0xC0};
        host.handleClientMessages(peer, arrival, 2);
    }
    // 40 creatures following the members: the party creatures the director
    // keeps and sends.
    qor::server::World& w = host.world();
    for (int i = 0; i < 40; ++i) {
        const qor::server::ServerObject* owner = host.playerObject(static_cast<std::uint8_t>(1 + i % 4));
        if (qor::server::ServerObject* bat = w.createObject(g->things, "Bat", static_cast<float>(420 + i * 3), 460.0f);
            bat && owner && bat->monsterData) {
            bat->ownerId = owner->id;
            bat->monsterData->status |= qor::server::monster_status::SUMMONED;
        }
    }
    for (int i = 0; i < 30; ++i) {
        host.simulation().step();
        g->director.tick(host, 0);
    }
    return g;
}

void coopDirectorTick(benchmark::State& state) {
    auto g = makeCoopGame();
    for (auto _ : state)
        g->director.tick(*g->host, 0);
    state.counters["members"] = static_cast<double>(g->director.party().size());
    state.counters["objects"] = static_cast<double>(g->host->world().objects.size());
    state.counters["party_creatures"] = static_cast<double>(g->director.partyCreatures().size());
}
BENCHMARK(coopDirectorTick)->Unit(benchmark::kMicrosecond);

// The creature health pass of the party's size scaling over the map's
// 2,000 objects (goal: under 0.2 ms), every pass changing the maxima.
void coopHealthPass(benchmark::State& state) {
    auto g = makeCoopGame();
    qor::server::World& w = g->host->world();
    for (int i = 0; i < 100; ++i)
        if (qor::server::ServerObject* bat =
                w.createObject(g->things, "Bat", static_cast<float>(600 + (i % 10) * 20), 700.0f + (i / 10) * 20.0f))
            bat->maxHealth = bat->health = 10;
    bool up = false;
    for (auto _ : state) {
        up = !up;
        g->director.applyHealthScale(up ? 2.8f : 1.0f);
    }
    state.counters["objects"] = static_cast<double>(w.objects.size());
    state.counters["scaled"] = static_cast<double>(g->director.baseHealth().size());
}
BENCHMARK(coopHealthPass)->Unit(benchmark::kMicrosecond);

// A map change's hitch: the map file compared with the world and three
// members' characters saved with the party roll (goal: under 50 ms).
void coopMapChangeWork(benchmark::State& state) {
    // A map file of about 300 KB.
    auto g = makeCoopGame(8600);
    qor::server::GameHost& host = *g->host;
    host.options.saveFolder = g->folder.path() / "saves";
    for (qor::coop::PartyMember& m : qor::coop::CoopDirectorTestAccess::partyMembers(g->director))
        m.uploadApplied = true;
    std::size_t saved = 0;
    for (auto _ : state) {
        g->director.compareMapFile();
        saved = 0;
        for (qor::coop::PartyMember& m : qor::coop::CoopDirectorTestAccess::partyMembers(g->director))
            if (qor::server::ServerObject* unit = host.playerObject(m.player); unit && !m.isHost)
                saved += !g->director.saveCharacter(m, *unit).empty();
        g->director.writePartyRoll();
    }
    state.counters["saved"] = static_cast<double>(saved);
    state.counters["statics"] = static_cast<double>(qor::coop::CoopDirectorTestAccess::fileStatics(g->director).size());
    state.counters["map_kb"] = static_cast<double>(std::filesystem::file_size(host.mapPath)) / 1024.0;
}
BENCHMARK(coopMapChangeWork)->Unit(benchmark::kMillisecond);

void coopRosterBothWays(benchmark::State& state) {
    std::vector<qor::coop::RosterEntry> roster;
    for (int i = 0; i < 16; ++i)
        roster.push_back({static_cast<std::uint16_t>(i + 1), 1, 5, 0, "Member name " + std::to_string(i)});
    std::size_t bytes = 0;
    for (auto _ : state) {
        const qor::coop::Bytes message = qor::coop::encodeRoster(roster);
        const auto decoded = qor::coop::decodeRoster(qor::coop::payloadOf(qor::coop::decodeHeader(message)));
        benchmark::DoNotOptimize(decoded.value.data());
        bytes = message.size();
    }
    state.counters["message_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(coopRosterBothWays)->Unit(benchmark::kMicrosecond);

// The story-scene walk over a script of 200 functions that call one another
// in a chain, each with a timer callback and some arithmetic, and none
// playing a scene: the whole script is walked (reported).
void coopStorySceneWalk(benchmark::State& state) {
    using qor::script::Opcode;
    const auto op = [](Opcode o) { return static_cast<std::uint32_t>(o); };
    const std::uint32_t timer = *qor::script::builtinIndex("SecondTimer");
    qor::script::Program p;
    for (std::uint32_t f = 0; f < 200; ++f) {
        qor::script::ScriptFunction fn;
        for (int i = 0; i < 20; ++i)
            fn.code.insert(fn.code.end(), {op(Opcode::PushInt), 1, op(Opcode::PushInt), 2, op(Opcode::IntAdd)});
        fn.code.insert(fn.code.end(),
                       {op(Opcode::PushFloat), 0, op(Opcode::PushInt), (f + 7) % 200, op(Opcode::CallBuiltin), timer,
                        op(Opcode::CallScript), (f + 1) % 200, op(Opcode::Return)});
        p.functions.push_back(std::move(fn));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::coop::playsStoryScene(p, 0));
    state.counters["functions"] = 200;
}
BENCHMARK(coopStorySceneWalk)->Unit(benchmark::kMicrosecond);

} // namespace
