// The world step of a full game: a stock-size map (5950 units square) from
// the builder with walls and doors, 32 players driven by scripted input as
// their clients would send it, 500 creatures and 2,000 items and missiles;
// and the crowd of a real map, with archers among the creatures shooting
// arrows at the players.
// Mean and 99th percentile per frame at 1 and 4 steps a frame (the goal is
// under 1 ms), the time of each phase of the step, and the allocations of a
// steady frame (the goal is none beyond messages: each queued message is one
// allocation, its bytes, and allocs_beyond_messages counts the rest).

#include "bench/ghoul_record.h"
#include "bench/heap_counter.h"
#include "bench/thread_cpu.h"
#include "bench/walled_map.h"
#include "server/motion/path_search.h"
#include "server/players/player_input.h"
#include "server/script/world_script.h"
#include "server/world/handler_atom.h"
#include "server/world/monster_data.h"
#include "server/world/player_action.h"
#include "server/world/player_record.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_file.h"
#include "qor/net/player_input.h"
#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"
#include "script/compile.h"
#include "script/object_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using qor::testdata::MapBuilder;

qor::things::ThingDb benchThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 3"});
    b.addTypeOfClass(
        "Ghoul", "MONSTER",
        {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "SPEED = 2", "CREATE = MonsterCreate"});
    b.addTypeOfClass(
        "Archer", "MONSTER",
        {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "SPEED = 2", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Arrow", "MISSILE", {"SPEED = 32", "EXTENT = CENTER"});
    // What the archers shoot: a hit takes 1 from a player, as a ghoul's bite.
    b.addTypeOfClass("ArcherArrow", "MISSILE", {"SPEED = 24", "EXTENT = CENTER", "COLLIDE = MonsterArrowCollide 1 1"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "EXTENT = CIRCLE 4"});
    b.addWall("Stone", 1, 20);
    b.addFloor("Plain");
    return b.parsed();
}

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = benchThings();
    return db;
}

// Walls round the edge and in every eighth row with a gap every 16 cells,
// doors in some gaps, 500 creatures and 1,000 potions on the floor.
// At other counts the creatures spread over the same map, so a larger
// count is a denser map: what the search around each creature meets grows
// with it, as it does in a crowded game. With archerEvery n, every n-th
// creature is an archer. With a script, the map carries the compiled
// script whose handlers the creatures are given (mapScriptSource).
qor::map::MapFile buildMap(int creatures, int archerEvery, const std::vector<std::uint8_t>* script) {
    MapBuilder b;
    if (script)
        b.script = *script;
    qor::bench::addWalledGrid(b);
    std::uint32_t extent = qor::bench::addGapDoors(b, 1);
    const int columns = creatures == 500 ? 25 : std::max(1, static_cast<int>(std::sqrt(creatures * 1.25)));
    const int rows = (creatures + columns - 1) / columns;
    const float dx = 5750.0f / static_cast<float>(columns);
    const float dy = 5800.0f / static_cast<float>(std::max(rows, 1));
    for (int i = 0; i < creatures; ++i)
        b.addObject(archerEvery > 0 && i % archerEvery == archerEvery - 1 ? "Archer" : "Ghoul", extent++,
                    100 + static_cast<float>(i % columns) * dx, 100 + static_cast<float>(i / columns) * dy);
    for (int i = 0; i < 1000; ++i)
        b.addObject("Potion", extent++, static_cast<float>(70 + (i % 50) * 117),
                    static_cast<float>(60 + (i / 50) * 290));
    // The object the script names, last on the map.
    if (script)
        b.addObject("Potion", extent++, 2975, 2975).details.emplace().scriptName = "Shrine";
    return b.build();
}

// A map script as a quest map's: its creatures count what they see, what
// hits them and their dead, and the handlers ask the world about the
// creature and the one it met, strike the creatures of the other side, name
// an object of the map (the shrine, moved to where each creature dies), set
// timers and keep score in globals the bench reads back (handler_runs and
// the rest).
constexpr const char* mapScriptSource = R"(
int seen;
int hits;
int deaths;
int lost;
int looked;
int focus;
int heard;
int later;
float nearest;
void Later(int n)
{
    later = later + n;
}
void Seen()
{
    seen = seen + 1;
    float d = Distance(GetObjectX(self), GetObjectY(self), GetObjectX(other), GetObjectY(other));
    if (d < nearest)
        nearest = d;
    if (seen % 4 == 0)
        FrameTimerWithArg(30, 1, Later);
    // The map's curse: a creature that sees a creature of the other side
    // now and then strikes it from afar, so the crowd is hurt and dies.
    if (seen % 3 == 0 && HasClass(other, "MONSTER"))
        Damage(other, self, 10, 0);
}
void Hit()
{
    hits = hits + 1;
    if (IsObjectOn(Object("Shrine")))
        looked = looked + 0;
    float d = Distance(GetObjectX(self), GetObjectY(self), GetObjectX(other), GetObjectY(other));
    if (d < nearest)
        nearest = d;
}
void Died()
{
    deaths = deaths + 1;
    FrameTimerWithArg(15, 2, Later);
    MoveObject(Object("Shrine"), GetObjectX(self), GetObjectY(self));
}
void Lost()
{
    lost = lost + 1;
}
void Looking()
{
    looked = looked + 1;
}
void Focus()
{
    focus = focus + 1;
}
void Heard()
{
    heard = heard + 1;
}
void MapInitialize()
{
    nearest = 100000.0;
}
)";

// The globals above in their order after the four predefined ones.
constexpr std::array<const char*, 8> mapScriptCounters = {"seen",   "hits",  "deaths", "lost",
                                                          "looked", "focus", "heard",  "later"};

const std::vector<std::uint8_t>& mapScriptBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        qor::script::CompileResult compiled = qor::script::compile(mapScriptSource, {});
        if (!compiled.program)
            throw std::runtime_error("the bench's map script does not compile");
        return qor::script::writeProgram(*compiled.program);
    }();
    return bytes;
}

const qor::map::MapFile& stockMap(int creatures = 500, int archerEvery = 0, bool scripted = false) {
    static std::map<std::tuple<int, int, bool>, qor::map::MapFile> maps;
    const std::tuple key{creatures, archerEvery, scripted};
    auto it = maps.find(key);
    if (it == maps.end())
        it = maps.emplace(key, buildMap(creatures, archerEvery, scripted ? &mapScriptBytes() : nullptr)).first;
    return it->second;
}

// An archer: no bite, arrows at players up to 300 units away.
qor::things::MonsterRecord archerRecord() {
    qor::things::MonsterRecord r = qor::bench::ghoulRecord();
    r.name = "Archer";
    r.meleeAttackRange = 0;
    r.meleeAttackDamage = 0;
    r.missileName = "ArcherArrow";
    r.missileAttackRange = 300;
    r.missileAttackFrame = 3;
    r.missileAttackMinDelay = 30;
    r.missileAttackMaxDelay = 60;
    return r;
}

struct Game {
    std::unique_ptr<qor::server::Simulation> sim;
    std::vector<std::uint32_t> players;
    std::vector<qor::net::ControlEntry> batch;
    std::uint32_t frame = 0;
};

// The controls of player i at a frame: mostly walking and turning, an
// attack every 20 frames, a jump every 45, spell gestures now and then.
void queueScriptedInput(Game& g) {
    qor::server::World& w = *g.sim->world;
    for (std::size_t i = 0; i < g.players.size(); ++i) {
        qor::server::ServerObject* p = w.objectById(g.players[i]);
        if (!p)
            continue;
        const std::uint32_t t = g.frame + static_cast<std::uint32_t>(i) * 7;
        g.batch.clear();
        g.batch.push_back({1, static_cast<std::int32_t>((t / 30) * 37 % 256)});
        g.batch.push_back({2, 0});
        if (t % 20 == 0)
            g.batch.push_back({6, 0});
        if (t % 45 == 0)
            g.batch.push_back({7, 0});
        if (t % 90 == 10)
            g.batch.push_back({18, 0});
        p->playerData->cursorX = p->x + static_cast<float>((t % 200));
        p->playerData->cursorY = p->y;
        qor::server::queuePlayerInput(*p, g.batch);
    }
}

std::unique_ptr<Game> makeGame(std::uint32_t steps, int creatures = 500, float sight = 400, int archerEvery = 0,
                               bool scripted = false) {
    auto g = std::make_unique<Game>();
    qor::server::Simulation::Options o;
    o.stepsPerFrame = steps;
    o.flags = 0x2100;
    g->sim = std::make_unique<qor::server::Simulation>(things(), o);
    qor::server::Simulation& sim = *g->sim;
    sim.loadMap(stockMap(creatures, archerEvery, scripted), "bench");
    // Animation timing of a player's art.
    auto& a = sim.playerAnimations.entries;
    a[3] = {8, 1};  // JUMP
    a[4] = {10, 1}; // WALK
    a[6] = {10, 0}; // RUN
    a[23] = {6, 0}; // punches
    a[24] = {6, 0};
    a[25] = {8, 0};
    a[27] = {8, 0}; // SWORD_STRIKE
    qor::server::World& w = *sim.world;
    for (int i = 0; i < 32; ++i) {
        qor::server::ServerObject* p = w.createObject(things(), "Hero", static_cast<float>(300 + (i % 8) * 700),
                                                      static_cast<float>(250 + (i / 8) * 1400));
        qor::server::resetPlayerRecord(w, *p, static_cast<std::uint8_t>(i % 3), w.flags, 1);
        p->playerData->slot = static_cast<std::uint8_t>(i);
        p->maxHealth = p->health = 150;
        p->carryCapacity = 500;
        p->baseSpeed = p->speed = 3; // no class table here to give it one
        p->playerData->strength = 60;
        if (i % 2) {
            qor::server::ServerObject* sword = w.createObject(things(), "Sword", p->x, p->y);
            p->inventory.push_back(sword->id);
            sword->holderId = p->id;
            p->playerData->weaponId = sword->id;
            p->playerData->weaponClasses = 0x100;
        }
        g->players.push_back(p->id);
    }
    // The creatures think: a monster record each, guarding where they stand
    // until a player comes in sight.
    static const qor::things::MonsterRecord ghoul = qor::bench::ghoulRecord();
    static const qor::things::MonsterRecord archer = archerRecord();
    std::size_t ghouls = 0, rivals = 0;
    for (auto& [id, o] : w.objects) {
        if (o.typeAtom == nullptr || (o.typeAtom->name != "Ghoul" && o.typeAtom->name != "Archer"))
            continue;
        const bool shoots = o.typeAtom->name == "Archer";
        qor::server::MonsterData& m = o.monsterData ? *o.monsterData : o.monsterData.make();
        m.monsterRecord = shoots ? &archer : &ghoul;
        m.initialAction = qor::server::ai::ACTION_GUARD;
        m.aggression = 0.83f;
        m.sightRange = sight;
        m.hasAnimations = 1;
        m.animations[1] = {6, 1, 0};
        m.animations[3] = {6, 1, 0}; // the shot
        // Among archers, every other ghoul raises its guard at an arrow
        // flying at it, as the swordsmen of a real map do.
        if (archerEvery > 0 && !shoots && ghouls++ % 2 == 1) {
            m.status |= qor::server::monster_status::CAN_BLOCK;
            m.animations[5] = {4, 1, 0}; // the block
            m.animations[6] = {4, 1, 0}; // and its end
        }
        // The map script's handlers, in the creature's slots: enemy seen,
        // death, looking, focus, hit, heard and enemy lost. One creature in
        // eight is of a rival side, so the crowd fights among itself too:
        // creatures meet, strike and die among the players.
        if (scripted) {
            if (rivals++ % 8 == 7)
                o.team = 1;
            static const std::array<std::pair<std::size_t, const char*>, 7> slots = {
                {{0, "Seen"}, {1, "Died"}, {2, "Looking"}, {3, "Focus"}, {4, "Hit"}, {7, "Heard"}, {9, "Lost"}}};
            for (const auto& [slot, name] : slots)
                m.handlers[slot].atom = qor::server::handlerAtom(name);
        }
        o.updating = 1;
        w.unlinkObject(o); // onto the update list
    }
    // 1,000 missiles in flight; a scripted map's crowd has none of these
    // hanging in the air, which the creatures would dodge all game instead
    // of meeting.
    for (int i = 0; i < (scripted ? 0 : 1000); ++i) {
        qor::server::ServerObject* arrow = w.createObject(things(), "Arrow", static_cast<float>(200 + (i % 40) * 140),
                                                          static_cast<float>(200 + (i / 40) * 220));
        arrow->vx = (i % 2) ? 0.05f : -0.05f;
    }
    // A few frames first: the per-frame lists and queues reach their size.
    for (int i = 0; i < 16; ++i) {
        queueScriptedInput(*g);
        for (std::uint32_t s = 0; s < steps; ++s)
            sim.step();
        ++g->frame;
        w.clientMessages.clear();
        w.soundEvents.clear();
    }
    return g;
}

void worldStepFullGame(benchmark::State& state) {
    const auto steps = static_cast<std::uint32_t>(state.range(0));
    auto g = makeGame(steps);
    qor::server::Simulation& sim = *g->sim;
    std::vector<double> ms;
    ms.reserve(1 << 16);
    std::uint64_t allocated = 0, frames = 0, messages = 0;
    // The second half of the run, when the kept lists have reached their size.
    std::uint64_t lateAllocated = 0, lateFrames = 0, lateMessages = 0;
    const std::uint64_t lateFrom = static_cast<std::uint64_t>(state.max_iterations) / 2;
    for (auto _ : state) {
        queueScriptedInput(*g);
        const std::uint64_t before = qor::bench::allocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        for (std::uint32_t s = 0; s < steps; ++s)
            sim.step();
        const auto t1 = std::chrono::steady_clock::now();
        const std::uint64_t made = qor::bench::allocationCount() - before;
        allocated += made;
        messages += sim.world->clientMessages.size();
        if (frames >= lateFrom) {
            lateAllocated += made;
            lateMessages += sim.world->clientMessages.size();
            ++lateFrames;
        }
        ++frames;
        ++g->frame;
        // The host sends and drops these after each frame.
        sim.world->clientMessages.clear();
        sim.world->soundEvents.clear();
        if (ms.size() < ms.capacity())
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        double sum = 0;
        for (double v : ms)
            sum += v;
        state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocated) / static_cast<double>(frames) : 0;
    state.counters["messages_per_frame"] = frames ? static_cast<double>(messages) / static_cast<double>(frames) : 0;
    // A message to clients is its own bytes, one allocation: what a frame
    // allocates beyond that is what the goal of none counts.
    state.counters["allocs_beyond_messages"] =
        frames ? (static_cast<double>(allocated) - static_cast<double>(messages)) / static_cast<double>(frames) : 0;
    state.counters["allocs_beyond_messages_late"] =
        lateFrames
            ? (static_cast<double>(lateAllocated) - static_cast<double>(lateMessages)) / static_cast<double>(lateFrames)
            : 0;
    state.counters["objects"] = static_cast<double>(sim.world->objects.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(worldStepFullGame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
// A fixed run of one game, the same frames each time: for instruction counts
// and for comparing two builds frame for frame.
BENCHMARK(worldStepFullGame)->Name("worldStepFullGame/steady")->Arg(1)->Iterations(2000)->Unit(benchmark::kMillisecond);

// The step's profiled phases, by index.
constexpr std::array<const char*, qor::server::profilePhaseCount> phaseNames = {
    "frame",         "sub_step",    "grid_relink",  "rules",        "client_work",
    "end_of_frame",  "player_list", "player_pre",   "players",      "ai",
    "other_updates", "update_loop", "projectiles",  "contact_step", "contacts",
    "commit",        "free_motion", "secret_walls", "mode_rules",   "lasting_spells",
    "abilities",     "deletions",   "p22",          "p23",          "p24",
    "p25",           "p26",         "p27"};

// The same game with the step's profiling on: microseconds per frame in
// each phase that took time.
void worldStepPhases(benchmark::State& state) {
    const auto& names = phaseNames;
    auto g = makeGame(1);
    qor::server::Simulation& sim = *g->sim;
    sim.profiling = true;
    sim.profile = {};
    std::uint64_t frames = 0;
    for (auto _ : state) {
        queueScriptedInput(*g);
        sim.step();
        ++g->frame;
        ++frames;
        sim.world->clientMessages.clear();
        sim.world->soundEvents.clear();
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        if (sim.profile[i].count)
            state.counters[std::string(names[i]) + "_us"] =
                sim.profile[i].seconds * 1e6 / static_cast<double>(std::max<std::uint64_t>(frames, 1));
}
BENCHMARK(worldStepPhases)->Unit(benchmark::kMillisecond);

// How the step grows with the creatures: the same game at 100 to 4,000
// thinking creatures. per_creature_us is the frame over the count,
// so a search that grows with its work keeps it level.
// The goals at 2,000 and 4,000 creatures: a mean under 2 ms and a 99th
// percentile under 3 ms at 2,000, and 4,000 within 2.3 times 2,000 (the
// ratio printed by the 4,000 run against the 2,000 run of the same process,
// by the thread's CPU time, which a busy machine moves less).
constexpr double goalMeanMs = 2.0, goalP99Ms = 3.0, goalScale = 2.3;

void stepAtScale(benchmark::State& state, float sight, int archerEvery = 0, bool scripted = false) {
    const int creatures = static_cast<int>(state.range(0));
    auto g = makeGame(1, creatures, sight, archerEvery, scripted);
    qor::server::Simulation& sim = *g->sim;
    std::vector<double> ms, cpu;
    ms.reserve(1 << 14);
    cpu.reserve(1 << 14);
    std::uint64_t beyondMessages = 0, steadyBeyondMessages = 0, frames = 0, plans = 0, planCells = 0, plansRanOut = 0;
    // The first frames after the load, apart: the crowd's first plans and
    // the frame lists' first growth fall in them.
    constexpr std::uint64_t firstFrames = 100;
    double firstFramesWorst = 0;
    std::uint32_t lastPlanFrame = ~0u;
    for (auto _ : state) {
        queueScriptedInput(*g);
        const std::uint64_t before = qor::bench::allocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = qor::bench::threadCpuMs();
        sim.step();
        const double cpu1 = qor::bench::threadCpuMs();
        const auto t1 = std::chrono::steady_clock::now();
        if (cpu.size() < cpu.capacity())
            cpu.push_back(cpu1 - cpu0);
        // The plans of this frame: a frame that planned nothing leaves the
        // counts of an earlier one.
        if (const qor::server::NavGrid* nav = sim.world->navGrid.get(); nav && nav->planFrame != lastPlanFrame) {
            lastPlanFrame = nav->planFrame;
            plans += nav->plansThisFrame;
            planCells += nav->planNodes;
            plansRanOut += nav->plansRanOut ? 1 : 0;
        }
        const std::uint64_t beyond = qor::bench::allocationCount() - before - sim.world->clientMessages.size();
        beyondMessages += beyond;
        const double frameMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        if (frames < firstFrames)
            firstFramesWorst = std::max(firstFramesWorst, frameMs);
        else
            steadyBeyondMessages += beyond;
        ++frames;
        ++g->frame;
        sim.world->clientMessages.clear();
        sim.world->soundEvents.clear();
        if (ms.size() < ms.capacity())
            ms.push_back(frameMs);
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        double sum = 0;
        for (double v : ms)
            sum += v;
        const double mean = sum / static_cast<double>(ms.size());
        state.counters["mean_ms"] = mean;
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters["per_creature_us"] = 1e3 * mean / creatures;
        // The worst frame: a frame in which many creatures plan their ways
        // at once shows here before it moves the mean.
        state.counters["max_ms"] = ms.back();
    }
    // The same by the thread's CPU time, which a busy machine moves less.
    std::sort(cpu.begin(), cpu.end());
    if (!cpu.empty()) {
        double sum = 0;
        for (double v : cpu)
            sum += v;
        state.counters["cpu_mean_ms"] = sum / static_cast<double>(cpu.size());
        state.counters["cpu_p99_ms"] = cpu[std::min(cpu.size() - 1, cpu.size() * 99 / 100)];
        state.counters["cpu_max_ms"] = cpu.back();
        // The 2,000 run's mean, by sight range and archers, for the 4,000
        // run's ratio.
        static std::map<std::tuple<float, int, bool>, double> at2000;
        const std::tuple key{sight, archerEvery, scripted};
        const double cpuMean = state.counters["cpu_mean_ms"];
        if (creatures == 2000) {
            at2000[key] = cpuMean;
            state.counters["goal_mean_ms"] = goalMeanMs;
            state.counters["goal_p99_ms"] = goalP99Ms;
        } else if (creatures == 4000) {
            if (const auto it = at2000.find(key); it != at2000.end() && it->second > 0)
                state.counters["cpu_mean_to_2000"] = cpuMean / it->second;
            state.counters["goal_to_2000"] = goalScale;
        }
    }
    state.counters["allocs_beyond_messages"] =
        frames ? static_cast<double>(beyondMessages) / static_cast<double>(frames) : 0;
    state.counters["allocs_beyond_messages_late"] =
        frames > firstFrames ? static_cast<double>(steadyBeyondMessages) / static_cast<double>(frames - firstFrames)
                             : 0;
    state.counters["first_100_frames_max_ms"] = firstFramesWorst;
    // The walking plans a frame takes, the cells their searches take, and
    // the share of frames whose plans ran out (some walkers waiting).
    const double perFrame = frames ? 1.0 / static_cast<double>(frames) : 0;
    state.counters["plans_per_frame"] = static_cast<double>(plans) * perFrame;
    state.counters["plan_cells_per_frame"] = static_cast<double>(planCells) * perFrame;
    state.counters["plans_ran_out"] = static_cast<double>(plansRanOut) * perFrame;
    std::size_t engaged = 0, inFlight = 0, hurt = 0;
    for (const auto& [id, c] : sim.world->objects) {
        engaged += c.monsterData && c.monsterData->enemy != 0 ? 1 : 0;
        hurt += c.health < c.maxHealth ? 1 : 0;
        inFlight += c.typeAtom && c.typeAtom->name == "ArcherArrow" && !c.deleted ? 1 : 0;
    }
    state.counters["creatures_with_an_enemy"] = static_cast<double>(engaged);
    if (scripted)
        state.counters["creatures_hurt"] = static_cast<double>(hurt);
    // The world as the run leaves it (ids, places, health), 48 bits of its
    // hash: two builds that step the same frames print the same number.
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::uint64_t v) {
        for (int i = 0; i < 8; ++i, v >>= 8)
            hash = (hash ^ (v & 0xFF)) * 1099511628211ull;
    };
    for (const auto& [id, c] : sim.world->objects) {
        std::uint32_t x = 0, y = 0;
        std::memcpy(&x, &c.x, 4);
        std::memcpy(&y, &c.y, 4);
        mix(id);
        mix((static_cast<std::uint64_t>(x) << 32) | y);
        mix(static_cast<std::uint64_t>(c.health));
    }
    state.counters["world_hash"] = static_cast<double>(hash & ((std::uint64_t{1} << 48) - 1));
    if (archerEvery > 0)
        state.counters["arrows_in_flight"] = static_cast<double>(inFlight);
    // What the map script's handlers counted: they ran as creatures met,
    // were hit and died.
    if (auto* script = dynamic_cast<qor::server::WorldScript*>(sim.scriptHost.get())) {
        const std::span<const std::int32_t> globals = script->host().vm.globals();
        double runs = 0;
        for (std::size_t i = 0; i < mapScriptCounters.size() && 4 + i < globals.size(); ++i) {
            state.counters[std::string("script_") + mapScriptCounters[i]] = globals[4 + i];
            if (i + 1 < mapScriptCounters.size()) // all but the timers' count
                runs += globals[4 + i];
        }
        state.counters["handler_runs"] = runs;
        state.counters["script_timers_pending"] = static_cast<double>(script->host().timers.size());
    }
}

void worldStepAtScale(benchmark::State& state) {
    stepAtScale(state, 400);
}
BENCHMARK(worldStepAtScale)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(1500)
    ->Unit(benchmark::kMillisecond);

// The same with creatures that see 1,200 units, across a room or two: most
// of the crowd has a player for its enemy (about 850 of 2,000), chasing and
// planning its way, as in a crowded game where the players are in among the
// creatures.
void worldStepEngagedAtScale(benchmark::State& state) {
    stepAtScale(state, 1200);
}
BENCHMARK(worldStepEngagedAtScale)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(1500)
    ->Unit(benchmark::kMillisecond);

// The crowd of a real map: the engaged crowd with one creature in three an
// archer, shooting at the players it sees within 300 units, its arrows in
// flight among the crowd (arrows_in_flight counts them at the end of the
// run), and every other ghoul blocking the arrows it sees coming.
// The goals are those above: at 2,000 a mean under 2 ms, and 4,000 within
// 2.3 times 2,000.
void worldStepCrowdAtScale(benchmark::State& state) {
    stepAtScale(state, 1200, 3);
}
BENCHMARK(worldStepCrowdAtScale)->Arg(2000)->Arg(4000)->Iterations(1500)->Unit(benchmark::kMillisecond);

// The crowd of a quest map: the engaged crowd with archers, and the map's
// compiled script giving every creature handlers (enemy seen, hit, death,
// enemy lost and the rest) that run as creatures meet, fight and die, set
// timers and ask the world about the creatures. The goal: 4,000 within 2.2
// times 2,000.
void worldStepScriptedAtScale(benchmark::State& state) {
    stepAtScale(state, 1200, 3, true);
    if (state.range(0) == 4000)
        state.counters["goal_to_2000"] = 2.2;
}
BENCHMARK(worldStepScriptedAtScale)->Arg(2000)->Arg(4000)->Iterations(1500)->Unit(benchmark::kMillisecond);

// What makes the slowest frames of the engaged crowd slow: with the step's
// profiling on, the slowest 1 % of the frames against the others, by the
// microseconds each phase took in them (slow_<phase>_us and rest_<phase>_us,
// for the phases over 20 us in either) and the cells their plans searched.
void slowFrames(benchmark::State& state, int archerEvery, bool scripted) {
    const int creatures = static_cast<int>(state.range(0));
    auto g = makeGame(1, creatures, 1200, archerEvery, scripted);
    qor::server::Simulation& sim = *g->sim;
    sim.profiling = true;
    sim.profile = {};
    struct Frame {
        double ms = 0;
        std::uint64_t planCells = 0, plans = 0;
        std::array<double, qor::server::profilePhaseCount> phases{};
    };
    std::vector<Frame> frames;
    frames.reserve(1 << 12);
    std::uint32_t lastPlanFrame = ~0u;
    for (auto _ : state) {
        queueScriptedInput(*g);
        const auto before = sim.profile;
        const auto t0 = std::chrono::steady_clock::now();
        sim.step();
        const auto t1 = std::chrono::steady_clock::now();
        Frame f;
        f.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        for (std::size_t i = 0; i < f.phases.size(); ++i)
            f.phases[i] = (sim.profile[i].seconds - before[i].seconds) * 1e6;
        if (const qor::server::NavGrid* nav = sim.world->navGrid.get(); nav && nav->planFrame != lastPlanFrame) {
            lastPlanFrame = nav->planFrame;
            f.planCells = nav->planNodes;
            f.plans = nav->plansThisFrame;
        }
        if (frames.size() < frames.capacity())
            frames.push_back(f);
        ++g->frame;
        sim.world->clientMessages.clear();
        sim.world->soundEvents.clear();
    }
    // The first frames after the load are apart: the crowd's first plans.
    constexpr std::size_t firstFrames = 100;
    if (frames.size() <= firstFrames + 100)
        return;
    frames.erase(frames.begin(), frames.begin() + firstFrames);
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.ms > b.ms; });
    const std::size_t slow = std::max<std::size_t>(frames.size() / 100, 1);
    auto mean = [&](std::size_t from, std::size_t to, auto&& value) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i)
            sum += value(frames[i]);
        return sum / static_cast<double>(to - from);
    };
    auto both = [&](const std::string& name, auto&& value) {
        state.counters["slow_" + name] = mean(0, slow, value);
        state.counters["rest_" + name] = mean(slow, frames.size(), value);
    };
    both("ms", [](const Frame& f) { return f.ms; });
    both("plan_cells", [](const Frame& f) { return static_cast<double>(f.planCells); });
    both("plans", [](const Frame& f) { return static_cast<double>(f.plans); });
    for (std::size_t i = 0; i < phaseNames.size(); ++i) {
        auto phase = [i](const Frame& f) { return f.phases[i]; };
        if (std::max(mean(0, slow, phase), mean(slow, frames.size(), phase)) > 20)
            both(std::string(phaseNames[i]) + "_us", phase);
    }
}
void worldStepEngagedSlowFrames(benchmark::State& state) {
    slowFrames(state, 0, false);
}
BENCHMARK(worldStepEngagedSlowFrames)->Arg(2000)->Arg(4000)->Iterations(1500)->Unit(benchmark::kMillisecond);

// The same for the quest map's crowd (archers and the map's script): its
// slowest frames come every 61 frames, when the creatures that found their
// enemies on the same frame look round again together.
void worldStepScriptedSlowFrames(benchmark::State& state) {
    slowFrames(state, 3, true);
}
BENCHMARK(worldStepScriptedSlowFrames)->Arg(2000)->Iterations(1500)->Unit(benchmark::kMillisecond);

} // namespace
