// Items on the host: a player picks up 2,000 weapons lying round it, wields
// each in turn, and drops them all again (one iteration is the whole round).
#include "server/items/inventory.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace qor::server;

void BM_PickUpEquipDrop2000(benchmark::State& state) {
    constexpr int kItems = 2000;
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 150", "CARRYCAPACITY = 60000"});
    b.addTypeOfClass(
        "Sword", "WEAPON",
        {"SUBCLASS = SWORD", "WEIGHT = 4", "PICKUP = WeaponPickup", "DROP = WeaponDrop", "MATERIAL = METAL"});
    const qor::things::ThingDb things = b.parsed();
    Simulation::Options o;
    o.seed = 1;
    Simulation sim{things, o};
    World& w = *sim.world;
    w.thingDb = &things;
    ServerObject& hero = *w.createObject(things, "Hero", 2000, 2000);
    hero.playerData.make();
    std::vector<std::uint32_t> swords;
    for (int i = 0; i < kItems; ++i)
        swords.push_back(
            w.createObject(things, "Sword", 1900.0f + static_cast<float>(i % 50) * 4, 1900.0f + (i / 50) * 4)->id);
    const Items items = Items::of(w);
    std::int64_t taken = 0;
    for (auto _ : state) {
        for (std::uint32_t id : swords)
            taken += items.playerPickUp(hero, *w.objectById(id), true);
        for (std::uint32_t id : swords)
            items.equip(hero, *w.objectById(id));
        for (std::uint32_t id : swords) {
            ServerObject& s = *w.objectById(id);
            items.drop(hero, s, s.x, s.y);
        }
        state.PauseTiming();
        w.clientMessages.clear();
        w.soundEvents.clear();
        w.newObjectIds.clear();
        w.takenIds.clear();
        state.ResumeTiming();
    }
    if (taken != static_cast<std::int64_t>(state.iterations()) * kItems)
        state.SkipWithError("a pickup was refused");
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PickUpEquipDrop2000)->Unit(benchmark::kMillisecond);

} // namespace
