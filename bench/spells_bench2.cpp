// Spells at work in a busy world: the lasting pass over 20 running records of
// mixed spells; the missile pass over 40 pixies and 5 magic missiles in
// flight; and a whole world step with both and 300 creatures, a third of
// them wizards that choose and cast spells, against the 1 ms goal of a
// world step. What ends (records, missiles that hit) is made again between
// frames, outside the timed part, so every frame does the same work.

#include "server/spells/creature_casting.h"
#include "server/spells/lasting_spells.h"
#include "server/world/monster_data.h"
#include "server/world/simulation.h"

#include "testdata/thing_db_builder.h"

#include "qor/tables/game_data.h"
#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace qor::server;
using Clock = std::chrono::steady_clock;

// Spells that run over frames: channelled, timed and held ones.
constexpr std::array<std::uint32_t, 10> lastingMix{8, 9, 21, 22, 24, 28, 31, 43, 56, 59};
constexpr std::uint32_t magicMissileSpell = 50;

qor::things::ThingDb benchTypes() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10", "COLLIDE = PlayerCollide"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 5000", "EXTENT = CIRCLE 12", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass(
        "Pixie", "MISSILE",
        {"SUBCLASS = MAGIC", "SPEED = 4", "EXTENT = CENTER", "COLLIDE = PixieCollide 7", "UPDATE = PixieUpdate"});
    b.addTypeOfClass(
        "MagicMissile", "MISSILE",
        {"SUBCLASS = MAGIC", "SPEED = 3", "EXTENT = CENTER", "COLLIDE = BoomCollide", "UPDATE = MagicMissileUpdate"});
    b.addTypeOfClass("Magic", "MISSILE",
                     {"SUBCLASS = MAGIC", "SPEED = 6", "EXTENT = CENTER", "COLLIDE = SpellProjectileCollide",
                      "UPDATE = SpellProjectileUpdate"});
    for (std::uint32_t id = 1; id <= 136; ++id)
        b.addSpell(id, 10).flags = 0x10;
    return b.parsed();
}

const qor::things::GameData& benchRules() {
    static const qor::things::GameData rules{
        "PixieReturnTimeout = 4;\nInversionRange = 200;\nTargetedSpellLifetime = 60;\n"
        "UnTargetedSpellLifetime = 30;\nMagicMissileDamage = 1;\nMagicMissileSplashDamage = 1;\n"
        "MagicMissileRange = 20;\nPixieDamage = 1;\nLightningRange = 300;\nPlasmaSearchTime = 40;\n"};
    return rules;
}

struct Scene {
    qor::things::ThingDb things = benchTypes();
    qor::things::MonsterRecord record;
    std::unique_ptr<Simulation> sim;
    std::vector<std::uint32_t> players, creatures;

    explicit Scene(int creatureCount) {
        record.name = "Ghoul";
        record.health = 5000;
        record.speed = 64;
        record.runMultiplier = 1.3f;
        record.meleeAttackRange = 20;
        record.meleeAttackFrame = 2;
        record.meleeAttackMinDelay = 30;
        record.meleeAttackMaxDelay = 45;
        record.missileAttackRange = 150;
        record.missileAttackFrame = 2;
        Simulation::Options o;
        o.seed = 7;
        sim = std::make_unique<Simulation>(things, o);
        World& w = *sim->world;
        w.gameData = &benchRules();
        w.thingDb = &things;
        for (int i = 0; i < 8; ++i) {
            ServerObject* p = w.createObject(things, "Hero", 800.0f + 400.0f * static_cast<float>(i % 4),
                                             1200.0f + 800.0f * static_cast<float>(i / 4));
            PlayerData& d = p->playerData.make();
            d.characterClass = 1;
            d.spellLevels.fill(3);
            d.mana = d.maxMana = 200;
            p->health = p->maxHealth = 100;
            p->team = 1;
            players.push_back(p->id);
        }
        ++w.playerListRevision;
        for (int i = 0; i < creatureCount; ++i) {
            const float x = 600.0f + static_cast<float>((i * 53) % 2400);
            const float y = 900.0f + static_cast<float>((i * 97) % 1600);
            ServerObject* c = w.createObject(things, "Ghoul", x, y);
            MonsterData& m = c->monsterData.make();
            m.monsterRecord = &record;
            m.initialAction = ai::ACTION_GUARD;
            m.aggression = 0.83f;
            m.sightRange = 300;
            m.hasAnimations = 1;
            m.animations[1] = {6, 1, 0};
            if (i % 3 == 0) {
                // A wizard: every category, a spell or two each.
                m.status |= monster_status::CAN_CAST_SPELLS;
                for (auto [bit, spell] :
                     {std::pair{27u, 4u}, {28u, 36u}, {29u, 72u}, {30u, 50u}, {30u, 24u}, {31u, 4u}})
                    m.spellFlags[spell] |= 1u << bit;
            }
            c->health = c->maxHealth = 5000;
            c->speed = c->baseSpeed = 1.5f;
            c->updating = 1;
            creatures.push_back(c->id);
        }
        w.updateGrid();
    }

    World& world() { return *sim->world; }
    Fight fight() {
        Fight f = sim->fight(world().frame);
        f.things = &things;
        return f;
    }
    ServerObject* player(std::size_t i) { return world().objectById(players[i % players.size()]); }

    // Twenty lasting spells of the mix, each by a player at a creature.
    void topUpLasting() {
        World& w = world();
        Fight f = fight();
        for (std::size_t i = w.lastingSpells.count(); i < 20; ++i) {
            ServerObject* caster = player(i);
            ServerObject* target = creatures.empty() ? caster : w.objectById(creatures[i % creatures.size()]);
            if (!caster || !target)
                continue;
            const std::uint32_t spell = lastingMix[i % lastingMix.size()];
            Spells::startLasting(f, spell, caster, caster, caster, target, target->x, target->y, 3, 0, false);
        }
    }

    // Forty pixies, five for each player, and five magic missiles in flight.
    void topUpMissiles() {
        World& w = world();
        std::array<int, 8> pixies{};
        int missiles = 0;
        for (const auto& [id, o] : w.objects) {
            if (o.deleted)
                continue;
            if (atomIs(o.typeAtom, "Pixie"))
                for (std::size_t i = 0; i < players.size(); ++i)
                    pixies[i] += o.ownerId == players[i];
            missiles += atomIs(o.typeAtom, "MagicMissile");
        }
        const std::uint32_t now = w.frame;
        for (std::size_t i = 0; i < players.size(); ++i)
            for (int k = pixies[i]; k < 5; ++k) {
                ServerObject* p = player(i);
                if (!p)
                    continue;
                ServerObject* pixie =
                    w.createObject(things, "Pixie", p->x + 20.0f * static_cast<float>(k - 2), p->y + 15.0f);
                pixie->ownerId = p->id;
                pixie->team = p->team;
                pixie->flags |= object_flag::ACTIVE;
                pixie->facing = static_cast<std::uint16_t>(k * 50);
                pixie->targetX = p->x;
                pixie->targetY = p->y;
                pixie->createdFrame = now;
            }
        for (int k = missiles; k < 5; ++k) {
            ServerObject* p = player(static_cast<std::size_t>(k));
            if (!p)
                continue;
            ServerObject* m = w.createObject(things, "MagicMissile", p->x, p->y - 20.0f);
            m->ownerId = p->id;
            m->team = p->team;
            m->flags |= object_flag::ACTIVE;
            m->facing = 192;
            m->createdFrame = now;
            m->carriedSpell = static_cast<std::int32_t>(magicMissileSpell);
        }
        w.updateGrid();
    }

    void between() {
        // What the step's end would do: the removed objects leave.
        world().removeDeletedObjects(nullptr);
        world().clientMessages.clear();
        world().soundEvents.clear();
        topUpLasting();
        topUpMissiles();
    }
};

void BM_LastingPassMixed20(benchmark::State& state) {
    Scene scene(40);
    World& w = scene.world();
    for (auto _ : state) {
        state.PauseTiming();
        ++w.frame;
        scene.between();
        state.ResumeTiming();
        Fight f = scene.fight();
        Spells::runLasting(f);
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_LastingPassMixed20)->Unit(benchmark::kMicrosecond);

void BM_MissilePassPixies40Missiles5(benchmark::State& state) {
    Scene scene(40);
    World& w = scene.world();
    for (auto _ : state) {
        state.PauseTiming();
        ++w.frame;
        scene.between();
        state.ResumeTiming();
        Fight f = scene.fight();
        w.missilePass(f);
    }
    state.SetItemsProcessed(state.iterations() * 45);
}
BENCHMARK(BM_MissilePassPixies40Missiles5)->Unit(benchmark::kMicrosecond);

// The whole world step; the mean, the 99th percentile and the worst frame in
// milliseconds against the 1 ms goal.
void BM_WorldStepSpells300Creatures(benchmark::State& state) {
    Scene scene(300);
    for (int i = 0; i < 30; ++i) { // the lists reach their working size
        scene.between();
        scene.sim->step();
    }
    std::vector<double> ms;
    ms.reserve(1 << 16);
    for (auto _ : state) {
        scene.between();
        const auto t0 = Clock::now();
        scene.sim->step();
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(took);
        if (ms.size() < ms.capacity())
            ms.push_back(took * 1000.0);
    }
    if (!ms.empty()) {
        std::sort(ms.begin(), ms.end());
        double sum = 0;
        for (double v : ms)
            sum += v;
        state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters["worst_ms"] = ms.back();
    }
}
BENCHMARK(BM_WorldStepSpells300Creatures)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
