#pragma once

// The host side of the co-op campaign: one object that is both the game
// mode the game host drives and the world's mode hooks, taking a party of
// up to four through the campaign of one class. Host thread only: every
// operation runs inside a host frame or a call the host makes; no locks.

#include "modes/coop/cine_relay.h"
#include "modes/coop/messages/coop_messages.h"
#include "modes/coop/party_member.h"
#include "modes/coop/party_rules.h"
#include "modes/coop/rewards.h"

#include "modes/server/server_mode.h"
#include "server/world/mode_hooks.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::script {
class Vm;
}

namespace qor::server {
struct ScriptVmState;
class GameHost;
class World;
struct HostedPlayer;
} // namespace qor::server

namespace qor::coop {

class CoopDirector : public qor::server::ModeHooks, public qor::modes::ServerMode {
    friend struct CoopDirectorTestAccess;

public:
    struct Options {
        std::uint8_t playerClass = 1; // 0 Warrior, 1 Wizard, 2 Conjurer
        std::int32_t partySize = 4;   // held to 1..4
        std::uint32_t seed = 0;
        bool catchUp = true;
        bool scaleWithParty = true;
        std::array<float, 2> normalScales{0.6f, 0.15f};
        std::int32_t difficulty = 1; // 0..3
    };
    using Log = std::function<void(std::string_view)>;

    // The builtins the party takes over, in the order of builtinIds().
    static constexpr std::array<std::string_view, 15> kBuiltinNames{
        "Frozen",    "MoveObject", "JournalEntry", "JournalDelete", "JournalEdit",
        "HasItem",   "AwardSpell", "IsCaller",     "StartupScreen", "DeathScreen",
        "TellStory", "GiveXp",     "ChangeGold",   "GetGold",       "Pickup"};
    // Notice kinds as a co-op client gets them (the Notice's tag).
    enum NoticeKind : std::uint8_t { kArrivalNotice = 1, kHostOnlyNotice = 2, kTalkNotice = 3, kPartyNotice = 4 };

    explicit CoopDirector(Options options, Log log = {});
    // Detaches from a host it is still attached to.
    ~CoopDirector() override;
    CoopDirector(const CoopDirector&) = delete;
    CoopDirector& operator=(const CoopDirector&) = delete;

    // The mode's operations.
    std::filesystem::path configure(qor::server::GameHost::Options& options) override;
    void start(qor::server::GameHost& host) override;
    void tick(qor::server::GameHost& host, std::uint32_t nowMs) override;
    void stop(qor::server::GameHost& host) override;

    // The world's hooks.
    void mapLoaded(qor::server::Simulation& simulation) override;
    // Whether the world may start a member's talk with a character: never
    // two at one character, and one that can play a story scene only for
    // the host; a refused member is told why.
    bool mayTalk(qor::server::Fight& ctx, qor::server::ServerObject& player, qor::server::ServerObject& npc) override;
    // The map-script builtins the party takes over where they act on the
    // host's own player; empty lets the stock builtin run as called.
    std::optional<std::int32_t> builtin(qor::server::ScriptHost& script, std::uint32_t number,
                                        qor::server::ScriptVmState* state) override;
    // The party's rules for the world's pauses: one player's level-up
    // screens and front-end pause leave a party's game running (their later
    // resume is swallowed); a chapter screen's resume waits for the members
    // still watching it.
    bool mayPause(std::uint32_t reason) override;
    bool mayResume(std::uint32_t reason) override;
    // A chapter's screen (start) or loss screen for every member but the
    // host's own player; the co-op clients are waited for.
    void chapterScreen(std::uint8_t chapter, bool start);
    // A member's talk with a character, told to the rest of the party after
    // TellStory ran; the host's dialog copied to the members when it can
    // play a story scene (`queued`: the world's queue length before it).
    void relayTalk(qor::server::ServerObject& talker, std::string_view text);
    void mirrorDialog(qor::server::ServerObject& hostUnit, std::size_t queued);
    // The party's keys are one key ring: a door opens for a member when
    // another carries its key (the key stays with its holder).
    qor::server::ServerObject* keyFor(qor::server::Fight& ctx, qor::server::ServerObject& door,
                                      qor::server::ServerObject& player, std::string_view keyName) override;
    // A member's keys go at a chapter's start.
    void takeKeys(qor::server::ServerObject& unit);
    // Shared rewards: a spell book's copy may be taken only by a member it
    // still teaches; a reward read off the ground comes back for the others.
    bool mayPickUp(qor::server::World& world, qor::server::ServerObject& unit,
                   qor::server::ServerObject& item) override;
    void pickedUp(qor::server::World& world, qor::server::ServerObject& unit, qor::server::ServerObject& item, float x,
                  float y) override;
    // What a map script handed the picker, given to every other member.
    void shareScriptReward(qor::server::ServerObject& picker, const RewardCopy& copy);
    void shareScriptPickup(qor::server::ServerObject& picker, const PickupCopy& copy);
    // Puts the relay in the world's place, wrapping the client it had.
    qor::server::HostClient* hostClient(qor::server::HostClient* client) override;

    // The cinematics relay's entries and the sends every party rule uses:
    // one member (reliably with the frame, for his player alone; nothing
    // without a unit) or every member but the host's own player, skipping
    // the co-op clients when `stockOnly`.
    void relayCinematic(const CinematicEvent& event);
    void sendToMembers(const std::vector<std::uint8_t>& bytes, bool stockOnly);
    void sendToMember(const PartyMember& member, std::vector<std::uint8_t> bytes);
    // Brings every living member further than 120 units from the host's unit
    // to a clear spot beside it.
    void gatherParty();
    // A saved game finished loading: the next map load restores the party.
    void markGameLoaded() { pendingRestore_ = true; }
    CineRelay& relay() { return relay_; }

    // The host's option hooks (configure installs them).
    void onPlayerJoined(qor::server::GameHost& host, std::uint8_t player, qor::server::ServerObject& object);
    void onPlayerLeft(qor::server::GameHost& host, std::uint8_t player, qor::server::ServerObject& object);
    std::uint32_t playerModeFlags(qor::server::GameHost& host, std::uint8_t player,
                                  const qor::server::HostedPlayer& record, std::uint32_t flags);
    bool onChat(qor::server::GameHost& host, std::uint8_t player, std::u16string_view text);
    void onCoopMessage(qor::server::GameHost& host, std::uint8_t player, std::span<const std::uint8_t> bytes);
    // The ids held here through a map change's old-to-new table; null: the
    // change carried none.
    void carryIds(const qor::server::KeyCarry* table);

    // Notices to one member.
    void tellMember(PartyMember& member, std::uint8_t kind, std::size_t length, const char* text);
    void tellMember(PartyMember& member, std::uint8_t kind, std::string_view text) {
        tellMember(member, kind, text.size(), text.data());
    }
    void noticeHostOnly(qor::server::ServerObject& player, std::uint32_t topic);
    void noticeSomeoneTalking(qor::server::ServerObject& player, qor::server::ServerObject& talker);

    // Lookups for the party rules.
    PartyMember* memberOf(const qor::server::ServerObject* object);
    std::vector<qor::server::ServerObject*> partyObjects();
    static bool isHostPlayer(const qor::server::ServerObject* object);
    qor::server::World& world();
    bool attached() const { return host_ != nullptr; }

    const Options& options() const { return options_; }
    const std::vector<PartyMember>& party() const { return party_; }
    std::minstd_rand& rng() { return rng_; }

    // For the party rules to come and their tests.
    std::optional<WayOn>& wayOn() { return gather_.wayOn_; }
    std::vector<std::pair<std::uint32_t, std::uint32_t>>& partyCreatures() { return partyCreatures_; }
    std::map<std::uint32_t, std::uint8_t>& copies() { return copies_; }
    struct BaseHealth {
        std::uint32_t serial = 0;
        std::uint16_t type = 0;
        std::uint16_t maxHealth = 0;
    };
    std::map<std::uint32_t, BaseHealth>& baseHealth() { return baseHealth_; }
    bool& partyFallen() { return partyFallen_; }

    // Party size scaling: both factors worked out from the party (a pass
    // over the creatures when the health factor changed, or forced, or every
    // 150 frames); a pass at a factor over the stock maxima kept here.
    void updateHealthScale(bool force);
    void applyHealthScale(float factor);
    // Shared experience: a kill's victim gives every other member
    // experience by the stock rule; a late member gets the party's spells,
    // abilities and guide entries.
    void killRewarded(qor::server::Fight& ctx, qor::server::ServerObject& victim,
                      qor::server::ServerObject& player) override;
    void catchUpKnowledge(qor::server::ServerObject& unit);

    // Party saves: the guests' character files and the party roll in the
    // party folder (empty: none), loaded back, handed to the next map's
    // clients, restored after a saved game; the late member's catch-up.
    std::filesystem::path partyFolder() const;
    std::vector<std::uint8_t> saveCharacter(PartyMember& member, qor::server::ServerObject& player);
    bool writePartyRoll();
    void readPartyRoll();
    bool loadCharacter(PartyMember& member, qor::server::ServerObject& player, bool place);
    void giveFollowers(const std::vector<std::uint32_t>& extents, qor::server::ServerObject& player);
    bool handCharacter(PartyMember& member, const std::vector<std::uint8_t>& bytes);
    void restoreParty();
    void characterUploaded(std::uint8_t player, bool applied);
    void catchUpMember(PartyMember& member, qor::server::ServerObject& player);
    // The map the world holds, by its stem ("War02A"): up to date already
    // inside the map load, where the host's own name still says the last.
    std::string currentMap();

    // Ways on: a member at an exit holds until the party is there (or the
    // host's "?go", or 30 seconds); the map exit saves the party and hands
    // the saved characters over; the map file compared with the world.
    bool mayExit(qor::server::Fight& ctx, qor::server::ServerObject& exit, qor::server::ServerObject& player) override;
    bool mapExit(const std::string& name, qor::server::ServerObject* exit);
    void compareMapFile();
    static std::string playerName(const qor::server::ServerObject& player);

    // Falls and returns: a fallen member comes back beside the party 10
    // seconds later, unless the whole party fell.
    bool playerDied(qor::server::Fight& ctx, qor::server::ServerObject& player, bool fromUpdate) override;
    void returnFallen();
    void rejoinParty(qor::server::ServerObject& player);
    void checkWayOnWait();
    const std::map<std::uint8_t, std::uint64_t>& fallen() const { return fallen_; }

    // Map corrections for an arriving member's client, and the wall numbers
    // renumbered in what the host sends him.
    void playerEntered(std::uint8_t player);
    std::optional<std::vector<std::uint8_t>> rewriteWallMessage(std::uint8_t player,
                                                                std::span<const std::uint8_t> bytes);
    void syncTeams(const PartyMember& member);
    void findGoneStatics();
    const std::vector<std::uint16_t>& goneStatics() const { return goneStatics_; }

private:
    struct Gather {
        std::uint32_t exitId = 0;
        std::optional<WayOn> wayOn_;
    };

    void bind(qor::server::GameHost& host) { host_ = &host; }
    void log(const std::string& line) const;
    std::string memberKey(const qor::server::HostedPlayer& record, std::uint8_t player) const;
    bool hostListsPlayer(std::uint8_t player) const;
    void removeFromGame(std::uint8_t player);
    // A guest put at a clear spot beside the host's own unit, as a member
    // joins and arrives on a new map (nothing without the host's unit).
    void placeBesideHost(qor::server::ServerObject& object);

    // The director's frame, in its order.
    void arrivals();
    std::vector<std::uint8_t> classCheck();
    void catchUpTrigger();
    void notePartyPoint();
    void chapterScreenWait();

    // The object a script argument names as the stock builtins resolve it
    // (-1 the caller, -2 the trigger, else a script handle); null for none.
    qor::server::ServerObject* scriptObject(qor::script::Vm& vm, std::int32_t argument);
    // The guest a character's dialog is talking to: the script's caller when
    // it is a member other than the host and its trigger has a dialog.
    qor::server::ServerObject* guestInTalk(qor::script::Vm& vm);
    std::optional<std::int32_t> purseOrPickup(qor::server::ScriptVmState& state, std::uint32_t number,
                                              std::size_t which);
    std::int32_t moveParty(qor::server::ScriptVmState& state, std::uint32_t number, std::vector<std::int32_t>& args);
    std::int32_t forEachMember(qor::server::ScriptVmState& state, std::uint32_t number, std::size_t which,
                               std::vector<std::int32_t>& args, bool anyRule);

    // The director's steps of the other party rules.
    void joinRunningScene(PartyMember& member);
    void handOverKeys(PartyMember& member);
    void sendRoster();
    void sendPartyCreatures();
    void endTalkRelay();
    void closeMirroredDialog();
    void healthBars();
    void shortenLevelUpPause();
    void sceneWaitOver();
    void sendSceneWait();

    // The data model, in its order.
    CineRelay relay_{this};
    std::map<std::uint32_t, BaseHealth> baseHealth_;
    std::map<std::uint32_t, std::uint8_t> copies_;
    bool inScriptPickup_ = false;
    struct HealthBar {
        std::int32_t sent = 0; // last percentage + 1; 0 never sent
        std::uint16_t health = 0, maxHealth = 0;
        std::int32_t pass = 0;
    };
    std::map<std::pair<std::uint8_t, std::uint32_t>, HealthBar> healthBars_;
    std::int32_t healthBarsPass_ = 0;
    std::set<std::uint32_t> sceneViewers_;
    std::uint32_t sceneTalker_ = 0;
    float healthScale_ = 1.0f;
    std::uint64_t healthScaledAt_ = 0;
    std::function<bool(const std::string&, qor::server::ServerObject*)> savedMapExit_;
    std::map<std::string, PartyRecord> partyRoll_;
    bool pendingRestore_ = false;
    Options options_;
    std::array<std::int32_t, 15> builtinIds_{};
    qor::server::GameHost* host_ = nullptr;
    bool wideScreenOn_ = false, partyGathered_ = false;
    std::set<std::uint8_t> sceneWait_;
    std::uint8_t sceneWaitTotal_ = 0;
    bool resumeAfterScene_ = false, resuming_ = false;
    std::uint32_t refusedPauses_ = 0;
    std::uint32_t sceneWaitSince_ = 0;
    bool talkOpen_ = false;
    std::uint32_t mirrorNpc_ = 0, mirrorTalker_ = 0;
    Gather gather_;
    bool goNow_ = false;
    std::uint64_t partyMovedAt_ = 0;
    bool partyMoved_ = false;
    std::map<std::uint8_t, std::uint64_t> fallen_;
    bool partyFallen_ = false;
    std::uint32_t wipeBy_ = 0;
    bool deathEventSent_ = false;
    std::array<float, 2> partyPoint_{};
    bool partyPointKnown_ = false;
    std::vector<std::uint32_t> fileStatics_;
    std::vector<std::uint16_t> goneStatics_;
    std::map<std::uint16_t, std::uint16_t> wallRenumber_;
    std::vector<std::uint16_t> goneWalls_;
    std::map<std::uint8_t, std::set<std::uint16_t>> replayedWalls_;
    std::vector<PartyMember> party_;
    std::minstd_rand rng_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> noticeTimes_;
    std::vector<RosterEntry> sentRoster_;
    bool rosterDirty_ = true;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> partyCreatures_;
    std::vector<std::uint16_t> creatureWireIds_;
    std::map<std::uint8_t, std::vector<std::uint16_t>> sentCreatures_;
    bool creaturesDirty_ = true;
    std::int32_t creaturesSeen_ = 0;

    Log log_;
};

} // namespace qor::coop
