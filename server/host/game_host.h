#pragma once

// One hosted game: the world and its fixed-step clock, the host side of the
// transport, the table of accepted clients, what each client is sent every
// frame, and the arrival and departure of players. Sans-IO: the owner hands
// in datagrams with receiveDatagram, calls frame once a turn with its
// millisecond tick, and sends what takeOutgoing gives. Host thread only.

#include "server/host/chat_hook_share.h"
#include "server/host/host_settings.h"
#include "server/host/known_objects.h"
#include "server/host/map_cycle.h"
#include "server/host/map_votes.h"
#include "server/host/rules_files.h"

#include "server/world/host_client.h"
#include "server/world/simulation.h"
#include "server/world/world_sounds.h"

#include "qor/crypto/key_table.h"
#include "qor/net/game_messages.h"
#include "qor/net/host_transport.h"
#include "qor/net/player_input.h"
#include "qor/net/update_stream.h"
#include "qor/net/xfer_channel.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::things {
class ThingDb;
class GameData;
class ModifierDb;
class MonsterDb;
class SoundSetDb;
} // namespace qor::things
namespace qor::strings {
class StringTable;
}

namespace qor::server {

class GameHost;

// The objects carried across a map change: old object id to new object id.
using KeyCarry = IdMap;
class SoloSaveSeams;
struct HostRules;

// Who a console command runs for: the host itself (its console, the modes,
// the solo host's own player), a player granted sysop access, or any other
// player.
enum class CommandSource : std::uint8_t { Local, RemoteSysop, Player };
// What a command source may ask: the remote request types 0 to 5, any other
// type, and the commands kept to the host itself.
enum class HostRequest : std::uint8_t {
    Observe = 0,
    ScriptFunction = 1,
    ConsoleCommand = 2,
    Text = 3,
    Follow = 4,
    Broadcast = 5,
    Unknown = 6,
    HostOnly = 7,
};
HostRequest requestOfType(std::uint8_t type);
// The one table of who may do what.
bool mayRequest(CommandSource source, HostRequest request);

// A reliable message waiting for its client to enter the game.
struct PendingMessage {
    std::vector<std::uint8_t> bytes;
    bool welcomedOnly = false;
};

// The player's description in the accept bytes, as other clients are told it,
// and where it keeps the player's class (behind its name and four words).
constexpr std::size_t kAcceptDescriptionSize = 97;
constexpr std::size_t kAcceptClassOffset = 66;

// One accepted client, keyed by its peer id in GameHost::clients.
struct HostedPlayer {
    std::uint8_t peer = 0;
    std::uint32_t objectId = 0;
    std::uint32_t joinNumber = 0;
    qor::net::ClientAccept accepted{};
    std::vector<std::uint8_t> acceptBytes; // the accept message behind its code, at most 97 bytes
    // The character his client uploaded and a quest took, kept to be taken
    // again when a quest begins with him in it.
    std::vector<std::uint8_t> questCharacter;
    // His character came in (his client sends it once, at his join): a
    // later upload would undo what play did to him since.
    bool characterTaken = false;
    std::string name;             // units above 0x7F as "?"
    std::uint8_t joinedClass = 0; // the class asked for at the join, at most 2
    bool inGame = false;
    bool welcomed = false;
    // Held watching while his client loads the game or fetches the map (out
    // of his team as well): he comes into play when it reports ready, the
    // map's fetcher dealt into the smallest team.
    enum class HeldUntilReady : std::uint8_t { No, Joining, FetchingMap };
    HeldUntilReady heldUntilReady = HeldUntilReady::No;
    std::uint32_t lastHeardFrame = 0;
    std::uint8_t slot = 0;
    float viewHalfWidth = 320, viewHalfHeight = 240;
    qor::net::AliasTable aliases{};
    std::vector<PendingMessage> pendingMessages;
    std::size_t pendingBytes = 0;
    KnownObjects knownObjects;
    std::uint32_t lastMonitorRefresh = 0; // the frame a monitored object outside the view was last refreshed
};

// Which of a player's values the owning client was last told.
struct ReportedStatus {
    float armour = 0;
    std::uint8_t itemEnchantment = 0;
    std::uint32_t gold = 0;
    bool valid = false;
};

// MSG_NEW_PLAYER of an accepted client, built from its accept bytes.
std::vector<std::uint8_t> newPlayerMessage(const HostedPlayer& client);

class GameHost {
public:
    // A reliable backlog beyond this drops a client that never reports ready.
    static constexpr std::size_t kMaxPendingBytes = 1u << 20;
    // Silence, in world frames, before a client is timed out.
    static constexpr std::uint32_t kSilentReady = 900;
    static constexpr std::uint32_t kSilentJoining = 2700;
    // The frame datagram's size.
    static constexpr std::size_t kFrameBudget = 1000;
    // Steps one frame may run before the rest of a backlog is dropped.
    static constexpr std::uint64_t kMaxStepsPerFrame = 64;

    struct SystemClientNotice {
        std::string text;
        std::uint32_t showMs = 0;
        std::uint32_t dropMs = 0;
    };

    struct Options {
        std::string gameName;
        std::uint32_t maxPlayers = 32; // held to 1 to 32
        std::string password;
        std::uint32_t stepMultiplier = 1;
        std::uint32_t gameFlags = 0x100;
        std::uint8_t worldSwitch = 0;
        // The random engine's seed; none: the steady clock's tick count.
        std::optional<std::uint32_t> seed;
        // The key table map reads decipher with (default: the installed one).
        qor::StockKeys keys;
        std::map<std::uint8_t, std::function<void(GameHost&, std::uint8_t, std::span<const std::uint8_t>)>>
            modeMessages;
        std::function<void(GameHost&, std::uint8_t, ServerObject&)> onPlayerJoined;
        std::function<void(GameHost&, std::uint8_t, ServerObject&)> onPlayerLeft;
        std::function<void(GameHost&, std::uint8_t)> onClientReady;
        std::function<void(GameHost&, std::uint8_t, ServerObject&)> onObjectShown;
        std::function<std::optional<std::vector<std::uint8_t>>(GameHost&, std::uint8_t, std::span<const std::uint8_t>)>
            rewriteMessage;
        std::function<std::uint32_t(GameHost&, std::uint8_t, const HostedPlayer&, std::uint32_t)> playerModeFlags;
        std::optional<std::uint32_t> listedMode;
        bool solo = false;
        std::int32_t coopPlayers = 0;
        std::uint32_t capabilityBits = 0;
        std::optional<SystemClientNotice> systemClientNotice;
        std::uint16_t minClientLevel = 0;
        std::uint64_t requiredContentKey = 0;
        std::optional<std::uint32_t> firstObjectId;
        const qor::things::GameData* gameData = nullptr;
        const qor::things::ModifierDb* modifiers = nullptr;
        const qor::strings::StringTable* strings = nullptr;
        const qor::things::MonsterDb* monsters = nullptr;
        const qor::things::SoundSetDb* soundSets = nullptr;
        std::array<std::uint16_t, 6> defaultLessonLimits{};
        std::array<std::uint8_t, 6> defaultTimeLimits{};
        std::uint32_t switches = 0;
        std::optional<std::string> messageOfTheDay;
        std::uint8_t motdSwitch = 1;
        std::uint8_t systemClientExtras = 0;
        std::uint8_t pickupAnyClass = 0;
        // A mode's wish: the map's monsters and items never come back once
        // gone (the flags and the ball still go home).
        std::uint8_t noMapRespawns = 0;
        std::uint8_t roundTowardZero = 1;
        std::uint8_t settingsFlag = 0;
        // Content packs in use (joined by ", " for the transport), the
        // digest of the object types they add (what a joiner's packs must
        // match; 0 when they add none) and the sink their notices go to;
        // empty by default.
        std::vector<std::string> packNames;
        std::uint64_t packsDigest = 0;
        std::function<void(const std::string&)> noticeSink;
        // The folder of the map folders; empty: two levels above the first map.
        std::filesystem::path mapsFolder;
        // The maps a quest moves through, in order; empty: every quest map of
        // the maps folder. Used only while the maps folder is set.
        std::vector<std::string> questMaps;
        // Voices that settle a kick vote, 1 to 32 (anything else: no kick
        // votes); quest restart and quest kick votes allowed when not 0.
        std::uint32_t kickVoteNeeded = 0;
        std::uint32_t questRestartVotes = 0;
        std::uint32_t questKickVotes = 0;
        // Quests: the players' characters are saved on their own machines;
        // a class forced on quest players.
        std::uint8_t characterSaving = 0;
        std::uint8_t forceClass = 0;
        std::uint8_t forcedClass = 0;
        // The spells a quest starts each class with (warrior, wizard,
        // conjurer), where a mode gives its own; without, the stock ones.
        std::optional<std::array<std::vector<std::int32_t>, 3>> questFirstSpells;
        // The quest's screens between its stages, the fourth quest switch.
        std::uint8_t questScreens = 0;
        // Switches a game mode sets for the host: characters of more than
        // one class, alert monsters (kept, read by nothing: the creatures'
        // sight has its own world option), things kept on death, and the
        // spell book showing the mode's own page.
        bool multiclass = false;
        bool monstersAlert = false;
        bool keepThingsOnDeath = false;
        bool bookIsTheMod = false;
        // Solo games: the folder that holds the save folders, and what adds
        // the front end's part to a saved character file (false fails the save).
        std::filesystem::path saveFolder;
        std::function<bool(const std::filesystem::path&)> onSaved;
        // The save folder a solo game continues (empty for a new game): the
        // first map is then that save's copy and is restored.
        std::string soloSaveName;
        // A client's character file was applied (true) or could not be.
        std::function<void(GameHost&, std::uint8_t, bool)> onCharacterReceived;
        // Lines printed outside a command run (the map downloads); nothing keeps them.
        std::function<void(const std::string&)> logSink;
        // What the local host's settings carry for the map list, the lobby
        // listing, sysop access and solo characters.
        bool lobbyListed = false;
        // Lines a remote player's command prints also go to that player.
        bool remoteEcho = true;
        // The folder execrul reads command files from; empty: the folder
        // above the maps folder.
        std::filesystem::path rulesFolder;
        bool quest = false;
        std::u16string sysopPassword;
        std::vector<std::string> mapList;
        std::filesystem::path dataFolder;
        // The hosting player's character: loaded at his join in a solo
        // game, taken at a quest's start in a quest.
        std::filesystem::path characterFile;
        // The second word of switches, and the next-extent counter of the
        // solo character's file.
        std::uint32_t switches2 = 0;
        std::uint32_t characterExtent = 0;
        // The map cycle: on or off and the cycle file; map votes on or off.
        std::uint8_t mapCycleSwitch = 0;
        std::filesystem::path mapCycleFile;
        std::uint8_t mapVotesSwitch = 0;
        // A game mode's test of the map folders it makes itself (never listed).
        std::function<bool(std::string_view)> claimsMapName;
        // Called with the next map's path and the world before the map is read.
        std::function<void(const std::filesystem::path&, World&)> mapHook;
        // Called after a map change, once the host's own ids are fixed up,
        // with the old-to-new ids of the objects carried to the new map.
        std::function<void(GameHost&, const KeyCarry&)> onKeysCarried;
        // Offered every chat line that has text; true takes it.
        std::function<bool(GameHost&, std::uint8_t, std::u16string_view)> chatHook;
        // The world's team switches the mode keeps fixed (0x1 team damage, 0x2 dealing, 0x4 team play).
        std::uint32_t lockedSwitches = 0;
        // An edit session's game: players can't die, and kills and captures
        // count nothing (setPlayersImmortal, setScoreless change them later).
        bool playersCantDie = false;
        bool scoreless = false;
    };

    struct MapListEntry {
        std::string name;
        std::uint32_t modes = 0;
        std::int32_t minPlayers = 2;
        std::int32_t maxPlayers = 16;
    };

    // One peer's map download; a finished one is back at these values.
    struct MapSendState {
        struct Burst {
            std::uint32_t sentMs = 0;
            std::uint8_t firstSeq = 0, endSeq = 0, packets = 0;
            bool sampled = false;
        };
        std::uint16_t status = 0; // 0 idle, 1 sending
        bool ownCopy = false;
        std::vector<std::uint8_t> copy;
        std::uint32_t total = 0;
        std::uint32_t nextPacket = 1;
        std::uint16_t chunk = 512;
        std::uint32_t sent = 0;
        std::uint32_t slowWindow = 2;
        std::uint32_t startMs = 0;
        bool fast = false;
        std::uint32_t window = 8;
        bool avoidance = false;
        std::uint32_t minRttMs = 0;
        std::uint32_t lastGrowthMs = 0;
        std::vector<Burst> bursts;
    };

    // A player refused by name until its expiry (host clock; -1: for good).
    struct Ban {
        std::u16string name;
        std::int32_t expiry = -1;
    };
    // The server options window's records (host_settings.h).
    using ServerSettings = qor::server::ServerSettings;
    using SettingsWindow = qor::server::SettingsWindow;
    using SettingsEdit = qor::server::SettingsEdit;
    using HostSwitches = qor::server::HostSwitches;
    using ListingSummary = qor::server::ListingSummary;
    using AccessSettings = qor::server::AccessSettings;
    using BanEntry = qor::server::BanEntry;
    using TeamsView = qor::server::TeamsView;

    GameHost(const qor::things::ThingDb& things, const std::filesystem::path& firstMap, Options options);
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    // The owner's turn: datagrams in, one frame, datagrams out.
    void receiveDatagram(const qor::net::Endpoint& from, const std::uint8_t* bytes, std::size_t length,
                         std::uint32_t nowMs);
    void frame(std::uint32_t nowMs);
    // How long after `nowMs` the step that runs the world's `frames`th frame
    // from now falls due. A host that nobody can send input to may sleep
    // this long: the steps due meanwhile then run together, in their order.
    std::uint32_t msUntilWorldFrames(std::uint32_t nowMs, std::uint32_t frames) const;
    // How long after `nowMs` the `steps`th step from now falls due; 0 when
    // one is due now or the clock does not run.
    std::uint32_t msUntilSteps(std::uint32_t nowMs, std::uint64_t steps) const;
    std::vector<qor::net::HostTransport::Outgoing> takeOutgoing() { return transport.takeOutgoing(); }
    void closeStreams();
    void requestMapChange(std::optional<std::string> name);

    // The local player's front end (null: none); the world takes it through
    // the mode hooks (local_front_end.cpp).
    void setHostClient(HostClient* client);
    HostClient* hostClient() const;
    // The address of the local player's client (known false: none).
    void setLocalClient(std::uint32_t address, std::uint16_t port, bool known);
    // The local player's front end has loaded the map: a solo world that
    // stood still for it goes on. True when it was waiting.
    bool frontMapLoaded();
    // The end of the game: the first call tells the remote players
    // (MSG_SERVER_QUIT); quitPending says it was made, quitPlayersLeft how
    // many players have neither answered nor left.
    void serverQuit();
    bool quitPending() const { return quitting; }
    std::uint32_t quitPlayersLeft() const;

    // Console commands (host_commands.cpp). runCommand runs one line as the
    // issuer (an object id; 0 nobody) and returns what it printed, keeping
    // apart the lines printed before it.
    std::vector<std::string> runCommand(std::string_view line, std::uint32_t issuer);
    void runConsoleCommand(std::string_view line, std::uint32_t issuer);
    void printLine(std::string_view line);
    // The families that change the game (set_commands.cpp); an unmatched
    // subcommand is silent.
    void setCommand(const std::vector<std::string>& words, std::uint32_t issuer);
    void unsetCommand(const std::vector<std::string>& words, std::uint32_t issuer);
    void cheatCommand(const std::vector<std::string>& words, std::uint32_t issuer);
    // A reply by the string table's key ("ParseCmd.c:" put in front of a
    // key without a colon).
    void reply(std::string_view key, const std::vector<std::string>& args = {});
    // The lines printed since the last call (outside any runCommand).
    std::vector<std::string> takePrintedLines() { return std::exchange(commandOutput, {}); }
    std::vector<std::string> commandOutput;
    // The player whose remote command runs (0: none); his lines are echoed to him.
    std::uint32_t remoteIssuer = 0;
    // Who runs the current command: it decides the host-only commands.
    CommandSource commandSource = CommandSource::Local;
    // Command files running one inside another (execrul), at most kMaxRulesNesting.
    static constexpr int kMaxRulesNesting = 8;
    int rulesNesting = 0;
    // A byte the console toggles ("show ai"); nothing reads it yet.
    std::uint8_t showAi = 0;
    // The first connected player of that name (letter case ignored); null: none.
    HostedPlayer* findPlayerByName(std::string_view name);
    // Bans a name for good (an entry of exactly that name is overwritten).
    void banName(std::u16string name);
    // The folder execrul reads from.
    std::filesystem::path rulesFolder() const;

    // Rules files (host_rules_files.cpp): the rules of the map in play
    // (activeRules), and the server options window's operations on the
    // rules of any map of the maps folder.
    RuleSet activeRules;
    RuleSet loadRulesFor(std::string_view map, std::uint32_t modeFlags, std::optional<std::string_view> fileName);
    std::optional<RuleSet> internetRules();
    std::vector<std::string> listRules(std::string_view map);
    bool saveRules(std::string_view map, std::string_view name, const RuleSet& rules, std::uint32_t modeFlags);
    void deleteRules(std::string_view map, std::string_view name);
    void applyActiveRules();

    // The server options window (server_settings.cpp, access_settings.cpp,
    // host_switches.cpp, team_options.cpp).
    ServerSettings serverSettings() const;
    void setGameName(std::string_view name);
    void applyServerSettings(const ServerSettings& settings);
    void applySettingsEdit(const SettingsEdit& edit);
    void setPendingWindow(const SettingsWindow& window);
    // The open window's state as it changes (each of its frames): a change
    // the clients' block shows is sent at the next frame.
    void updatePendingWindow(const SettingsWindow& window);
    void commitWindow(const SettingsWindow& window);
    // The block the clients' settings windows show: the open window's
    // state, else the copy the window's edits and the host keep.
    std::array<std::uint8_t, 58> guiSettingsBlock() const;
    ModeLimits currentLimits(std::uint32_t modeFlags) const;
    ModeLimits defaultLimits(std::uint32_t modeFlags) const;
    void changeMap(std::string name, std::optional<std::uint32_t> modeFlags);
    std::optional<SettingsWindow> pendingWindow;
    AccessSettings accessSettings() const;
    void setAccessSettings(const AccessSettings& settings);
    std::vector<BanEntry> banListView() const;
    void addAccessEntry(std::string_view name, bool toAllowList);
    void removeAccessEntry(std::uint64_t index, bool fromAllowList);
    void kickPlayers(const std::vector<std::string>& names, bool ban, std::uint32_t keptPlayer);
    // Kick and ban: a quest dismisses the player (false), elsewhere he is told and disconnected.
    bool removeFromGame(HostedPlayer& player);
    HostSwitches hostSwitches() const;
    void applyHostSwitches(const HostSwitches& switches);
    // What the local host lists of this game in the online lobby.
    ListingSummary listingSummary() const;
    void setHostSwitch(std::uint32_t bits, bool on);
    // Two world switches the host keeps and reports back.
    std::uint8_t respawnSwitch = 0, lastingSpellSwitch = 0;
    TeamsView teamsView() const;
    void setTeamPlay(bool on);
    void setAutoAssign(bool on);
    void setTeamDamage(bool on);
    void reshuffleTeams();
    void moveToTeam(const std::vector<std::string>& names, std::uint8_t teamId);
    void joinTeamLocal(std::uint32_t objectId, std::uint8_t teamId);
    void renameTeamAs(std::uint8_t teamId, std::string_view name);

    // Sysop access and remote requests (sysop_access.cpp). Wrong passwords
    // are limited per address; texts and broadcasts per client.
    static constexpr std::uint32_t kSysopWrongPerMinute = 5;
    static constexpr std::uint32_t kRequestsPerSecond = 8;
    void grantSysop(std::uint8_t peer, std::u16string_view attempt);
    void remoteSysopCommand(std::uint8_t peer, std::uint8_t type, std::u16string_view text);
    bool isSysop(std::uint8_t peer) const;
    struct AttemptWindow {
        std::uint32_t startMs = 0;
        std::uint32_t count = 0;
    };
    std::map<std::uint32_t, AttemptWindow> sysopFailures; // by address
    std::map<std::uint8_t, AttemptWindow> requestBursts;  // by peer
    void onWorldFrame();

    // The world.
    Simulation& simulation() { return sim_; }
    // The transport's record of a peer's client: what its join extension
    // told (`extended`, `features`, `level`, `keyDigest`) and its reliable
    // channel, whose queued packets are the peer's backlog. Null when the
    // peer has no record.
    const qor::net::HostTransport::Peer* clientRecord(std::uint8_t peer) const { return transport.peer(peer); }
    std::size_t reliableBacklog(std::uint8_t peer) const {
        const qor::net::HostTransport::Peer* record = clientRecord(peer);
        return record ? record->channel.packets.size() : 0;
    }
    World& world() { return *sim_.world; }
    const World& world() const { return *sim_.world; }

    // Joins (player_acceptance.cpp).
    void acceptPlayer(std::uint8_t peer, const std::uint8_t* bytes, std::size_t length);
    // A joiner the acceptance turns away: the host's log and the joiner
    // hear why in words before his connection is closed.
    void refuseJoiner(std::uint8_t peer, const std::string& name, const std::string& why);
    std::uint32_t playerModeFlagsFor(std::uint8_t peer, const HostedPlayer& player);
    void accessChanged();

    // Client messages (client_dispatch.cpp).
    void pumpClientEvents();
    void handleClientMessages(std::uint8_t peer, const std::uint8_t* bytes, std::size_t length);

    // Arrival (client_arrival.cpp).
    void sendMotd(std::uint8_t peer);
    void clientReady(std::uint8_t peer);
    void takeOutOfPlay(std::uint8_t peer);

    // Departure (client_departure.cpp).
    void removeClient(std::uint8_t peer);
    void disconnectClient(std::uint8_t peer, std::uint8_t reason);
    void resetSlotState(std::uint8_t slot);
    void dropPendingPlayers();

    // Between world steps (between_steps.cpp).
    void playerClassUpkeep();
    // The quest's host switches and map list into the world (quest_host.cpp).
    void setUpQuestWorld();
    void setQuestMaps(QuestMapList list);
    void sendSubsteps();

    // Map downloads (map_downloads.cpp).
    void startMapDownload(std::uint8_t peer);
    void cancelMapDownload(std::uint8_t peer);
    void abortMapDownloads(std::uint8_t reason);
    bool loadMapPackage();
    void republishMap();
    void mapDownloadTick(bool evenFrame);
    // Between world frames: the fast downloads whose window acknowledgements
    // opened again, within what the last world frame left of its budget.
    void serveFastDownloads();
    void forgetMapDownload(std::uint8_t peer);
    void mapReceived(std::uint8_t peer);
    std::filesystem::path mapsFolder() const;

    // Character files and saves (character_files.cpp).
    std::uint32_t clientModeFlags(std::uint8_t peer);
    void receiveCharacter(const qor::net::XferChannel::Completed& transfer);
    // Logs why a client's character is refused and tells him in a chat line.
    void tellRefusedCharacter(std::uint8_t peer, const std::string& why);
    // A character sent after the one his join brought: logged, told, not taken.
    void refuseLaterCharacter(const HostedPlayer& client);
    // A client's uploaded character applied to his unit under his mode flags
    // (and the quest's forced class): whether it was taken, and whether the
    // file is of the wrong kind altogether, with the reason in words.
    struct CharacterApplied {
        bool ok = false, reject = false;
        std::string why;
    };
    CharacterApplied applyUploadedCharacter(HostedPlayer& client, ServerObject& unit,
                                            const std::vector<std::uint8_t>& bytes);
    // A quest that begins takes its players in fresh; those whose client
    // brought a character take it again, as a guest who comes later has his.
    void reapplyQuestCharacters();
    std::optional<std::vector<std::uint8_t>> buildSaveData(Fight& fight, ServerObject& unit, std::uint16_t who);
    bool sendSaveData(std::uint8_t peer, const HostedPlayer& client, const std::vector<std::uint8_t>& bytes);
    // MSG_REQUEST_SAVE_PLAYER; false when the sender was dropped.
    bool requestSavePlayer(HostedPlayer& client);
    // MSG_GAUNTLET 27, the client's word after a save; false when it was dropped.
    bool saveAnswered(HostedPlayer& client);
    bool saveGameHook(const std::string& name, ServerObject* player);
    // The solo player's character file applied to his object (his starting
    // outfit stays when there is none or it cannot be read or applied).
    void loadSoloCharacter(std::uint32_t objectId);
    void sendCharacterSave(Fight& fight, ServerObject& player);
    bool sendCharacterSaveTo(std::uint8_t peer);

    // Player votes and dismissal (player_votes.cpp).
    void handleVote(std::uint8_t peer, const std::uint8_t* bytes, std::size_t length);
    void resolveVotes();
    void dismissPlayer(Fight& fight, ServerObject& unit);

    // The map list (map_list.cpp): the listable maps of the maps folder, by
    // name, and the modes of one map; both read each map file once.
    std::vector<MapListEntry> mapList();
    std::uint32_t mapModes(const std::string& name);
    static std::filesystem::path mapFilePath(const std::filesystem::path& folder, std::string_view name);

    // The map cycle and the map change (map_change.cpp).
    std::optional<std::string> cycleNextPeek();
    void remapObjectIds(const IdMap* ids);
    void deliverQueuedMessages(bool lessonsAndTeams);
    // The current map's name: its file name without the extension.
    std::string currentMapName() const;

    // Map votes (map_vote_host.cpp).
    std::vector<std::string> voteMaps();
    bool startMapVote(std::uint8_t kind, std::uint8_t caller);
    void callMapVote(std::uint8_t caller);
    void castMapVote(std::uint8_t voter, std::int32_t index);
    void mapVoteTick();
    void tallyMapVote(std::optional<std::int32_t> winner);
    void sendMapVote(std::uint8_t peer);
    void sendMapVoteAvailability(std::uint8_t peer);
    void broadcastMapVoteTally();
    void handleMapVoteMessage(std::uint8_t peer, const std::uint8_t* bytes, std::size_t length);
    // A line of the host's own chat to every client, or to one; `atOnce`
    // sends it now, for a peer about to be dropped (no later frame carries it).
    void announce(std::u16string_view text);
    void tellPlayer(std::uint8_t peer, std::u16string_view text, bool atOnce = false);
    bool mapVoteAvailable() const;

    // Chat (chat.cpp).
    void onChat(std::uint8_t peer, const std::uint8_t* bytes, std::size_t length);

    // A line for the host's log: the key's text (the string table's, else
    // the key) with each %-placeholder taking the next argument.
    void printFormatted(std::string_view key, std::initializer_list<std::string> args = {});

    // Each client's frame and upkeep (client_frame.cpp, client_upkeep.cpp).
    void updateClients();
    void sendClientFrame(HostedPlayer& client);
    void sendPlayerStatus(HostedPlayer& client, ServerObject& player);
    void sendPlayerAudio(HostedPlayer& client, ServerObject& player);
    // Marks every object owed to the client again and forgets the moving ones.
    void resetView(HostedPlayer& client);
    // Quest games: each player's extra lives and keys as this client slot was last told them.
    void sendQuestMarks(std::uint8_t peer, std::uint8_t slot);

    // Sends and lookups (host_sends.cpp).
    bool sendReliable(std::uint8_t peer, std::span<const std::uint8_t> bytes);
    bool sendReliableAt(std::uint8_t peer, std::span<const std::uint8_t> bytes, std::uint32_t ms);
    bool sendUnreliable(std::uint8_t peer, std::span<const std::uint8_t> bytes);
    void flushPeer(std::uint8_t peer);
    void closePeer(std::uint8_t peer);
    void setPeerHold(std::uint8_t peer, bool hold);
    std::optional<qor::net::Endpoint> peerEndpoint(std::uint8_t peer) const;
    bool peerHasExtension(std::uint8_t peer) const;
    std::uint32_t peerLatency(std::uint8_t peer) const;
    void sendToPlayer(std::uint8_t peer, std::span<const std::uint8_t> bytes, bool welcomedOnly);
    void broadcast(std::span<const std::uint8_t> bytes, bool welcomedOnly, std::uint32_t exclude);
    void flushClientMessages(HostedPlayer& client);
    void queuePending(HostedPlayer& client, std::span<const std::uint8_t> bytes, bool welcomedOnly);
    bool sendExtensionMessage(std::uint8_t peer, std::span<const std::uint8_t> bytes);
    ServerObject* playerObject(std::uint8_t peer) const;
    bool isLocalClient(const HostedPlayer& client) const;
    bool isLocalPlayer(std::uint8_t peer) const;
    void reportLatencyTick();
    void reportLatency();
    std::uint32_t playerLatency(std::uint8_t peer) const;
    void announceServerQuit();
    void sendGameSettings(bool full);
    std::vector<std::uint8_t> gameSettingsMessages(bool full, std::optional<std::uint32_t> modeFlags);

    // Settings and announcements (game_settings.cpp).
    void buildGameSettings(bool allAllowed);
    void refreshSettings();
    void refreshServerInfo();
    std::uint32_t capabilities() const;
    qor::net::GameSettings gameSettingsRecord(std::uint32_t frame, std::optional<std::uint32_t> modeFlags) const;
    qor::net::GameSettings2 gameSettings2Record() const;
    void sendGuiSettings(std::uint8_t peer, std::uint8_t subCode, const std::array<std::uint8_t, 58>& block);

    // The edit session's world switches, kept here and in the world (the
    // rules context is built per call over the world and reads them there).
    void setPlayersImmortal(bool on);
    void setEditHold(bool on);
    // Kills and captures add nothing to scores, and the kill checks that end
    // a round don't run.
    void setScoreless(bool on) { setEditHold(on); }
    bool playersImmortal = false;
    bool editHold = false;

    Options options;

private:
    // The quest rules with the host's solo-save calls; outlives the worlds.
    std::unique_ptr<SoloSaveSeams> soloSaveSeams_;
    std::unique_ptr<HostRules> rules_;
    Simulation sim_;

public:
    // Clients, by peer id.
    std::map<std::uint8_t, HostedPlayer> clients;
    std::uint32_t joinCounter = 0;

    // The frame clock: elapsed time is kept in 64 bits, so that a tick that
    // wraps after 49.7 days goes on counting.
    bool clockStarted = false;
    std::uint64_t elapsedMs = 0;
    std::uint32_t clockLastMs = 0;
    std::uint64_t epochElapsed = 0;
    std::uint64_t stepsDone = 0;
    std::uint64_t stepRate = 0;
    std::uint32_t lastFrameMs = 0;

    bool awaitingSoloPlayer = false;
    // A solo world stands still, too, while the local player's front end
    // loads a map: from his arrival and each change of map until the front
    // end has the map, his client reports ready or leaves, or
    // kFrontMapWaitMs pass (from the frame in frontMapWaitFrom).
    static constexpr std::uint32_t kFrontMapWaitMs = 15000;
    bool awaitingFrontMap = false;
    std::uint32_t frontMapWaitFrom = 0;
    std::uint32_t reservedPlayerId = 0;
    bool reservedIdPending = false;
    bool localClientKnown = false;
    std::uint32_t localClientAddress = 0;
    std::uint16_t localClientPort = 0;
    std::vector<std::uint8_t> pendingDrops;
    // Clients whose reliable backlog passed kMaxPendingBytes before they were ready.
    std::vector<std::uint8_t> overflowDrops;
    struct NoticeEntry {
        std::uint32_t arrivalMs = 0;
        std::uint32_t deadlineMs = 0;
        bool timed = false;
    };
    std::map<std::uint8_t, NoticeEntry> noticeClients;
    std::uint32_t lastPeriodicJobMs = 0;
    bool periodicJobDone = false;

    // The map.
    std::filesystem::path mapPath;
    // The file the running world's map was read from: mapPath, or the save's
    // working copy a solo game loaded or walked back into. The host's own
    // client reads this file, since no other holds the map the clients are
    // told of.
    std::filesystem::path mapSource;
    std::string mapName;
    std::uint32_t mapCrc = 0, stockMapCrc = 0;
    // The checksum a client is told the map by (MSG_USE_MAP): a companion in
    // a solo game checks his own copy, so he gets the named map's checksum,
    // not that of the working copy the game was read from.
    std::uint32_t mapCrcFor(const HostedPlayer& client) const;
    std::optional<std::string> nextMapOverride;
    std::optional<std::string> announcedNextMap;
    // The mode bits of the last load (all ones before the first).
    std::uint32_t loadedModeBits = 0xFFFFFFFF;
    // The object that issued the console command being run.
    std::uint32_t commandIssuer = 0;
    // The pending change ends a match: the next one starts from no score.
    bool matchOverChange = false;
    bool mapCycleOn = false;
    std::filesystem::path cycleFile;
    MapCycle mapCycle;
    std::map<std::string, MapListEntry> mapListCache;
    std::map<std::string, std::uint32_t> mapModesCache;

    // Map votes.
    bool mapVotesOn = false;
    MapVote mapVote;
    std::uint32_t nextMapVoteFrame = 0;
    bool endOfMatchVoteTried = false;
    std::optional<bool> availabilitySent;

    // Chat lines taken per client in the current second (offered to the
    // mode, relayed, read for votes).
    struct ChatRate {
        std::uint32_t since = 0;
        std::uint32_t lines = 0;
    };
    std::map<std::uint8_t, ChatRate> chatRates;
    static constexpr std::uint32_t kChatLinesPerSecond = 8;
    // The mode's chat hook's share of the host, held per player.
    ChatHookShare chatHookShare;

    // Settings.
    std::array<std::uint8_t, 58> settingsBlock{};
    std::array<std::uint8_t, 58> settingsBlockCopy{};
    std::array<std::uint8_t, 58> guiSettingsCache{};
    bool guiSettingsDirty = false;
    bool listingChanged = false;
    std::uint32_t nextSettingsRefresh = 1800;
    std::uint32_t activeWeapons = 0xFFFFFFFF, activeArmour = 0xFFFFFFFF;
    AccessSettings access;
    // The values the transport's server information was last built from.
    struct ServerInfoCache {
        bool valid = false;
        std::uint8_t playerLimit = 0;
        std::uint32_t mergedMode = 0;
        std::uint8_t flagsByte = 0;
        std::uint8_t listedFlag = 0;
        std::optional<std::uint16_t> minPing, maxPing;
        std::filesystem::path mapPath;
        std::string gameName;
    };
    ServerInfoCache serverInfoCache;
    std::vector<Ban> banList;
    std::vector<std::uint8_t> sysops;

    // Map downloads, by peer.
    std::vector<std::uint8_t> mapPackage;
    std::string mapPackageName;
    std::map<std::uint8_t, MapSendState> mapDownloads;
    std::uint32_t downloadsSending = 0;
    std::uint32_t fastDownloads = 0;
    std::map<std::uint8_t, std::uint8_t> fastGrants;
    std::uint8_t lastFastPeer = 0;
    // Fast download packets the current world frame may still send (its
    // shared budget, spent by the frame and by the calls until the next).
    int fastBudgetLeft = 0;

    // Character saves per client slot: sent and not yet answered; to drop
    // once answered.
    std::uint32_t saveSentSlots = 0;
    std::uint32_t dropAfterSaveSlots = 0;

    // The player votes, newest first.
    struct PlayerVote {
        std::uint32_t kind = 0;
        std::uint32_t target = 0;
        std::uint8_t count = 0;
        std::uint32_t voters = 0; // slot mask
        std::uint8_t needed = 0;
        std::uint8_t sameTeam = 0;
    };
    std::vector<PlayerVote> votes;
    PlayerVote& addVote(std::uint32_t kind, std::uint32_t target, std::uint8_t needed, std::uint8_t sameTeam);
    void removeVote(std::size_t index);

    // Quitting and latency.
    std::uint32_t quitAcksPending = 0;
    std::array<bool, 256> quitAckOwed{};
    bool quitting = false;
    std::uint8_t ownLatencyMode = 0;
    std::uint32_t ownLatencyValue = 0;
    std::optional<std::uint8_t> lastLatencySlot;

    // What each player's client was last told of its status, by object id.
    std::map<std::uint32_t, ReportedStatus> reportedStatus;
    std::uint32_t lastGameFlags = 0;
    bool lastGameFlagsValid = false;

    // The largest frame datagram built so far and the bytes of all of them
    // (figures for the benchmarks).
    std::size_t largestFrameDatagram = 0;
    std::uint64_t frameDatagramBytes = 0;

    // Reused buffers: the frame work allocates nothing once they have grown.
    std::vector<qor::net::ControlEntry> inputScratch;
    std::vector<qor::net::HostTransport::Event> eventsSpare;

    qor::net::HostTransport transport;
    qor::net::XferChannel xfers_;

    // The statistics of the host's own phases, added to the simulation's.
    void addPhaseTime(std::size_t phase, std::chrono::steady_clock::time_point since);

private:
    struct FrameScratch {
        std::vector<ServerObject*> candidates;
        std::vector<qor::net::StreamEntry> records;
        std::vector<std::pair<ServerObject*, bool>> introduced;
        std::vector<std::uint8_t> notices;
        std::vector<std::uint8_t> substep;
        std::vector<std::uint8_t> datagram;
        std::vector<bool> sent, sentScratch;
        std::vector<std::uint8_t> audio;
        std::vector<std::uint8_t> message;
        // The frame's sounds of every client, chosen at once: the listeners,
        // what each hears, and each served peer's listener (-1 none).
        std::vector<SoundListener> listeners;
        std::vector<std::vector<std::uint8_t>> heard;
        std::vector<std::int32_t> heardBy;
    };

    void runStep();
    // The wait for the front end's map (local_front_end.cpp): the peer at
    // the local client's address; the wait begun at a change of map when it
    // is among the clients, or when it `arrived`, ended when it reports ready (readyPeer) or is gone;
    // holdsForFrontMap ends it at its time limit.
    std::optional<std::uint8_t> frontEndPeer() const;
    void awaitFrontMap(std::optional<std::uint8_t> arrived = std::nullopt);
    void endFrontMapWait(std::optional<std::uint8_t> readyPeer);
    bool holdsForFrontMap();
    std::uint64_t currentRate() const;
    void expireNotices();
    void loadNextMap();
    std::uint32_t modeIndexOf(std::uint32_t flags) const;
    // Frame helpers (client_frame.cpp).
    void addUpdateRecord(HostedPlayer& client, ServerObject& object, bool known);
    qor::net::StreamEntry playerRecord(ServerObject& object);
    void reportHealthDelta(HostedPlayer& client, ServerObject& object, std::uint16_t& stored);
    void sendObjectReports(HostedPlayer& client, ServerObject& object);
    void sendStaticObjectState(HostedPlayer& client, ServerObject& object);
    bool dropIfOutOfSight(HostedPlayer& client, ServerObject& object, const GridBox& keep);
    std::uint16_t& storedHealth(ServerObject& object, std::uint8_t slot);
    // Dispatch helpers (client_dispatch.cpp).
    void handleMessage(HostedPlayer& client, const std::uint8_t* message, std::size_t length, bool& stop);
    Fight fight();
    // Map download helpers (map_downloads.cpp).
    void resetMapDownload(MapSendState& record);
    void sendMapPacket(std::uint8_t peer, MapSendState& record);
    void sendFastMapPackets(std::uint8_t peer, MapSendState& record, int& budget);
    // Vote helpers (player_votes.cpp).
    void addVoice(PlayerVote& vote, std::uint32_t bit);
    void withdrawVoice(std::uint32_t kind, std::uint32_t target, std::uint32_t bit);

    FrameScratch scratch_;
    std::vector<OutgoingMessage> messagesTaken_;
    std::vector<WallMessage> slotMessagesTaken_;
    std::vector<std::uint8_t> peersScratch_;
    std::vector<ServerObject*> markedScratch_;
    // The last health each client slot was told of an object without monster data.
    std::map<std::uint32_t, std::array<std::uint16_t, 32>> healthTold_;
};

// The words of a console line: blanks between them, a double quote opening
// a word that runs to the next one.
std::vector<std::string> splitCommandLine(std::string_view line);
// The word at `index` is there and equals `word` with letter case ignored.
bool commandWordIs(const std::vector<std::string>& words, std::size_t index, std::string_view word);
// Whether the line's first word names one of the host's console commands.
bool isHostCommand(std::string_view line);
// The key's text with each %S, %s and %d taking the next argument.
std::string formatHostText(World& world, std::string_view key, const std::vector<std::string>& args);
// "on" 1, "off" 0 (letter case ignored); anything else, or no word, -1.
int onOffWord(const std::vector<std::string>& words, std::size_t index);
// An optional minus and the decimal digits up to the first other character;
// no digit or a value outside 32 bits gives 0.
int parseCommandNumber(std::string_view word);
// The words from `index` on, one blank between each.
std::string joinCommandWords(const std::vector<std::string>& words, std::size_t index);
// The level-up sound at every player unit of the world.
void playBroadcastChime(World& world);
// A map's game-type bits (its MapInfo) as the host's mode bits.
std::uint32_t modeFlagsFromMap(std::uint32_t gameTypes);

// MSG_TEAM_MSG telling a quest party member's health in percent.
std::vector<std::uint8_t> memberHealthMessage(const ServerObject& player);

// Equal length and every unit equal once A to Z are lower case.
bool namesEqualIgnoringCase(std::u16string_view a, std::u16string_view b);

// The level a player joins at for its experience ("XPTable" of the game data):
// at least 1, and not-a-number counted as 0.
std::int8_t levelForExperience(const World& world, float experience);

// UTF-16 units from little-endian byte pairs, ending before the first zero.
std::u16string utf16FromBytes(const std::uint8_t* bytes, std::size_t length);

// The message of the day with every line at most 255 bytes.
std::string reflowNotice(std::string_view text);

} // namespace qor::server
