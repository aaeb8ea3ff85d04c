// The group walk of map scripts' group orders over 500 creatures: one object
// group of 500, and 500 spread over 10 object groups below a group of groups;
// with the cheapest step (the aggression level) and with an order that
// rewrites each creature's action stack (idle).
#include "server/maps/group_ops.h"
#include "server/world/monster_data.h"
#include "server/world/simulation.h"

#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qor::server::ObjectGroup;
using qor::server::ServerObject;
using qor::server::Simulation;
using qor::server::World;

constexpr int members = 500;

qor::things::ThingDb groupTypes() {
    qor::things::ThingDb db;
    qor::things::ThingType& t = db.types.emplace_back();
    t.name = "Ghoul";
    t.lines = {"CLASS = MONSTER", "EXTENT = CIRCLE 10", "HEALTH = 60"};
    db.buildIndex();
    return db;
}

struct Army {
    qor::things::ThingDb things = groupTypes();
    std::unique_ptr<Simulation> sim;

    explicit Army(bool nested) {
        sim = std::make_unique<Simulation>(things, Simulation::Options{});
        World& w = *sim->world;
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < members; ++i) {
            ServerObject* o = w.spawnObject(things, "Ghoul", 1, 100.0f + static_cast<float>(i % 40) * 20,
                                            100.0f + static_cast<float>(i / 40) * 20);
            if (!o->monsterData)
                o->monsterData.make();
            o->unplaced = 0;
            w.setLinkId(*o, o->id);
            ids.push_back(o->id);
        }
        if (!nested) {
            w.groups.push_back(ObjectGroup{1, "army", 0, ids, {}});
            return;
        }
        std::vector<std::uint32_t> squads;
        for (std::uint32_t s = 0; s < 10; ++s) {
            std::vector<std::uint32_t> part(ids.begin() + s * 50, ids.begin() + (s + 1) * 50);
            w.groups.push_back(ObjectGroup{100 + s, "squad", 0, part, {}});
            squads.push_back(100 + s);
        }
        w.groups.push_back(ObjectGroup{1, "army", 3, squads, {}});
    }
};

void BM_GroupAggression(benchmark::State& state) {
    Army army(state.range(0) != 0);
    qor::server::Fight ctx = army.sim->fight(1);
    float level = 0;
    for (auto _ : state) {
        qor::server::groupAggressionLevel(ctx, 1, level);
        level = level > 0.9f ? 0 : level + 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * members);
}
BENCHMARK(BM_GroupAggression)->Arg(0)->Arg(1);

void BM_CreatureGroupIdle(benchmark::State& state) {
    Army army(state.range(0) != 0);
    qor::server::Fight ctx = army.sim->fight(1);
    for (auto _ : state) {
        qor::server::creatureGroupHunt(ctx, 1);
        qor::server::creatureGroupIdle(ctx, 1);
    }
    state.SetItemsProcessed(state.iterations() * members * 2);
}
BENCHMARK(BM_CreatureGroupIdle)->Arg(0)->Arg(1);

} // namespace
