// The Tide director: its making, its frame, its failure lines and its maps.

#include "modes/tide/tide_director.h"
#include "qor/core/program_log.h"

#include "modes/common/checked_number.h"
#include "modes/common/shared_routines.h"
#include "modes/common/watchers.h"
#include "modes/mapgen/arena.h"
#include "modes/mapgen/gen_vm.h"
#include "modes/script/data_text.h"
#include "modes/server/scripted_mode.h"
#include "modes/tide/tide_rules.h"
#include "modes/tide_data/tide_data.h"

#include "qor/core/rounding.h"
#include "server/host/game_host.h"
#include "server/host/host_settings.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <cstdio>
#include <utility>

namespace qor::server {

namespace {

// Five seconds of host frames between two lines of one failure place.
constexpr std::uint32_t kFailurePaceFrames = 150;

} // namespace

TideDirector::TideDirector(const qor::things::ThingDb& thingDb, Options opts)
    : things(thingDb), options(std::move(opts)) {
    arenaSeed = options.seed;
    rng = options.seed | 1u;
    makeTideScript(
        script, &things, [this](qor::modes::script::ScriptedMode& m) { addOwnerFunctions(m); }, options.scriptBudget);
    ruleRefs.fill(-1);
    const TideData& data = tideData();
    ruleRefs = lookUpTideRules(*script);
    rule(Rule::setOptions, 0,
         [this](lua_State* L) {
             lua_pushnumber(L, options.perView);
             lua_pushnumber(L, options.maxCreatures);
             lua_pushnumber(L, options.holdPerPlayer);
             lua_pushboolean(L, options.dawnWins);
             lua_pushnumber(L, options.graceSeconds);
             return 5;
         },
         {});
    difficulty = options.difficulty;
    horde.period = 45;
    horde.jitter = 16;
    horde.far = 1600;
    horde.near = 60;
    horde.onGone = [this](GameHost& host, const Horde::Member& m, ServerObject& creature) {
        HandGuard hand(*this, &host, nullptr, nullptr, host.world().frame);
        const double args[4] = {static_cast<double>(creature.id), static_cast<double>(m.worth),
                                static_cast<double>(m.rank),
                                static_cast<double>(stageSeconds(host.world().frame) / 60)};
        rule(Rule::fell, args, {});
    };
    horde.onFar = [this](GameHost& host, Horde::Member&, ServerObject& creature, ServerObject& player) {
        HandGuard hand(*this, &host, nullptr, nullptr, host.world().frame);
        const double args[2] = {static_cast<double>(creature.id), static_cast<double>(player.id)};
        rule(Rule::comeBack, args, {});
    };
    gems.touch = 0;
    gems.take = data.gems.take;
    gems.life = data.gems.life;
    gems.most = data.gems.most;
    gems.base = data.gems.base;
    gems.jitter = data.gems.jitter;
    gems.pull = data.gems.pull;
    gems.near = data.gems.near;
    pickups.touch = 1;
    pickups.take = data.pickupField.touch;
    pickups.life = data.pickupField.life;
    pickups.most = data.pickupField.most;
    pickups.goneWhenHeld = 1;
    setUpReadyTimers();
    setUpGatherables();
    rule(Rule::setUp, 0, {}, {});
    const double args[3] = {static_cast<double>(options.guardianSeconds), options.dawnWins ? 1.0 : 0.0,
                            static_cast<double>(options.dawnSeconds)};
    double due[1] = {};
    rule(Rule::guardianAt, args, due);
    guardianDue = qor::modes::checkedNumber<std::uint32_t>(due[0]);
}

TideDirector::~TideDirector() {
    watchers.reset();
    horde.members.clear();
    script.reset();
}

void TideDirector::rule(Rule r, std::span<const double> args, std::span<double> out) {
    callTideRule(*script, ruleRefs, r, args, out);
}

void TideDirector::rule(Rule r, int results, const std::function<int(lua_State*)>& push,
                        const std::function<void(lua_State*)>& read) {
    callTideRule(*script, ruleRefs, r, results, push, read);
}

bool TideDirector::tick(GameHost& host) {
    const bool wasLobby = phase == 0;
    try {
        frame(host);
    } catch (const std::exception& e) {
        weaponsList.clear();
        reportFailure("its frame", e);
    }
    return wasLobby != (phase == 0);
}

void TideDirector::frame(GameHost& host) {
    const qor::RoundingScope rounding(host.simulation().options.roundTowardZero != 0);
    if (&host != attachedHost) {
        script->start(host);
        attachedHost = &host;
    }
    script->tick(host, 0);
    if (!mapKnown || host.mapName != mapName) {
        mapKnown = true;
        mapName = host.mapName;
        onLobby = mapIs(mapName, options.lobbyMap);
        onArena = mapIs(mapName, options.arenaMap);
    }
    World& world = host.world();
    if (onLobby) {
        if (phase == 2)
            resetRun(host);
        if (world.frame != lastFrame) {
            lastFrame = world.frame;
            runLobby(host);
        }
        host.setGameName(listedName(std::nullopt));
    } else if (onArena) {
        phase = 2;
        // An empty arena returns to the lobby; players still loading it
        // are on the host.
        if (host.clients.empty())
            askForMap(host, options.lobbyMap + ".map");
        if (world.frame != lastFrame) {
            lastFrame = world.frame;
            runArena(host);
        }
    }
    keepClientsTold(host);
}

void TideDirector::resetRun(GameHost& host) {
    if (savedAccess) {
        host.setAccessSettings(*savedAccess);
        savedAccess.reset();
    }
    phase = 0;
    stage = 1;
    difficulty = options.difficulty;
    secondsBefore = 0;
    carriedOn = false;
    backPending.clear();
    asks.clear();
    ++runs;
    arenaSeed = ((runs * 0x9e3779b9u) ^ options.seed) * 0x85ebca77u + runs;
    runners.clear();
    gems.items.clear();
    horde.members.clear();
    readyTimers.reset();
    const double zero[1] = {0};
    rule(Rule::forget, zero, {});
    bodies.clear();
    glows.clear();
    // What lay on the arena floor goes with it.
    pickups.items.clear();
    chests.clear();
    openedChests.clear();
    charms.clear();
    shrineId = 0;
    shrineDue = 0;
    // The lobby loaded anew is searched anew: the ids found before the run
    // may name other things now.
    gateId = 0;
    boardId = 0;
    lobbySigns.clear();
}

void TideDirector::stop(GameHost& host) {
    if (&host != attachedHost)
        return;
    // A mode stopped mid-run opens the game again.
    if (savedAccess) {
        host.setAccessSettings(*savedAccess);
        savedAccess.reset();
    }
    script->stop(host);
    attachedHost = nullptr;
}

void TideDirector::reportFailure(std::string_view where, const std::exception& e) {
    ++failures;
    const std::uint32_t now = attachedHost ? attachedHost->world().frame : 0;
    std::string line = "SCRIPT FAILURE: Zavede Zire's script failed in " + std::string(where) +
                       ", its work there dropped: " + e.what();
    auto it = failureLogs_.find(where);
    if (it == failureLogs_.end())
        it = failureLogs_.emplace(std::string(where), FailureLog{}).first;
    FailureLog& log = it->second;
    if (log.written && now - log.lastFrame < kFailurePaceFrames) {
        ++log.leftOut;
        return;
    }
    if (log.leftOut > 0)
        line += " (" + std::to_string(log.leftOut) + " more here left out)";
    log.written = true;
    log.lastFrame = now;
    log.leftOut = 0;
    if (options.onFailure)
        options.onFailure(line);
    else
        qor::programLog(line);
}

qor::mapgen::ArenaParams TideDirector::arenaParams(std::uint32_t seed, std::string_view biome, int radius) {
    return scriptParams("arenaParams", [seed, biome, radius](lua_State* L) {
        lua_pushnumber(L, seed);
        lua_pushlstring(L, biome.data(), biome.size());
        lua_pushnumber(L, radius);
        return 3;
    });
}

qor::mapgen::ArenaParams TideDirector::lobbyParams() {
    return scriptParams("lobbyParams", {});
}

std::filesystem::path TideDirector::writeLobbyMap() {
    const qor::mapgen::ArenaParams params = lobbyParams();
    const qor::map::MapFile map = qor::mapgen::buildArena(things, params);
    return qor::mapgen::writeArena(options.folder, options.lobbyMap, map, things);
}

bool TideDirector::writeArenaMap() {
    std::uint32_t seed = arenaSeed * 0x9e3779b1u + arenaBuilds * 0x9e37u + 1u;
    const int radius = static_cast<int>(std::min<std::uint32_t>(options.arenaRadius, 1u << 20));
    qor::mapgen::ArenaParams params = arenaParams(seed, options.biome, radius);
    if (carriedOn && options.biome.empty())
        for (int i = 0; i < 32 && params.biome == lastBiome; ++i) {
            seed = seed * 0x9e3779b1u + 7u;
            params = arenaParams(seed, "", radius);
        }
    if (options.onParams)
        options.onParams(params);
    const qor::map::MapFile map = qor::mapgen::buildArena(things, params);
    qor::mapgen::writeArena(options.folder, options.arenaMap, map, things);
    lastBiome = params.biome;
    ++arenaBuilds;
    return true;
}

bool TideDirector::mapChange(std::string_view name) {
    if (!mapIs(name, options.arenaMap))
        return false;
    try {
        return writeArenaMap();
    } catch (const ParamsFailed& e) {
        reportFailure("a map change (the arena's parameters)", e);
    } catch (const std::exception& e) {
        // Any failure of the build (the generator's, a refusal, a file's)
        // counts as a build, so the next arena frame still begins a stage.
        reportFailure("a map change (the arena's build)", e);
    }
    ++arenaBuilds;
    return false;
}

std::string TideDirector::listedName(std::optional<std::uint32_t> seconds) const {
    const TideData& data = tideData();
    if (!seconds)
        return data.listedLobby;
    const std::string minutes = std::to_string(*seconds / 60);
    return qor::modes::fillText(data.listedRun, {{"minutes", minutes}});
}

int TideDirector::removeGeneratedMaps() const {
    return removeMapFolders(options.folder, {options.arenaMap, options.lobbyMap});
}

std::uint32_t TideDirector::stageSeconds(std::uint32_t now) const {
    if (phase != 2 || stageStart == 0 || stageStart >= now)
        return 0;
    return (now - stageStart) / 30;
}

std::uint8_t TideDirector::classMask() const {
    if (runners.empty())
        return 7;
    std::uint8_t mask = 0;
    for (const auto& [key, r] : runners)
        mask = static_cast<std::uint8_t>(mask | (1u << std::min<std::uint8_t>(r.playerClass, 2)));
    return mask;
}

HandGuard::HandGuard(TideDirector& director, GameHost* host, ServerObject* unit, TideDirector::Runner* runner,
                     std::uint32_t frame)
    : d_(director),
      host_(director.hostInHand),
      unit_(director.unitInHand),
      runner_(director.runnerInHand),
      frame_(director.frameInHand) {
    d_.hostInHand = host;
    d_.unitInHand = unit;
    d_.runnerInHand = runner;
    d_.frameInHand = frame;
}

HandGuard::~HandGuard() {
    d_.hostInHand = host_;
    d_.unitInHand = unit_;
    d_.runnerInHand = runner_;
    d_.frameInHand = frame_;
}

bool unitInPlay(const ServerObject& unit) {
    return unit.playerData && !unit.destroyed() && unit.health > 0 && !unit.hasFlag(object_flag::DEAD) &&
           unit.playerData->observing == 0 && unit.playerData->watchedId == 0;
}

std::string runnerKey(const HostedPlayer& player) {
    std::string account;
    for (const char c : player.accepted.profileText) {
        if (c == '\0')
            break;
        account += c;
    }
    return account.empty() ? player.name : account + "/" + player.name;
}

bool generatedMapName(std::string_view name) {
    if (name.size() <= 4)
        return false;
    const auto up = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    return up(name[0]) == 'Z' && up(name[1]) == 'U' && up(name[2]) == 'D' && name[3] == '_';
}

} // namespace qor::server
