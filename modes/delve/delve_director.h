#pragma once

// The Vadov director: one hosted Delving game's engine side. It owns the
// Vadov script, the run's state (lobby, descending, in a run), the watch
// groups of the lobby and of the level, and what each player's screen has
// been told. The mode drives it once a host step on the host thread.

#include "modes/common/watchers.h"
#include "modes/delve/delve_plan.h"
#include "modes/delve/delve_rules.h"
#include "modes/mapgen/arena.h"
#include "modes/mapgen/arena_params.h"
#include "qor/net/udp_socket.h"
#include "server/host/key_carry.h"
#include "server/world/mode_hooks.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::things {
class ThingDb;
}
namespace qor::bot {
struct ItemKinds;
}
namespace qor::server {

struct BotBoss;

class DelveRecords;
class GameHost;
class ServerObject;
class World;
struct HostedPlayer;

class DelveDirector {
    // The tests read some of the state through this.
    friend struct DelveDirectorTestAccess;

public:
    struct Options {
        std::filesystem::path mapsFolder;
        std::string levelMap = "DEL_1";
        std::string lobbyMap = "DEL_LOB";
        std::uint32_t seed = 1;
        std::string biome;
        std::optional<std::uint8_t> room, objective, botBoss;
        std::uint8_t difficulty = 0;
        DelveRecords* records = nullptr;
        std::function<std::optional<std::string>(std::string_view)> findSource;
        // Where the full leaderboard is; empty: not told.
        std::string webHub;
        // Opens a champion's socket (port, loopback only); empty: the
        // ordinary open. Tests give one that fails.
        std::function<qor::net::UdpSocket(std::uint16_t, bool)> openSocket;
    };

    // A level built ahead on a worker: the level, where its arena put
    // things, and the map's two file images.
    struct Built {
        DelveLevel level;
        qor::mapgen::ArenaSpots spots;
        qor::map::MapImages images;
    };

    class Hooks : public ModeHooks {
    public:
        explicit Hooks(DelveDirector& director) : director_(director) {}
        ~Hooks() override;
        void mapLoaded(Simulation&) override;

    private:
        DelveDirector& director_;
    };

    // 0 lobby, 1 descending (the portal began a run), 2 in a run.
    enum State : std::uint8_t { Lobby = 0, Descending = 1, InRun = 2 };

    // Throws what the script and the Vadov data throw; "delve: no biome
    // named X" for a forced biome the map generator doesn't know.
    DelveDirector(const qor::things::ThingDb& things, Options options);
    ~DelveDirector();
    DelveDirector(const DelveDirector&) = delete;
    DelveDirector& operator=(const DelveDirector&) = delete;

    // One host step; true when whether a run is on changed. A failed rule or
    // map generation ends the step: its line goes to standard error.
    bool tick(GameHost& host);
    bool runFrame(GameHost& host);
    void stop(GameHost& host);
    // Deletes the level and lobby map folders; how many went.
    int removeGeneratedMaps();

    const std::string& gameName(int depth);
    static std::string gameNameFor(int depth);

    void tellPlayers(GameHost& host);
    void tellObjective(GameHost& host);
    void remapIds(const KeyCarry* carry);

    // The lobby (lobby_watch.cpp, lobby_map.cpp).
    // The fields a lobby's script may set: title, gameFlags, minPlayers,
    // maxPlayers, radius, floorName, ambient, playerStarts, items, centre,
    // questExit, signs, seed.
    static constexpr std::uint32_t kLobbyMask = 0x4099B09D;
    static qor::mapgen::ArenaParams lobbyParams();
    std::filesystem::path writeLobbyMap();
    void watchLobby(GameHost& host);
    void runCampfire(GameHost& host);
    void atCampfire(const WatchEvent& event);
    bool upgrade(GameHost& host, std::uint8_t peer, ServerObject& unit, std::uint8_t spell);
    void celebrate(World& world, const ServerObject& unit, std::uint32_t frame);

    // Planning (planning.cpp): the run at a depth for a way in, and a
    // level's content and map. Throw DelveRuleFailed.
    DelvePlan plan(int depth, int choice) const;
    static DelveLevel levelFor(const DelveAct& act, int depth, unsigned seed, const std::array<DelveAct, 2>* fork);

    // Levels built ahead and the level change (level_builds.cpp).
    void buildAhead(int depth);
    // The level made to have that objective by the script (any thread).
    static void setObjective(DelveLevel& level, DelveObjective objective);
    // The level made to have a champion of that class (any thread).
    static void setBotBoss(DelveLevel& level, std::uint8_t playerClass);
    static Built buildLevel(const qor::things::ThingDb* things, std::uint32_t runSeed, DelvePlan plan);
    void retireBuilds();
    std::function<bool(bool)> releaseBuilds();
    bool prepareLevel(const std::filesystem::path& path, World& world);
    // The level change behind its guard: a failure writes its line and
    // answers false.
    bool prepareLevelGuarded(const std::filesystem::path& path, World& world);
    int chooseWayIn(int depth, const World& world);
    int countGateVotes(const World& world) const;
    // Whether that build has ended (without waiting for it).

    // The owner functions the script changes the director through.
    void addOwnerFunctions(qor::modes::script::ScriptedMode& mode);

    // Records and chat (chat_commands.cpp).
    void fileRecord();
    bool onChatRun(GameHost& host, std::uint8_t peer, std::u16string_view text);
    bool onChat(GameHost& host, std::uint8_t peer, std::u16string_view text);
    bool onModeMessageRun(GameHost& host, std::uint8_t peer, std::span<const std::uint8_t> bytes);
    bool onModeMessage(GameHost& host, std::uint8_t peer, std::span<const std::uint8_t> bytes);
    bool bless(GameHost& host, std::uint8_t peer, ServerObject& unit, std::uint8_t blessing);
    // The UTC date of a filed run (tests set their own clock).
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    // The level frame and its parts (level_play.cpp, level_objective.cpp,
    // level_gates.cpp).
    void playLevel(GameHost& host);
    void beginLevel(GameHost& host, World& world, std::uint32_t frame);
    void watchLevel();
    using Party = std::vector<std::pair<const HostedPlayer*, ServerObject*>>;
    void tellLevel(const Party& party);
    void startObjective(World& world, const ServerObject& first);
    void runObjective(GameHost& host);
    void countPurge();
    bool quarryAlive(World& world);
    void setProgress(std::uint32_t value);
    std::string objectiveText() const;
    void runGates(World& world, std::uint32_t frame);
    void openGates(World& world, std::uint32_t frame);
    void runBarrels(GameHost& host);
    void runAir(GameHost& host, std::uint32_t frame);
    void startBook(ServerObject& unit);
    // Gives the delvers whose books were started their class's first spells,
    // once the revokes owed to them have been sent.
    void grantFirstSpells(GameHost& host);
    void clearBar(const WatchEvent& event);
    void wipeParty(GameHost& host);
    // What a barrel holds: 0 nothing, 1 loot, 2 a creature, 3 a gem.
    struct BarrelRecord {
        std::uint32_t id = 0;
        std::string type;
        float x = 0, y = 0;
        std::uint8_t contents = 0;
    };
    const std::map<std::uint32_t, BarrelRecord>& barrels() const { return barrels_; }
    std::int32_t gateTaken() const { return gateTaken_; }
    std::uint8_t objectiveState() const { return objectiveState_; }
    bool levelTold() const { return levelTold_; }
    // Elites, their kept health and the guardian (delve_elites.cpp).
    struct EliteRecord {
        std::uint32_t id = 0;
        std::vector<std::uint8_t> traits;
    };
    void makeElite(ServerObject& creature, std::span<const int> traits);
    void keepHealth(const ServerObject& creature);
    void regenerate();
    void watchGuardian(World& world);
    void makeGuardian(ServerObject& guardian);
    const std::vector<EliteRecord>& elites() const { return elites_; }
    std::uint32_t guardianId() const { return guardianId_; }
    // The champion guardian (delve_boss.cpp).
    void runBotBoss(GameHost& host);
    // Altars, shrines and blessings (delve_altars.cpp).
    void runAltar(GameHost& host);
    void atAltar(const WatchEvent& event);
    void keepBlessings(const std::string& name);
    void blessingKept(const WatchEvent& event);
    void runShrine();
    void unbless(GameHost& host);
    void pumpBotBoss();
    void dismissBotBoss();
    bool isBotBoss(std::string_view name) const;

    const Options& options() const { return options_; }
    DelveRules& rules() { return *rules_; }
    std::uint8_t state() const { return state_; }
    std::int32_t depth() const { return depth_; }
    std::int32_t deepest() const { return deepest_; }
    const DelveAct& act() const { return act_; }
    const DelveLevel& level() const { return level_; }
    std::uint32_t runSeed() const { return runSeed_; }
    void setHostPort(std::uint16_t port) { hostPort_ = port; }

    // What the owner functions and the later parts set; tests set them too.
    void setState(std::uint8_t state) { state_ = state; }
    std::uint8_t difficulty() const { return difficulty_; }
    const std::vector<std::pair<std::string, std::uint8_t>>& party() const { return party_; }
    const std::vector<std::pair<DelveAct, std::int32_t>>& finishedActs() const { return finishedActs_; }
    std::map<std::string, std::array<std::uint8_t, 8>>& blessingsHeld() { return blessingsHeld_; }
    void setGates(std::vector<std::uint32_t> ids, std::int32_t taken) {
        gateIds_ = std::move(ids);
        gateTaken_ = taken;
    }
    void setLevel(DelveLevel level) { level_ = std::move(level); }
    struct Celebration {
        float x = 0, y = 0;
        std::int32_t start = 0;
        std::uint32_t objectId = 0;
    };
    qor::modes::Watchers* watchers() { return watchers_.get(); }

private:
    void endRun(GameHost& host);
    // The watchers of elites, the guardian, the altar, the shrine and the
    // blessings (made once, with the level's).
    void watchGifts(qor::modes::Watchers& w);
    void placeGuardian(World& world, std::uint32_t frame);
    void setUpBotBoss(GameHost& host);
    void makeChampion(GameHost& host, ServerObject& unit);
    // Every other player on the champion's team to another team, when any.
    void moveOffChampionTeam(GameHost& host, const ServerObject& champion);
    Party gatherParty(GameHost& host) const;
    Party inPlay(GameHost& host) const;

    // The level watchers (made once by watchLevel).
    std::int32_t playersFilter_ = -1, everyoneFilter_ = -1;
    std::int32_t levelGroup_ = -1, gateSignGroup_ = -1, sealGroup_ = -1, gateGroup_ = -1, airGroup_ = -1,
                 firstInPlayGroup_ = -1;
    std::int32_t barrelList_ = -1, purgeTimer_ = -1, swiftTimer_ = -1;
    std::uint32_t begunSerial_ = 0;
    std::uint32_t levelStartFrame_ = 0;
    const Party* frameParty_ = nullptr;
    bool levelEnded_ = false;
    bool levelTold_ = false;
    std::map<std::uint32_t, BarrelRecord> barrels_;
    std::vector<WatchEvent> brokenBarrels_;
    std::vector<std::uint32_t> heatBites_;
    bool gatesOpen_ = false;
    std::int64_t gatesWatched_ = -1;
    bool airSet_ = false;
    std::uint32_t guardianId_ = 0;
    std::vector<EliteRecord> elites_;
    std::vector<std::string> eliteLines_;
    std::int32_t eliteList_ = -1, regenerateTimer_ = -1, guardianKeeper_ = -1;
    bool guardianKeeperArmed_ = false;
    std::int32_t altarGroup_ = -1, shrineGroup_ = -1, blessingsGroup_ = -1;
    bool altarWatched_ = false, shrineWatched_ = false;
    std::uint32_t botBossSerial_ = 0;
    std::unique_ptr<BotBoss> botBoss_;
    std::unique_ptr<qor::bot::ItemKinds> botItemKinds_;
    GameHost* bossHost_ = nullptr;
    bool guardianFell_ = false;
    std::vector<std::uint32_t> objectiveTargets_;
    std::uint32_t quarryId_ = 0;
    bool purgeHalfTold_ = false;
    std::string quarryName_;
    Party partyInPlay_;
    bool objectiveMet_ = false;
    std::map<std::uint32_t, std::uint32_t> sealTouches_;

    std::optional<std::pair<std::int32_t, std::string>> gameNameCache_;
    std::uint32_t gameNamesMade_ = 0;
    const qor::things::ThingDb* things_;
    Options options_;
    std::uint32_t runSeed_ = 0;
    std::uint32_t runIndex_ = 0;
    std::vector<std::pair<std::string, std::uint8_t>> party_;
    std::map<std::uint8_t, std::uint64_t> recordsSent_;
    std::int32_t depth_ = 0;
    std::int32_t deepest_ = 0;
    std::uint8_t state_ = Lobby;
    std::uint8_t savedAccessMode_ = 0;
    std::vector<std::string> savedAccessList_;
    std::unique_ptr<qor::modes::Watchers> watchers_;
    std::int32_t lobbyGroup_ = -1;
    std::vector<std::int32_t> signZones_;
    std::vector<std::uint32_t> signIds_;
    std::int32_t boardZone_ = 0, portalZone_ = 0;
    bool lobbyWatched_ = false;
    GameHost* lobbyHost_ = nullptr;
    std::uint32_t lobbyFrame_ = 0;
    std::unique_ptr<Hooks> hooks_;
    GameHost* hookedHost_ = nullptr;
    std::int32_t campfireGroup_ = -1;
    bool campfireWatched_ = false;
    DelveAct act_;
    std::optional<std::array<DelveAct, 2>> fork_;
    DelveLevel level_;
    qor::mapgen::ArenaSpots spots_;
    std::int32_t lastChoice_ = -1;
    std::int32_t runDeepest_ = 0;
    bool toldBest_ = false;
    std::int32_t swiftGold_ = 0;
    std::int32_t gateTaken_ = -1;
    GameHost* levelHost_ = nullptr;
    // The depth a level change is making (its failure line names it).
    std::int32_t changingDepth_ = 0;
    std::map<std::string, std::array<std::uint8_t, 8>> blessingsHeld_;
    std::uint32_t levelSerial_ = 0;
    std::vector<std::uint32_t> gateIds_, gateSignIds_;
    std::set<std::uint32_t> healed_;
    std::map<std::uint32_t, std::vector<std::pair<std::uint8_t, std::uint8_t>>> campfireOffers_;
    std::vector<Celebration> celebrations_;
    std::map<std::uint32_t, std::vector<std::pair<std::uint8_t, std::uint8_t>>> blessingOffers_;
    std::map<std::uint32_t, std::uint16_t> raisedHealth_;
    std::uint32_t objectiveDone_ = 0, objectiveTotal_ = 0;
    std::uint8_t objectiveState_ = 0;
    std::uint32_t swiftDeadline_ = 0;
    std::uint32_t objectiveStamp_ = 0;
    bool objectiveStarted_ = false;
    std::string objectiveText_;
    std::map<std::uint8_t, std::uint32_t> objectiveSent_;
    std::uint16_t hostPort_ = 0;
    std::uint8_t difficulty_ = 0;
    std::unique_ptr<DelveRules> rules_;
    GameHost* startedHost_ = nullptr;
    std::uint32_t lastFrame_ = 0xFFFFFFFFu;
    bool mapNameKnown_ = false;
    std::string mapName_;
    bool onLobbyMap_ = false, onLevelMap_ = false;
    std::uint32_t levelFrame_ = 0;
    bool revokesPending_ = false;
    std::vector<std::pair<std::uint32_t, std::int32_t>> firstSpellsOwed_; // unit id, spell
    std::uint32_t revokesFrame_ = 0xFFFFFFFFu;
    std::vector<std::pair<DelveAct, std::int32_t>> finishedActs_;
    std::map<std::uint8_t, std::uint32_t> runMapSent_;
    std::map<std::pair<std::int32_t, std::int32_t>, std::future<Built>> builds_;
    std::vector<std::future<Built>> retiring_;
};

// Deletes a generated map's folder: a link as a link, a folder only when it
// holds nothing but files named after it. Whether it went.
bool removeMapFolder(const std::filesystem::path& folder);
// UTF-16 as UTF-8: a surrogate pair as its four bytes, a lone half as
// U+FFFD.
std::string utf8Of(std::u16string_view text);
// The UTC date "YYYY-MM-DD" of a moment.
std::string utcDate(std::time_t when);
// A spark's coordinate as the message carries it: the low 16 bits of its
// whole part, 0 when it is not above 0.
std::uint16_t sparkCoordinate(float value);

// A planned level as the script's table, and read back from one (fields
// absent keep their values; params by the level mask).
void pushLevelTable(lua_State* L, const DelveLevel& level);
void readLevelTable(lua_State* L, int index, DelveLevel& level);

// The text of a failed level change as standard error gets it.
std::string levelFailureLine(int depth, std::string_view reason);

// A rule's number as most health: within 1..65535, so a big answer never
// wraps to a small one and none is left with none.
std::uint16_t clampedHealth(double h);

} // namespace qor::server
