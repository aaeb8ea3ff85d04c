// The contact pass: 2,000 contacts of one frame (creatures against each
// other, against damaging scenery, triggers and walls) run through their
// collide handlers and the touch rules.
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/object_records.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

qor::things::ThingDb contactTypes() {
    qor::things::ThingDb db;
    auto add = [&](std::string name, std::vector<std::string> lines) {
        qor::things::ThingType& t = db.types.emplace_back();
        t.name = std::move(name);
        t.lines = std::move(lines);
    };
    add("Ghoul", {"CLASS = MONSTER", "EXTENT = CIRCLE 12", "HEALTH = 60", "COLLIDE = MonsterCollide"});
    add("Spikes", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 10", "COLLIDE = DamageCollide 1 0 DAMAGE_BLADE"});
    add("Plate", {"CLASS = TRIGGER", "EXTENT = BOX 20 20", "COLLIDE = TriggerCollide"});
    db.buildIndex();
    return db;
}

void BM_RunContacts(benchmark::State& state) {
    using namespace qor::server;
    qor::things::ThingDb things = contactTypes();
    Simulation::Options options;
    options.seed = 1;
    Simulation sim(things, options);
    World& w = *sim.world;
    std::vector<ServerObject*> ghouls, scenery;
    std::minstd_rand place(7);
    std::uniform_real_distribution<float> at(100, 5000);
    for (int i = 0; i < 500; ++i) {
        ghouls.push_back(w.createObject(things, "Ghoul", at(place), at(place)));
        scenery.push_back(w.createObject(things, i % 2 ? "Spikes" : "Plate", at(place), at(place)));
    }
    for (ServerObject* o : scenery)
        if (o->collideAtom && o->collideAtom->view() == "TriggerCollide")
            o->triggerData.make();
    std::vector<ContactEvent> contacts;
    for (int i = 0; i < 2000; ++i) {
        ServerObject* g = ghouls[static_cast<std::size_t>(i) % ghouls.size()];
        switch (i % 4) {
            case 0:
                contacts.push_back({g->id, ghouls[(static_cast<std::size_t>(i) * 7 + 1) % ghouls.size()]->id, 0, 0});
                break;
            case 1:
            case 2:
                contacts.push_back({g->id, scenery[static_cast<std::size_t>(i) % scenery.size()]->id, 0, 0});
                break;
            default:
                contacts.push_back({g->id, 0xFFFFFFFF, 0, 0});
                break;
        }
    }
    std::minstd_rand rng(1);
    std::uint32_t frame = 1;
    for (auto _ : state) {
        Fight fight{w, rng, frame, &things, nullptr, nullptr};
        fight.runContacts(contacts);
        frame += 2; // odd frames: the spikes bite
        for (ServerObject* g : ghouls)
            g->health = 60;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(contacts.size()));
}
BENCHMARK(BM_RunContacts)->Unit(benchmark::kMicrosecond);

} // namespace
