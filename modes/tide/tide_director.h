#pragma once

// The Tide director: the Zavede Zire's state and clocks, asking its built-in
// script for every decision, figure and text through named rules.

#include "modes/mapgen/arena_params.h"
#include "modes/script/luau_vm.h"
#include "modes/tide/gatherables.h"
#include "modes/tide/horde.h"
#include "modes/tide/ready_timers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct lua_State;

namespace qor::things {
class ThingDb;
}

namespace qor::modes::script {
class ScriptedMode;
}
namespace qor::modes {
class Watchers;
}
namespace qor::modes::tide {
struct Results;
}

namespace qor::server {

class GameHost;
class ServerObject;
class TideRecords;
struct TideRecord;
class World;
struct AccessSettings;
struct HostedPlayer;
// The objects carried across a map change: old object id to new object id.
using KeyCarry = std::unordered_map<std::uint32_t, std::uint32_t>;

class TideDirector {
public:
    // The rules, in their fixed order: the index into the rule references
    // and into kRuleNames.
    enum class Rule : std::uint8_t {
        xpFor,
        cooldown,
        setOptions,
        beginStage,
        spawn,
        spawnBoss,
        gainXp,
        offerPicks,
        pick,
        stageDamage,
        advance,
        chestOpened,
        record,
        filed,
        riseShrine,
        bringBack,
        onChat,
        setUp,
        shoot,
        shape,
        forget,
        fell,
        comeBack,
        sign,
        board,
        lobbyLoaded,
        guardianAt,
        prepare,
        stageBack,
        coming,
        setsDifficulty,
        rises,
        minute,
        taken,
        pickedForYou,
        ended,
        keptSafe,
        gemTaken,
        pickupTaken,
        gemReach,
        passiveHealth,
        charm,
        bodyDue,
        runOver,
    };
    static constexpr std::size_t kRules = 44;
    static constexpr std::array<const char*, kRules> kRuleNames{
        "xpFor",      "cooldown",  "setOptions",     "beginStage",  "spawn",       "spawnBoss",     "gainXp",
        "offerPicks", "pick",      "stageDamage",    "advance",     "chestOpened", "record",        "filed",
        "riseShrine", "bringBack", "onChat",         "setUp",       "shoot",       "shape",         "forget",
        "fell",       "comeBack",  "sign",           "board",       "lobbyLoaded", "guardianAt",    "prepare",
        "stageBack",  "coming",    "setsDifficulty", "rises",       "minute",      "taken",         "pickedForYou",
        "ended",      "keptSafe",  "gemTaken",       "pickupTaken", "gemReach",    "passiveHealth", "charm",
        "bodyDue",    "runOver",
    };
    static_assert(static_cast<std::size_t>(Rule::runOver) + 1 == kRules);

    // The experience a level needs, from the calling thread's shared script
    // (cut toward zero into an int). Throws "the Tide's rule xpFor failed: "
    // and the script's last error.
    static int xpFor(int level);

    struct Options {
        std::filesystem::path folder = "maps";
        std::string arenaMap = "ZUD_1";
        std::string lobbyMap = "ZUD_LOB";
        std::uint32_t seed = 1;
        std::string biome;
        std::uint32_t dawnSeconds = 1200;
        std::uint32_t guardianSeconds = 0;
        bool dawnWins = false;
        std::uint32_t advanceDelay = 8;
        std::uint32_t graceSeconds = 5;
        std::uint32_t perView = 60;
        std::uint32_t maxCreatures = 240;
        std::uint32_t holdPerPlayer = 0;
        std::uint32_t arenaRadius = 50;
        std::uint32_t shrineSeconds = 60;
        TideRecords* records = nullptr;
        std::uint8_t difficulty = 0;
        std::function<void(const std::string&)> onFailure;
        std::uint64_t scriptBudget = 0;
        std::function<void(qor::mapgen::ArenaParams&)> onParams;
        // The community site with the full leaderboard; empty names none.
        std::string webHub;
    };

    // A runner's weapon as the ready timers count it down.
    using Weapon = ReadyTimers::Slot;
    struct PickChoice {
        std::uint8_t kind = 0, which = 0, level = 0;
    };
    struct Runner {
        std::string name;
        std::uint8_t playerClass = 0, multiclass = 0, qorCore = 0;
        std::uint32_t unit = 0;
        std::vector<Weapon> weapons;
        std::array<std::uint8_t, 6> passives{};
        std::int32_t level = 1, xp = 0, xpCarry = 0, kills = 0, banked = 0;
        std::vector<PickChoice> offer;
        std::uint32_t offeredAt = 0;
        bool fallen = false;
        std::int32_t lives = 0;
        std::uint16_t baseHealth = 0;
        std::uint32_t hiddenUntil = 0;
    };
    struct Timed {
        std::uint32_t id = 0, frame = 0;
    };
    struct Chest {
        std::uint32_t id = 0;
        float x = 0, y = 0;
    };
    struct Charm {
        bool repels = false;
        std::uint32_t due = 0;
    };

    // Makes the script, looks its rules up and asks setOptions, setUp and
    // guardianAt; throws what those calls throw.
    TideDirector(const qor::things::ThingDb& things, Options options);
    ~TideDirector();
    TideDirector(const TideDirector&) = delete;
    TideDirector& operator=(const TideDirector&) = delete;

    // One host frame; true when it moved between the lobby and a run.
    bool tick(GameHost& host);
    // The script's stop for the host it was started on; others: nothing.
    void stop(GameHost& host);

    // The rule with numbers in and out, or the caller's own push and read.
    void rule(Rule r, std::span<const double> args, std::span<double> out);
    void rule(Rule r, int results, const std::function<int(lua_State*)>& push,
              const std::function<void(lua_State*)>& read);

    // The maps: each thread's shared script gives the parameters.
    static qor::mapgen::ArenaParams arenaParams(std::uint32_t seed, std::string_view biome, int radius);
    static qor::mapgen::ArenaParams lobbyParams();
    std::filesystem::path writeLobbyMap();
    bool writeArenaMap();
    // The host's map-change hook: true when that map's file was just written.
    bool mapChange(std::string_view name);

    // One line per failure place, then at most one in 5 s of host frames
    // saying how many were left out; every failure counted.
    void reportFailure(std::string_view where, const std::exception& e);

    // The lobby frame, its zones rebuilt, and leaving the lobby for a run.
    void runLobby(GameHost& host);
    void watchLobby(GameHost& host);
    void startRun(GameHost& host);

    // A pickup of that kind (its place in the data's pickups) made at (x, y):
    // never picked up as food, taken by the pickups' own touch. False when
    // the kind is out of range or the thing can't be made.
    bool dropPickup(GameHost& host, std::int64_t kind, float x, float y);

    // The network slot of the first player (in slot order) with that runner
    // key whose client is one of this system's; none: not found.
    static std::optional<std::uint8_t> clientOf(const GameHost& host, std::string_view key);
    // The runner's open offer to its player's client of this system (an
    // empty offer when none is open); nothing for a stock client.
    void sendOffer(GameHost& host, std::string_view key, const Runner& runner);

    // Whether a glow's or an opened chest's time is up at the host's frame;
    // when it is, its thing (if still there) is deleted.
    bool glowExpired(GameHost& host, const Timed& glow);
    bool chestExpired(GameHost& host, const Timed& chest);

    // The listed game name: the run's minutes, or the lobby's.
    std::string listedName(std::optional<std::uint32_t> seconds) const;
    // Removes the arena's and the lobby's map folders; the count removed.
    int removeGeneratedMaps() const;
    // Seconds into the stage at that frame (0 outside the arena or before it).
    std::uint32_t stageSeconds(std::uint32_t frame) const;
    // One bit per runner's class (3 and above count as 2); 7 with none.
    std::uint8_t classMask() const;

    const qor::things::ThingDb& things;
    Options options;
    std::unique_ptr<qor::modes::script::ScriptedMode> script;
    GameHost* attachedHost = nullptr;
    std::array<std::int32_t, kRules> ruleRefs{};
    std::uint32_t failures = 0;

    // The hand: on whose behalf a rule runs.
    GameHost* hostInHand = nullptr;
    ServerObject* unitInHand = nullptr;
    Runner* runnerInHand = nullptr;
    std::uint32_t frameInHand = 0;

    std::uint8_t phase = 0;
    std::unique_ptr<AccessSettings> savedAccess; // taken when a run begins
    std::uint8_t difficulty = 0;
    std::uint32_t stage = 1;
    bool carriedOn = false;
    std::uint32_t secondsBefore = 0, arenaSeed = 0, runs = 0, arenaBuilds = 0, arenaBegun = 0;
    std::uint32_t stageStart = 0, nextSpawn = 0, minuteTold = 0;
    std::string listedGameName;
    std::uint32_t listedMinute = 0, advanceDue = 0;
    std::vector<std::string> backPending;
    std::uint32_t endedAt = 0;
    bool won = false;
    std::uint32_t endSeconds = 0;
    std::int32_t partySize = 1;
    std::uint32_t guardianDue = 0;
    bool guardianSlain = false, guardianCame = false;
    std::uint32_t guardianId = 0;
    std::string guardianName;
    std::uint32_t elitesSlain = 0, revives = 0, shrineId = 0, shrineDue = 0;
    std::string lastBiome;
    std::uint32_t rng = 1;

    std::map<std::string, Runner> runners; // by runner key
    std::set<std::uint32_t> prepared;
    struct Ask {
        std::uint32_t unit = 0, frame = 0;
    };
    std::map<std::uint8_t, Ask> asks; // players of this system's client asked the difficulty
    // The lobby: its things west to east, its watch group and who is where.
    std::vector<std::uint32_t> lobbySigns;
    std::uint32_t gateId = 0, boardId = 0;
    int lobbyGroup = -1;
    std::set<std::uint32_t> boardWaiting;
    std::set<std::uint8_t> gateSet;
    bool beginRun = false;
    std::unique_ptr<qor::modes::Watchers> watchers;
    Gatherables gems, pickups;
    std::vector<Chest> chests;
    std::map<std::uint32_t, Charm> charms;
    std::vector<Timed> glows, bodies;
    Horde horde;

    // ---- The auto-weapons, experience and level-up picks ----
    // A player in play this frame: its unit and its runner.
    struct Holder {
        ServerObject* unit = nullptr;
        Runner* runner = nullptr;
    };
    ReadyTimers readyTimers;
    // The in-play list and the frame while the weapons step runs.
    std::vector<Holder> weaponsList;
    std::uint32_t weaponsFrame = 0;
    // Most health and health back per turn, by base health << 16 |
    // Vitality << 8 | Recovery.
    std::map<std::uint32_t, std::pair<std::int32_t, std::int32_t>> passiveHealthCache;

    // The runner gains experience through the script (in hand meanwhile).
    void grantXp(GameHost& host, ServerObject& unit, Runner& runner, int xp);
    // The runner's next offer of picks, sent to its client or told.
    void offerPicks(GameHost& host, ServerObject& unit, Runner& runner);
    // Takes pick `index` of the open offer of the runner of that key (or
    // shown name); false when there is none to take.
    bool pick(GameHost& host, std::string_view name, std::uint64_t index);
    // Most health from Vitality, health back from Recovery.
    void applyPassives(World& world, ServerObject& unit, Runner& runner);
    // Every in-play runner's weapons fired; orbits of units no longer
    // orbiting ended.
    void weaponsStep(GameHost& host, const std::vector<Holder>& inPlay);

    // ---- A run on the arena: its stages, frame and floor ----
    std::vector<Timed> openedChests;
    std::vector<float> gemReach; // by Magnet level; below 0 not asked yet
    std::uint32_t pickupsTaken = 0;
    std::uint32_t walkThrough = 0; // scenery made walk-through this stage
    // The in-play list and host the take callbacks read.
    GameHost* takeHost = nullptr;
    std::vector<Holder> takeHolders;

    // One host frame of a run on the arena map.
    void runArena(GameHost& host);
    // A stage begins: carried on from the last or a run's first.
    void beginArena(World& world, std::uint32_t now);
    // The rule spawn (or spawnBoss, for the guardian) for those units.
    void scriptSpawn(GameHost& host, const std::vector<std::uint32_t>& units, bool boss);
    // The guardian fell without dawn winning: the next stage is scheduled.
    void advance(GameHost& host);
    // A runner's unit made ready for the stage.
    void prepareUnit(World& world, ServerObject& unit, Runner& runner);
    // What the Tide forbids taken from the player and deleted.
    void disarm(GameHost& host, ServerObject& unit);
    void runShrine(GameHost& host, const std::vector<Holder>& inPlay);
    void runChests(GameHost& host);
    void runCharms(GameHost& host, const std::vector<Holder>& inPlay);
    void runGems(GameHost& host, const std::vector<Holder>& inPlay);
    void pickupsStep(GameHost& host, const std::vector<Holder>& inPlay);
    // Whether a body's time is up (its rule asked when it still stands).
    bool bodyExpired(GameHost& host, const Timed& body);

    // ---- The run's end, the records, this system's clients, chat and the
    // services of the mode, its console and its host ----

    // Tells everyone how the run ended, files it, sends the results and an
    // empty offer to this system's clients and keeps the survivors safe.
    // Every step runs; the first failure is thrown after the last.
    void endRun(GameHost& host, bool runWon);
    // The creatures and things the weapons keep, deleted from the world.
    void clearKeptThings(GameHost& host);
    // Files the ended run with the records (none without records or runners).
    void fileRecord(GameHost& host);
    // The run's results, runners best first, at most 12.
    qor::modes::tide::Results resultsSummary() const;
    // The date of that time as "%04d-%02d-%02d", in UTC.
    static std::string utcDate(std::int64_t secondsSinceEpoch);

    // Each frame: the run state to clients not told it, open offers resent,
    // and while a run goes the HUD every 10 frames.
    void keepClientsTold(GameHost& host);
    void sendHud(GameHost& host);
    // A Tide message from a client: 1 when it took a pick, else 0.
    std::uint8_t message(GameHost& host, std::uint8_t peer, std::span<const std::uint8_t> data);
    // The host's mode-message hook: message, a failure reported and 0.
    std::uint8_t onMessage(GameHost& host, std::uint8_t peer, std::span<const std::uint8_t> data);
    // A chat line: true when the mode took it (it is then not relayed).
    bool chatLine(GameHost& host, std::uint8_t peer, std::u16string_view line);
    // The host's chat hook: chatLine, a failure reported and the line relayed.
    bool onChatLine(GameHost& host, std::uint8_t peer, std::u16string_view line);

    // The runner under that key, else the first in key order of that shown
    // name; null when none.
    Runner* findRunner(std::string_view name);
    // The runner of the player on that network slot; null when none.
    Runner* runnerOfPeer(GameHost& host, std::uint8_t peer);
    // The console's gifts: false only when no runner has that name (giveXp:
    // also without a player's unit or with xp of 0 or less).
    bool giveWeapon(std::string_view name, int kind, int level);
    bool givePassive(std::string_view name, int which, int level);
    bool giveXp(GameHost& host, std::string_view name, int amount);
    // Every object id the director keeps, through the carry of a map change.
    void remapHeldIds(const KeyCarry& carry);
    // Removes the folder's generated map folders that hold nothing but their
    // map's files; the count removed.
    static int removeOldTideMaps(const std::filesystem::path& folder);
    // For the status line and the screens.
    std::size_t hordeSize() const { return horde.members.size(); }

    // What each client of this system was last told, by network slot.
    struct Told {
        std::uint32_t unit = 0;
        std::uint8_t running = 0;
    };
    std::map<std::uint8_t, Told> toldClients;
    std::uint32_t hudFrame = ~std::uint32_t{0};

    bool mapKnown = false;
    std::string mapName;
    bool onLobby = false, onArena = false;
    std::uint32_t lastFrame = ~std::uint32_t{0};

private:
    struct FailureLog {
        bool written = false;
        std::uint32_t lastFrame = 0;
        std::uint64_t leftOut = 0;
    };
    std::map<std::string, FailureLog, std::less<>> failureLogs_;

    void frame(GameHost& host);
    void addOwnerFunctions(qor::modes::script::ScriptedMode& mode);
    void addRunOwnerFunctions(qor::modes::script::ScriptedMode& mode);
    void resetRun(GameHost& host);
    // The ready timers' shot and shape handlers, asking the script.
    void setUpReadyTimers();
    ReadyTimers::Wait shot(const ReadyTimers::Shot& s);
    void setUpGatherables();
    // The arena frame's end of a run: endRun, with its failure reported, and
    // the wait for the lobby started.
    void runEnded(GameHost& host, bool runWon);
    // Has the host change to that map ("ZUD_1.map") at its next step; asked
    // again while the change is pending, it asks nothing more.
    void askForMap(GameHost& host, const std::string& map);
};

// Saves the hand, sets it, and puts the saved one back when it goes.
class HandGuard {
public:
    HandGuard(TideDirector& director, GameHost* host, ServerObject* unit, TideDirector::Runner* runner,
              std::uint32_t frame);
    ~HandGuard();
    HandGuard(const HandGuard&) = delete;
    HandGuard& operator=(const HandGuard&) = delete;

private:
    TideDirector& d_;
    GameHost* host_;
    ServerObject* unit_;
    TideDirector::Runner* runner_;
    std::uint32_t frame_;
};

// A player's unit that is there, has health, is not dead, and whose player
// neither observes nor watches another thing.
bool unitInPlay(const ServerObject& unit);
// The account text (up to its first zero, at most 10), "/" and the name;
// the name alone without an account.
std::string runnerKey(const HostedPlayer& player);
// More than 4 characters, the first four "ZUD_" in any case.
bool generatedMapName(std::string_view name);
// Whether the player on that slot runs a client of this system, which
// takes the Tide's messages.
bool takesTideMessages(const GameHost& host, std::uint8_t peer);

} // namespace qor::server
