#include "server/world/simulation.h"

#include "server/world/rounding_scope.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;

namespace {

std::uint32_t clampSteps(std::uint32_t n) {
    // The setting arrives as a signed number in places: treat "negative" as 0.
    const auto asSigned = static_cast<std::int32_t>(n);
    return static_cast<std::uint32_t>(std::clamp(asSigned, 1, 4));
}

} // namespace

Simulation::Simulation(const qor::things::ThingDb& thingDb, Options opts) : things(thingDb), options(opts) {
    options.stepsPerFrame = clampSteps(options.stepsPerFrame);
    stepDivider.start(static_cast<int>(options.stepsPerFrame));
    std::uint32_t seed = options.seed % 2147483647u;
    rng.seed(seed == 0 ? 1 : seed);
    playerAnimations = playerAnimationTable(things);
    buildSoundTable(soundTable, things);
    world = makeWorld();
}

Simulation::~Simulation() {
    // The script host goes before the world it points into.
    scriptHost.reset();
}

std::unique_ptr<World> Simulation::makeWorld() const {
    auto w = std::make_unique<World>();
    w->flags = options.flags;
    w->gameData = options.gameData;
    w->strings = options.strings;
    w->monsters = options.monsters;
    w->soundSets = options.soundSets;
    w->soundLimit = options.soundLimit;
    w->soundTable = soundTable.data();
    w->thingDb = &things;
    w->playerAnimations = &playerAnimations;
    w->rng = const_cast<std::minstd_rand*>(&rng);
    w->modifierTable = options.modifiers;
    w->teamRules = options.teamRules;
    w->scoreLimits = options.scoreLimits;
    w->timeLimits = options.timeLimits;
    w->ruleFlags = options.ruleFlags;
    w->ruleByteA = w->ruleByteA2 = options.ruleByteA;
    w->ruleByteB = options.ruleByteB;
    w->hostSwitches = options.hostSwitches;
    w->mapScript = scriptHost.get();
    w->modeHooks = modeHooks;
    w->hostClient = hostClient;
    w->seams = &seams();
    return w;
}

void Simulation::replaceWorld(std::unique_ptr<World> next) {
    std::unique_ptr<World> old = std::move(world);
    world = std::move(next);
    old.reset();
}

Fight Simulation::fight(std::uint32_t f) {
    return Fight{*world, rng, f, &things, options.modifiers, modeHooks};
}

void Simulation::addTime(std::size_t phase, std::chrono::steady_clock::time_point since) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count();
    profile[phase].seconds += static_cast<double>(ns) / 1e9;
    profile[phase].count += 1;
}

void Simulation::step() {
    RoundingScope rounding(options.roundTowardZero != 0);
    const auto started = profiling ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    const std::int32_t before = stepDivider.phase;
    const std::int32_t phase = stepDivider.tick(clockRunning != 0);
    fullFrame = before == 0 ? 1 : 0;
    objectsPassRan = rulesRan = 0;
    stepPhase = static_cast<std::uint32_t>(phase);
    stepsThisFrame = static_cast<std::uint32_t>(stepDivider.period);
    if (before != 0) {
        if (!(world->flags & (world_flag::Paused | world_flag::Intermission)) && !resetRequested)
            seams().motion->subStep(*this, stepPhase, stepsThisFrame);
        if (profiling)
            addTime(1, started);
        return;
    }
    ++world->stepCount;
    frame();
    if (profiling)
        addTime(0, started);
}

void Simulation::run(std::uint32_t frames) {
    RoundingScope rounding(options.roundTowardZero != 0);
    std::uint32_t counted = 0;
    while (counted < frames || stepDivider.phase != 0) {
        if (stepDivider.phase == 0)
            ++counted;
        step();
    }
}

void Simulation::loadMap(const qor::map::MapFile& mapFile, std::string mapName) {
    RoundingScope rounding(options.roundTowardZero != 0);
    seams().map->enterMap(*this, mapFile, mapName);
}

void Simulation::frame() {
    const bool timing = profiling;
    auto since = timing ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    const std::uint32_t f = stepDivider.frame;
    if (nextMapRequested) {
        nextMapRequested = 0;
        world->frame = f;
        if (nextMapWork)
            nextMapWork();
    }
    world->frame = f;
    if (frameStart)
        frameStart();
    World& w = *world;
    w.frame = f;
    // The objects that left the world are this frame's: a list kept across
    // frames would hold an id for every object ever removed.
    w.leftThisFrame.clear();
    if (scriptHost) {
        scriptHost->setFrame(f);
        scriptHost->resetBudget();
    }
    w.seams->script->showFadedChapterScreen(w);
    for (std::uint32_t id : subStepMoved) {
        ServerObject* o = w.objectById(id);
        if (o && o->holderId == 0) {
            o->x = o->frameStartX;
            o->y = o->frameStartY;
        }
    }
    subStepMoved.clear();
    w.updateGrid();
    if (w.soundEvents.size() > 4096)
        w.soundEvents.clear();
    if (timing)
        addTime(2, since);

    auto callHost = [&](std::function<void()>& work, std::size_t phase) {
        if (!work)
            return;
        const auto t0 = timing ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        work();
        if (timing)
            addTime(phase, t0);
    };

    if (w.flags & world_flag::Intermission) {
        if (!intermissionArmed) {
            intermissionArmed = 1;
            intermissionEarliest = f + 300;
            intermissionEnd = std::max(intermissionMinEnd, f + 300);
        }
        callHost(clientWork, 4);
        if (f > intermissionEnd) {
            w.flags &= ~world_flag::Intermission;
            intermissionArmed = 0;
            intermissionMinEnd = 0;
            Fight ctx = fight(f);
            std::vector<std::uint32_t> players;
            for (auto& [id, o] : w.objects)
                if (o.playerData && !(o.flags & DESTROYED))
                    players.push_back(id);
            for (std::uint32_t id : players) {
                auto it = w.objects.find(id);
                if (it == w.objects.end())
                    continue;
                seams().item->dropAll(ctx, it->second);
                seams().item->giveStartingOutfit(ctx, it->second);
            }
            intermissionOver = 1;
        }
    } else if (resetRequested) {
        resetRequested = 0;
        Fight ctx = fight(f);
        seams().team->resetRound(ctx);
        world->flags |= world_flag::InHostWork;
        if (afterReset)
            afterReset();
        world->flags &= ~world_flag::InHostWork;
    } else {
        rulesRan = 1;
        since = timing ? std::chrono::steady_clock::now() : since;
        Fight ctx = fight(f);
        seams().team->checkGameEnd(ctx);
        if ((w.flags & 0x2088) == 0x2000 && ((w.flags & 0x420) || (w.ruleFlags & 0x2000)))
            seams().player->camperAlarm(w, camperCheckFrame);
        seams().team->eliminationChecks(ctx);
        if (periodicWork && !(w.flags & world_flag::Intermission))
            periodicWork();
        if ((w.flags & world_flag::ChatMap) && w.teamAssignment == 0 && !(w.teamRules & 0x2))
            seams().team->assignNearestTeams(ctx);
        if (w.flags & world_flag::Quest)
            seams().quest->questFrame(ctx);
        if (timing)
            addTime(3, since);
        callHost(clientWork, 4);
        if (!(world->flags & world_flag::Paused)) {
            objectsPassRan = 1;
            updateObjects(f);
        }
    }
    since = timing ? std::chrono::steady_clock::now() : since;
    seams().map->endFrame(*this);
    if (timing)
        addTime(5, since);
}

float randomFloat(std::minstd_rand& rng, float lo, float hi) {
    const double d = static_cast<double>(hi) - static_cast<double>(lo);
    if (d == 0)
        return hi;
    std::uint32_t state;
    do
        state = static_cast<std::uint32_t>(rng());
    while (state < 1 || state > 0x7F000000u);
    const std::uint32_t u = (state - 1) / 127;
    const auto c = static_cast<std::uint32_t>(static_cast<double>(u) * (1.0 / 16777216.0) * 32768.0);
    return static_cast<float>(static_cast<double>(lo) + static_cast<double>(c) * (1.0 / 32767.0) * d);
}

} // namespace qor::server
