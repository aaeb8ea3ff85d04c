// The object builtins of map scripts: 100,000 calls through a script
// machine's stack, a mix of orders, queries, enchantments and group orders,
// in a world of 50 objects and one of 2,000. A script handle is looked up by
// its script id among the world's objects in id order: the second argument
// names the objects made first (1) or last (0).
#include "script/vm.h"
#include "server/script/object_builtins.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

qor::things::ThingDb builtinTypes() {
    qor::things::ThingDb db;
    auto add = [&](std::string name, std::vector<std::string> lines) {
        qor::things::ThingType& t = db.types.emplace_back();
        t.name = std::move(name);
        t.lines = std::move(lines);
    };
    add("Ghoul", {"CLASS = MONSTER", "SUBCLASS = MEDIUM_MONSTER", "EXTENT = CIRCLE 12", "HEALTH = 60"});
    add("Barrel", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 10", "HEALTH = 40"});
    db.buildIndex();
    return db;
}

struct Call {
    unsigned id;
    std::vector<std::int32_t> args;
};

std::int32_t word(float f) {
    return std::bit_cast<std::int32_t>(f);
}

void objectBuiltins(benchmark::State& state) {
    const auto objects = static_cast<int>(state.range(0));
    const qor::things::ThingDb things = builtinTypes();
    qor::server::Simulation::Options o;
    o.stepsPerFrame = 1;
    qor::server::Simulation sim(things, o);
    qor::server::World& w = *sim.world;
    std::vector<qor::server::ServerObject*> made;
    for (int i = 0; i < objects; ++i) {
        qor::server::ServerObject* obj =
            w.createObject(things, i % 2 ? "Barrel" : "Ghoul", 500.0f + (i % 40) * 30, 500.0f + (i / 40) * 30);
        if (obj->hasClass(qor::server::object_class::MONSTER) && !obj->monsterData)
            obj->monsterData.make();
        made.push_back(obj);
    }
    const std::size_t first = state.range(1) ? 0 : made.size() - 2;
    const auto ghoul = static_cast<std::int32_t>(made[first]->scriptId);
    const auto barrel = static_cast<std::int32_t>(made[first + 1]->scriptId);
    made[first + 1]->ownerId = made[first]->id;
    qor::server::ObjectGroup group;
    group.id = 1;
    for (int i = 0; i < 8 && i < objects; i += 2)
        group.members.push_back(made[static_cast<std::size_t>(i)]->id);
    w.groups.push_back(group);

    qor::script::Vm vm;
    const std::int32_t monster = static_cast<std::int32_t>(vm.addString("MONSTER"));
    const std::int32_t hasted = static_cast<std::int32_t>(vm.addString("ENCHANT_HASTED"));
    const std::vector<Call> calls = {
        {70, {ghoul, 300}},                        // LookWithAngle
        {83, {ghoul}},                             // CurrentHealth
        {79, {barrel, monster}},                   // HasClass
        {97, {ghoul, word(700), word(800)}},       // Walk
        {166, {ghoul, 30}},                        // PauseObject
        {105, {barrel, ghoul}},                    // IsOwnedBy
        {57, {ghoul, hasted, word(1.0f)}},         // Enchant
        {81, {ghoul, hasted}},                     // HasEnchant
        {98, {1, word(600), word(600)}},           // GroupWalk
        {72, {barrel, word(2), word(0), word(0)}}, // PushObject
    };
    qor::server::ObjectBuiltinState builtinState;
    constexpr int kCalls = 100000;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            const Call& c = calls[static_cast<std::size_t>(i) % calls.size()];
            vm.sp = 0;
            for (std::int32_t a : c.args)
                vm.push(a);
            benchmark::DoNotOptimize(qor::server::objectBuiltin(w, c.id, vm, builtinState));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(objectBuiltins)->Args({50, 1})->Args({2000, 1})->Args({2000, 0})->Unit(benchmark::kMillisecond);

} // namespace
