// Item prices: one price of a modified, worn quiver in a shop.
#include "server/items/item_prices.h"
#include "server/world/simulation.h"

#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qor::server;

void BM_PricePerItem(benchmark::State& state) {
    qor::things::ThingDb things;
    qor::things::ThingType& t = things.types.emplace_back();
    t.name = "Quiver";
    t.lines = {"CLASS = WEAPON", "SUBCLASS = QUIVER", "WORTH = 100"};
    things.buildIndex();
    qor::things::ModifierDb mods{"ENCHANTMENT\nSharp\nWORTH = 50;\nEND\nEND\n"};
    qor::things::GameData data{"DefaultAmmoAmount = 10;\nRepairCoefficient = 0.5;\n"};
    Simulation::Options o;
    o.seed = 1;
    Simulation sim{things, o};
    World& w = *sim.world;
    w.thingDb = &things;
    w.gameData = &data;
    ServerObject& q = *w.createObject(things, "Quiver", 0, 0);
    q.subclasses = 0x2;
    q.maxCharges = 40;
    q.charges = 25;
    q.health = 30;
    q.maxHealth = 40;
    q.modifiers = {0, 255, 0, 255};
    const PriceMultipliers shop;
    std::int32_t mode = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.price(&mods, mode, &shop, q));
        mode = (mode + 1) % 3;
    }
}
BENCHMARK(BM_PricePerItem);

} // namespace
