#pragma once

// One game's simulation: the world of the current map, the fixed step that
// advances it, the random engine, the per-frame lists and the hooks through
// which the game host, the front end and a game mode take part.

#include "server/world/fight.h"
#include "server/world/player_action.h"
#include "server/world/script_host.h"
#include "server/world/step_clock.h"
#include "server/world/world.h"
#include "server/world/world_sounds.h"

#include "qor/map/map_file.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace qor::server {

class ModeHooks;
class HostClient;

// Time spent per phase of the step while profiling is on.
struct PhaseTime {
    double seconds = 0;
    std::uint64_t count = 0;
};
inline constexpr std::size_t profilePhaseCount = 28;

struct QuestRecord {
    std::string text;
    std::uint32_t counter = 1000;
};

class Simulation {
public:
    struct Options {
        std::uint32_t stepsPerFrame = 1;
        std::uint8_t startEventsWithoutClient = 0;
        std::uint32_t seed = 1;
        const qor::things::ModifierDb* modifiers = nullptr;
        const qor::things::GameData* gameData = nullptr;
        std::uint32_t flags = 0;
        const qor::strings::StringTable* strings = nullptr;
        std::uint32_t teamRules = 0;
        std::array<std::uint16_t, 6> scoreLimits{};
        std::array<std::uint8_t, 6> timeLimits{};
        std::uint32_t ruleFlags = 0;
        const qor::things::MonsterDb* monsters = nullptr;
        std::uint8_t ruleByteA = 0, ruleByteB = 0;
        const qor::things::SoundSetDb* soundSets = nullptr;
        std::uint64_t soundLimit = 0;
        std::array<std::uint8_t, 14> hostSwitches{};
        std::uint8_t noRespawnRecords = 0;
        std::uint8_t roundTowardZero = 1;
        // Where the calls into parts built elsewhere go (null: the defaults).
        const WorldSeams* seams = nullptr;
    };

    Simulation(const qor::things::ThingDb& things, Options options);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    const qor::things::ThingDb& things;
    Options options;
    StepClock stepDivider;
    std::unique_ptr<World> world;
    // Every world of this simulation reads its sound settings here.
    SoundSettingTable soundTable{};
    std::unordered_map<std::uint32_t, std::uint32_t> idRemap;
    qor::map::MapFile map;
    std::vector<std::uint8_t> scriptBytes;
    ScriptProgram program;
    std::unique_ptr<ScriptHost> scriptHost;
    std::uint8_t runMapInitialize = 0, runMapEntry = 0;
    std::uint8_t fullFrame = 0;
    std::uint32_t stepPhase = 0, stepsThisFrame = 1;
    std::vector<std::uint32_t> subStepMoved;
    std::vector<ServerObject*> playerList;
    std::vector<ContactEvent> frameContacts;
    std::vector<ServerObject*> expiredObjects;
    // The ids the objects pass walks for positions, expiry and free motion
    // (gatherRestless).
    std::vector<std::uint32_t> restlessIds;
    std::vector<std::uint32_t> deletedIds, laterDeletedIds;
    std::uint8_t clientReady = 0;
    std::uint8_t clockRunning = 1;
    std::uint8_t objectsPassRan = 0;
    std::uint8_t rulesRan = 0;
    std::minstd_rand rng;
    std::uint32_t intermissionEnd = 0;
    std::uint8_t intermissionArmed = 0;
    std::uint32_t intermissionMinEnd = 0;
    std::uint32_t intermissionEarliest = 0;
    std::uint32_t camperCheckFrame = 0;
    std::uint8_t intermissionOver = 0;
    std::uint8_t resetRequested = 0;
    std::function<void()> clientWork, periodicWork, afterReset, frameEnd;
    // The game host's part of every full frame, called first thing; and its
    // next-map load, called at the start of the frame after it was requested.
    std::function<void()> frameStart, nextMapWork;
    std::uint8_t nextMapRequested = 0;
    PlayerAnimationTable playerAnimations;
    std::vector<QuestRecord> questRecords;
    std::function<void(Fight&, ServerObject&)> questPlayerHook, idlePlayerHook;
    // Whether a unit is the host's own player: outside solo games his slot
    // is his connection's like anyone's, so the host says which one is his.
    std::function<bool(const ServerObject&)> hostsOwnPlayer;
    std::function<bool(const std::string&, ServerObject*)> saveHook;
    HostClient* hostClient = nullptr;
    ModeHooks* modeHooks = nullptr;
    std::filesystem::path savePath;
    std::uint8_t restoreRequested = 0;
    std::string restoreName;
    std::uint8_t settlePending = 0, settleSwitchedToSolo = 0;

    // Profiling of the step's phases (off by default; no clock is read then).
    bool profiling = false;
    std::array<PhaseTime, profilePhaseCount> profile{};
    // Time of each object update by the object's type (null: no type, "-").
    std::unordered_map<const HandlerAtom*, PhaseTime> typeProfile;

    void step();
    void run(std::uint32_t frames);
    void loadMap(const qor::map::MapFile& map, std::string mapName);
    void updateObjects(std::uint32_t frame);
    // restlessIds: the grid's restless objects, those on its update and
    // missile lists, the players and the objects not yet placed, each once,
    // in id order.
    void gatherRestless();

    // A new empty world wired to this simulation (the map load fills it).
    std::unique_ptr<World> makeWorld() const;
    // Replaces the world; the old one is destroyed after the new is in place.
    void replaceWorld(std::unique_ptr<World> next);
    Fight fight(std::uint32_t frame);
    const WorldSeams& seams() const { return options.seams ? *options.seams : installedSeams(); }

    // Map load and change (map_entry.cpp, map_change.cpp). Everything read
    // from the new map is read and checked before the running game is
    // touched: when anything throws, the world, the script and the game stay
    // as they were and the exception reaches the caller.
    void enterMap(const qor::map::MapFile& map, std::string_view mapName, std::unique_ptr<World> oldWorld,
                  std::string_view entryWaypoint);
    void changeMap(const qor::map::MapFile& map, std::string_view mapName, std::string_view entryWaypoint);
    void placeAtStart(ServerObject& player, bool teamBase);
    // The end of every world frame (frame_end.cpp).
    void endFrame();

    // Services for the game host, the front end and the modes (host_services.cpp).
    HostClient* effectiveHostClient() const;
    void startAbility(ServerObject& unit, std::uint32_t ability);
    void flightBegins(std::uint32_t kind);
    void flightLands();
    void giveStartingOutfit(ServerObject& unit);
    bool pickUp(ServerObject& unit, ServerObject& item);
    bool settleLocalPlayer();

private:
    struct PreparedMap;
    PreparedMap prepareMap(const qor::map::MapFile& map, const World* oldWorld);
    void enterPrepared(PreparedMap&& prepared, const qor::map::MapFile& map, std::string_view mapName,
                       std::unique_ptr<World> oldWorld, std::string_view entryWaypoint);
    void frame();
    void addTime(std::size_t phase, std::chrono::steady_clock::time_point since);
};

// The current mode's time limit in minutes, from the world's per-mode limits;
// 0 while the world's switch that lifts every limit is on.
std::uint32_t modeTimeLimit(const World& world);

// The world's random float in [lo, hi]: 32768 evenly spaced values, both
// ends included; lo == hi answers without drawing.
float randomFloat(std::minstd_rand& rng, float lo, float hi);

} // namespace qor::server
