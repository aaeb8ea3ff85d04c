// The quest's stage start on an 8,000-object map with 100 monster
// generators (generators set up, the variant drawn, the map walked for its
// exits, markers and generators, the difficulty applied, the loot placed),
// and a rescale of 1,500 monsters at full health when the difficulty
// changes.

#include "server/host/game_host.h"
#include "server/host/quest_stages.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using qor::server::GameHost;
using qor::server::World;

qor::things::ThingDb questBenchThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Zombie", "MONSTER", {"HEALTH = 40", "EXTENT = CIRCLE 8"});
    b.addTypeOfClass("ZombieGenerator", "MONSTERGENERATOR", {"HEALTH = 300", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 3"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    b.addType("RewardMarker", {"FLAGS = NO_COLLIDE"});
    b.addWall("Stone", 1, 20);
    b.addFloor("Plain");
    return b.parsed();
}

struct QuestGame {
    qor::things::ThingDb things = questBenchThings();
    qor::things::GameData gameData{
        "XPTable = 0 0 100 300 700\nBaseHealth = 50\nPlayerDifficultyDelta = 0.5\n"
        "SystemHealthCap = 4\nSystemHealthDiffInit = 1\nSystemHealthDiffCoeff = 0.25\n"
        "GeneratorMaxHealth = 500\nGeneratorMaxActiveCreaturesNormal = 6\n"};
    qor::testdata::TempFolder folder{"qor-quest-bench"};
    std::unique_ptr<GameHost> host;

    QuestGame() {
        qor::testdata::MapBuilder b;
        for (std::uint8_t x = 0; x < 60; ++x)
            for (std::uint8_t y = 0; y < 60; ++y)
                b.addFloor(x, y, 0);
        b.addObject("PlayerStart", 1, 100, 100).version = 60;
        std::filesystem::create_directories(folder / "bench");
        const auto path = folder / "bench" / "bench.map";
        qor::map::writeMapFile(path, b.build(), things, qor::testdata::testKeyTable());
        GameHost::Options o;
        o.gameName = "bench";
        o.maxPlayers = 32;
        o.seed = 1;
        o.gameFlags = 0x1000;
        o.keys = qor::StockKeys(qor::testdata::testKeyTable());
        o.gameData = &gameData;
        host = std::make_unique<GameHost>(things, path, std::move(o));
        world().flags = (world().flags & ~qor::server::world_flag::ModeMask) | qor::server::world_flag::Quest;
    }
    World& world() { return host->world(); }
    float spot(int i) { return 100.0f + static_cast<float>((i * 37) % 4800); }
};

void questStageStart(benchmark::State& state) {
    QuestGame g;
    World& w = g.world();
    auto zombie = std::make_shared<qor::server::ServerObject>();
    zombie->typeAtom = qor::server::handlerAtom("Zombie");
    for (int i = 0; i < 7900; ++i) {
        qor::server::ServerObject* o =
            w.createObject(g.things, i % 4 == 0 ? "Ghoul" : "Crate", g.spot(i), g.spot(i * 7));
        w.mapPlacedIds.push_back(o->id);
    }
    for (int i = 0; i < 100; ++i) {
        qor::server::ServerObject* gen = w.createObject(g.things, "ZombieGenerator", g.spot(i * 11), g.spot(i * 13));
        qor::server::GeneratorData& d = gen->generatorData.make();
        for (auto& t : d.templates)
            t.push_back({zombie, {}});
        d.limitSlots = {1, 1, 1};
        w.mapPlacedIds.push_back(gen->id);
    }
    std::size_t objects = w.objects.size();
    for (auto _ : state) {
        qor::server::Fight f = g.host->simulation().fight(w.frame);
        qor::server::startQuestStage(f, "bench.map");
        benchmark::DoNotOptimize(w.questStage);
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(questStageStart)->Unit(benchmark::kMicrosecond);

void questRescale(benchmark::State& state) {
    QuestGame g;
    World& w = g.world();
    for (int i = 0; i < 1500; ++i)
        w.createObject(g.things, "Ghoul", g.spot(i), g.spot(i * 3));
    float difficulty = 1;
    for (auto _ : state) {
        // Every call sees a new difficulty, so every monster is rescaled.
        difficulty = difficulty > 10 ? 1 : difficulty + 1;
        w.questRun.difficulty = difficulty;
        qor::server::applyQuestDifficulty(w, &g.things, {});
    }
    state.counters["monsters"] = 1500;
}
BENCHMARK(questRescale)->Unit(benchmark::kMicrosecond);

} // namespace
