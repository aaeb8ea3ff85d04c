// Damage and health: area damage over 200 objects, the per-object frame over
// 5,000 poisoned and enchanted objects, and a field of generators spawning
// for 32 players.
#include "server/combat/damage.h"
#include "server/devices/generators.h"
#include "server/world/simulation.h"

#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qor::server;

qor::things::ThingDb damageTypes() {
    qor::things::ThingDb db;
    auto add = [&](std::string name, std::vector<std::string> lines) {
        qor::things::ThingType& t = db.types.emplace_back();
        t.name = std::move(name);
        t.lines = std::move(lines);
    };
    add("Ghoul", {"CLASS = MONSTER", "SUBCLASS = MEDIUM_MONSTER", "EXTENT = CIRCLE 12", "HEALTH = 60000"});
    add("Hero", {"CLASS = PLAYER", "EXTENT = CIRCLE 10", "HEALTH = 150"});
    add("Den", {"CLASS = MONSTERGENERATOR", "HEALTH = 100", "DAMAGE = MonsterGeneratorDamage"});
    db.buildIndex();
    return db;
}

Simulation::Options options() {
    Simulation::Options o;
    o.seed = 1;
    return o;
}

void BM_DamageAt200(benchmark::State& state) {
    const qor::things::ThingDb things = damageTypes();
    Simulation sim(things, options());
    World& w = *sim.world;
    for (int i = 0; i < 200; ++i) {
        ServerObject* o = w.createObject(things, "Ghoul", 1000.0f + static_cast<float>(i % 20) * 10.0f,
                                         1000.0f + static_cast<float>(i / 20) * 10.0f);
        o->flags &= ~object_flag::NO_COLLIDE;
    }
    w.updateGrid();
    Fight f = sim.fight(1);
    for (auto _ : state) {
        w.damageAt(f, 1, 0, nullptr, nullptr, false, 1100, 1050, 200, 50);
        for (auto& [id, o] : w.objects)
            o.health = o.maxHealth;
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_DamageAt200);

void BM_ObjectFrame5000(benchmark::State& state) {
    const qor::things::ThingDb things = damageTypes();
    Simulation sim(things, options());
    World& w = *sim.world;
    std::vector<ServerObject*> all;
    for (int i = 0; i < 5000; ++i) {
        ServerObject* o =
            w.createObject(things, "Ghoul", static_cast<float>(i % 70) * 85.0f, static_cast<float>(i / 70) * 85.0f);
        all.push_back(o);
    }
    Fight f0 = sim.fight(1);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i % 2 == 0)
            w.poison(f0, *all[i], 1 + static_cast<int>(i % 9), 9);
        if (i % 3 == 0)
            w.enchant(*all[i], enchant::HASTED, 60000, 1);
        if (i % 5 == 0)
            w.enchant(*all[i], enchant::SHIELD, 0, 1);
    }
    std::uint32_t frame = 100;
    for (auto _ : state) {
        Fight f = sim.fight(frame++);
        for (ServerObject* o : all)
            objectFrame(f, *o);
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_ObjectFrame5000);

void BM_GeneratorField32Players(benchmark::State& state) {
    const qor::things::ThingDb things = damageTypes();
    qor::things::GameData rules(
        "SpawnRateHighValue = 0;\nGeneratorMaxActiveCreaturesHigh = 255;\n"
        "MaxOnscreenMonsterCount = 100000;\n");
    Simulation sim(things, options());
    World& w = *sim.world;
    w.gameData = &rules;
    auto templ = std::make_shared<ServerObject>(*w.createObject(things, "Ghoul", 0, 0));
    std::vector<ServerObject*> dens;
    for (int i = 0; i < 32; ++i) {
        const float x = 300.0f + static_cast<float>(i % 8) * 600.0f, y = 300.0f + static_cast<float>(i / 8) * 600.0f;
        ServerObject* p = w.createObject(things, "Hero", x + 60, y);
        p->playerData.make().slot = static_cast<std::uint8_t>(i);
        ServerObject* g = w.createObject(things, "Den", x, y);
        GeneratorData& d = g->generatorData.make();
        d.spawnMode = 1;
        d.templates[0].push_back(GeneratorTemplate{templ, {}});
        dens.push_back(g);
    }
    ++w.playerListRevision;
    w.updateGrid();
    std::uint32_t frame = 8;
    for (auto _ : state) {
        Fight f = sim.fight(frame);
        frame = (frame + 1) | 8u;
        for (ServerObject* g : dens) {
            g->generatorData->aliveCount = 0;
            generatorUpdate(f, *g);
        }
        // The spawned creatures leave again so that every frame spawns into the same field.
        state.PauseTiming();
        for (std::uint32_t id : w.takeNewObjectIds())
            if (ServerObject* o = w.objectById(id))
                w.deleteObject(*o);
        w.removeDeletedObjects(nullptr);
        w.removeDeletedObjects(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_GeneratorField32Players);

} // namespace
