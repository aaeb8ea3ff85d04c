// Spells: the cast switch over each of the 137 spell ids in turn, and the
// frame pass over 20 running lasting spells.
#include "server/rules/seam_overrides.h"
#include "server/spells/lasting_spells.h"
#include "server/spells/spell_cast.h"
#include "server/world/player_data.h"
#include "server/world/simulation.h"

#include "testdata/thing_db_builder.h"

#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace qor::server;

qor::things::ThingDb spellTypes() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 5000", "EXTENT = CIRCLE 10"});
    for (const char* t : {"Fireball", "StrongFireball", "TitanFireball", "MagicMissile", "Magic", "Pixie"})
        b.addTypeOfClass(t, "MISSILE", {"SPEED = 64", "EXTENT = CIRCLE 5"});
    for (const char* t : {"SmallFist", "MediumFist", "LargeFist", "Meteor", "MeteorShower", "ToxicCloud", "MediumFlame",
                          "ScorchMarkFloorMediumA", "TelekinesisHand", "ArachnaphobiaFocus", "TeleportGlyph1",
                          "TeleportGlyph2", "TeleportGlyph3", "TeleportGlyph4"})
        b.addType(t);
    for (const char* t :
         {"SmallFlameCleanse", "MediumFlameCleanse", "FlameCleanse", "LargeFlameCleanse", "SmallBlueFlameCleanse",
          "MediumBlueFlameCleanse", "BlueFlameCleanse", "LargeBlueFlameCleanse"})
        b.addTypeOfClass(t, "FIRE", {"EXTENT = CIRCLE 8"});
    for (std::uint32_t id = 1; id <= 136; ++id)
        b.addSpell(id, 10);
    return b.parsed();
}

const qor::things::GameData& spellRules() {
    static const qor::things::GameData rules{
        "HasteEnchantDuration = 300;\nFireballSpeedCoeff = 1 1 1 1 1;\nMagicMissileCount = 2 3 4 5 6;\n"
        "CounterspellRange = 200;\nLesserHealAmount = 15;\nPlasmaSearchTime = 40;\nPixieCount = 2 3 4 5 6;\n"
        "EarthquakeRange = 200;\nEarthquakeDamage = 5 5 5 5 5;\nDeathRayDamage = 5;\nDeathRayOutRadius = 50;\n"
        "DeathRayInRadius = 10;\nInversionRange = 200;\nBurnDuration = 60;\n"};
    return rules;
}

// Deletes what the casts made and takes it out of the world.
void sweep(World& w, std::uint32_t keepA, std::uint32_t keepB) {
    for (auto& [id, o] : w.objects)
        if (id != keepA && id != keepB)
            o.deleted = 1;
    w.removeDeletedObjects(nullptr);
    w.updateGrid();
}

void BM_CastEachSpellId(benchmark::State& state) {
    const qor::things::ThingDb things = spellTypes();
    Simulation sim(things, Simulation::Options{});
    World& w = *sim.world;
    w.gameData = &spellRules();
    ServerObject* caster = w.spawnObject(things, "Hero", 0, 500, 500);
    PlayerData& p = caster->playerData.make();
    p.characterClass = 1;
    p.spellLevels.fill(3);
    p.maxMana = p.mana = 200;
    caster->health = caster->maxHealth = 100;
    ServerObject* target = w.spawnObject(things, "Ghoul", 0, 560, 500);
    const std::uint32_t casterId = caster->id, targetId = target->id;
    w.updateGrid();
    for (auto _ : state) {
        Fight f = sim.fight(w.frame);
        f.things = &things;
        for (std::uint32_t spell = 0; spell <= 136; ++spell) {
            ServerObject* c = w.objectById(casterId);
            ServerObject* t = w.objectById(targetId);
            benchmark::DoNotOptimize(Spells::cast(f, spell, *c, t, 0, nullptr, 900, 900, nullptr));
        }
        state.PauseTiming();
        Spells::runLasting(f);
        for (DurationSpell& r : w.lastingSpells.records)
            Spells::stopLasting(f, r);
        Spells::runLasting(f);
        w.clientMessages.clear();
        w.soundEvents.clear();
        sweep(w, casterId, targetId);
        if (ServerObject* t = w.objectById(targetId))
            t->enchantments = 0, t->health = 5000, t->poison = 0;
        ++w.frame;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 137);
}
BENCHMARK(BM_CastEachSpellId)->Unit(benchmark::kMicrosecond);

// A per-spell frame that does a little work, as a running spell would.
class BusySeams : public SeamOverrides {
public:
    int lastingFrame(Fight& fight, DurationSpell& r) override {
        if (ServerObject* target = fight.world.objectById(r.targetId))
            r.carry += target->x * 0.001f;
        return 0;
    }
};

void BM_LastingPass20(benchmark::State& state) {
    const qor::things::ThingDb things = spellTypes();
    BusySeams seams;
    Simulation::Options options;
    options.seams = &seams;
    Simulation sim(things, options);
    World& w = *sim.world;
    w.gameData = &spellRules();
    Fight f = sim.fight(0);
    f.things = &things;
    std::vector<ServerObject*> casters;
    for (int i = 0; i < 20; ++i) {
        ServerObject* c = w.spawnObject(things, "Ghoul", 0, 100.0f + 30.0f * static_cast<float>(i), 500);
        ServerObject* t = w.spawnObject(things, "Ghoul", 0, 100.0f + 30.0f * static_cast<float>(i), 560);
        Spells::startLasting(f, 24, c, c, c, t, t->x, t->y, 2, 0, false);
    }
    for (auto _ : state) {
        ++w.frame;
        Fight frame = sim.fight(w.frame);
        Spells::runLasting(frame);
        benchmark::DoNotOptimize(w.lastingSpells.records.front().carry);
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_LastingPass20);

} // namespace
