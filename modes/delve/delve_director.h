#pragma once

// The Vadov director: one hosted Delving game's engine side. It owns the
// Vadov script, the run's state (lobby, descending, in a run), the watch
// groups of the lobby and of the level, and what each player's screen has
// been told. The mode drives it once a host step on the host thread.

#include "modes/common/watchers.h"
#include "modes/delve/delve_plan.h"
#include "modes/delve/delve_rules.h"
#include "modes/mapgen/arena_params.h"
#include "server/host/key_carry.h"
#include "server/world/mode_hooks.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::things {
class ThingDb;
}
namespace qor::server {

class DelveRecords;
class GameHost;
class ServerObject;
class World;

class DelveDirector {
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
    };

    // A level built ahead on a worker.
    struct Built {};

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

    // Later parts of a run: each answers nothing until it is built.
    void buildAhead(int depth);
    void retireBuilds();
    std::function<bool(bool)> releaseBuilds();
    bool prepareLevel(const std::filesystem::path& path, World& world);
    // The level change behind its guard: a failure writes its line and
    // answers false.
    bool prepareLevelGuarded(const std::filesystem::path& path, World& world);
    void fileRecord();
    bool onChat(GameHost& host, std::uint8_t peer, std::u16string_view text);
    bool onModeMessage(GameHost& host, std::uint8_t peer, std::span<const std::uint8_t> bytes);
    void playLevel(GameHost& host);
    void unbless();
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
    std::uint32_t runIndex() const { return runIndex_; }
    std::uint32_t runSeed() const { return runSeed_; }
    std::uint16_t hostPort() const { return hostPort_; }
    void setHostPort(std::uint16_t port) { hostPort_ = port; }
    // How many times a game name was made (the cache's misses).
    std::uint32_t gameNamesMade() const { return gameNamesMade_; }

    // What the owner functions and the later parts set; tests set them too.
    void setState(std::uint8_t state) { state_ = state; }
    void setDepth(std::int32_t depth) { depth_ = depth; }
    void setLevel(DelveLevel level) { level_ = std::move(level); }
    void setSavedAccess(std::uint8_t mode, std::vector<std::string> list) {
        savedAccessMode_ = mode;
        savedAccessList_ = std::move(list);
    }
    void setCentreSpots(std::vector<std::pair<float, float>> spots) { centreSpots_ = std::move(spots); }
    std::map<std::uint32_t, std::vector<std::pair<std::uint8_t, std::uint8_t>>>& campfireOffers() {
        return campfireOffers_;
    }
    struct Celebration {
        float x = 0, y = 0;
        std::int32_t start = 0;
        std::uint32_t objectId = 0;
    };
    const std::vector<Celebration>& celebrations() const { return celebrations_; }
    // Marks the objective changed: every player with a bar is told again.
    void bumpObjective() { ++objectiveStamp_; }
    void setObjectiveShown(bool started) { objectiveStarted_ = started; }
    const std::vector<std::int32_t>& signZones() const { return signZones_; }
    const std::vector<std::uint32_t>& signIds() const { return signIds_; }
    qor::modes::Watchers* watchers() { return watchers_.get(); }
    // Every player is sent the records board again at the next tellPlayers.
    void forgetRecordsSent() { recordsSent_.clear(); }

private:
    void endRun(GameHost& host);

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
    std::vector<std::pair<float, float>> centreSpots_;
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
    std::uint32_t revokesFrame_ = 0xFFFFFFFFu;
    std::vector<std::pair<DelveAct, std::int32_t>> finishedActs_;
    std::map<std::uint8_t, std::uint32_t> runMapSent_;
    std::map<std::pair<std::int32_t, std::int32_t>, std::future<Built>> builds_;
    std::vector<std::future<Built>> retiring_;
};

// Deletes a generated map's folder: a link as a link, a folder only when it
// holds nothing but files named after it. Whether it went.
bool removeMapFolder(const std::filesystem::path& folder);
// A spark's coordinate as the message carries it: the low 16 bits of its
// whole part, 0 when it is not above 0.
std::uint16_t sparkCoordinate(float value);

// The text of a failed level change as standard error gets it.
std::string levelFailureLine(int depth, std::string_view reason);

} // namespace qor::server
