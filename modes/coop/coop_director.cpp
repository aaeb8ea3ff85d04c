// The director's life: construction, the mode's operations, the reaction
// to a map load, the ids carried through a map change and the end.

#include "modes/coop/coop_director.h"

#include "modes/coop/messages/campaign_names.h"

#include "server/host/game_host.h"
#include "server/host/teams.h"
#include "server/maps/carried_objects.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/core/rounding.h"
#include "qor/script/builtin_table.h"

#include <algorithm>

namespace qor::coop {

using qor::server::GameHost;
using qor::server::ServerObject;

namespace {

constexpr std::uint32_t kMinstdModulus = 2147483647u;
constexpr std::uint32_t kPaused = 0x40000;
// Frames the chapter screen waits for the party before it goes on alone.
constexpr std::uint64_t kSceneWaitFrames = 2700;

} // namespace

CoopDirector::CoopDirector(Options options, Log log) : options_(options), log_(std::move(log)) {
    options_.partySize = std::clamp(options_.partySize, 1, 4);
    const std::uint32_t seed = options_.seed % kMinstdModulus;
    rng_.seed(seed == 0 ? 1u : seed);
    for (std::size_t i = 0; i < kBuiltinNames.size(); ++i) {
        const std::optional<unsigned> index = qor::script::builtinIndex(kBuiltinNames[i]);
        builtinIds_[i] = index ? static_cast<std::int32_t>(*index) : -1;
    }
}

CoopDirector::~CoopDirector() {
    // A start that failed after the host attached us must not leave the
    // world calling into a freed director.
    if (host_)
        stop(*host_);
}

void CoopDirector::log(const std::string& line) const {
    if (log_)
        log_(line);
}

qor::server::World& CoopDirector::world() {
    return host_->world();
}

std::filesystem::path CoopDirector::configure(GameHost::Options& o) {
    o.solo = true;
    o.coopPlayers = options_.partySize - 1;
    o.maxPlayers = static_cast<std::uint32_t>(options_.partySize);
    o.gameName = gameTitle(options_.playerClass);
    o.onPlayerJoined = [this](GameHost& h, std::uint8_t p, ServerObject& u) { onPlayerJoined(h, p, u); };
    o.onPlayerLeft = [this](GameHost& h, std::uint8_t p, ServerObject& u) { onPlayerLeft(h, p, u); };
    o.capabilityBits |= 0x10;
    o.modeMessages[kCoopCode] = [this](GameHost& h, std::uint8_t p, std::span<const std::uint8_t> bytes) {
        onCoopMessage(h, p, bytes);
    };
    o.chatHook = [this](GameHost& h, std::uint8_t p, std::u16string_view text) { return onChat(h, p, text); };
    o.onClientReady = [this](GameHost& h, std::uint8_t p) {
        bind(h);
        playerEntered(p);
    };
    o.onKeysCarried = [this](GameHost& h, const qor::server::KeyCarry& carry) {
        bind(h);
        carryIds(&carry);
    };
    o.rewriteMessage = [this](GameHost& h, std::uint8_t p, std::span<const std::uint8_t> bytes) {
        bind(h);
        return rewriteWallMessage(p, bytes);
    };
    o.onCharacterReceived = [this](GameHost& h, std::uint8_t p, bool applied) {
        bind(h);
        characterUploaded(p, applied);
    };
    o.playerModeFlags = [this](GameHost& h, std::uint8_t p, const qor::server::HostedPlayer& r, std::uint32_t f) {
        return playerModeFlags(h, p, r, f);
    };
    o.listedMode = 0x1000;
    return {};
}

void CoopDirector::start(GameHost& host) {
    host_ = &host;
    qor::server::Simulation& sim = host.simulation();
    sim.modeHooks = this;
    world().modeHooks = this;
    world().hostClient = sim.effectiveHostClient();

    GameHost::AccessSettings access = host.accessSettings();
    access.refusedClasses = static_cast<std::uint8_t>(7u & ~(1u << options_.playerClass));
    access.playerLimit = options_.partySize;
    host.setAccessSettings(access);

    compareMapFile();
    savedMapExit_ = sim.saveHook;
    sim.saveHook = [this](const std::string& mapName, ServerObject* exit) { return mapExit(mapName, exit); };
    readPartyRoll();
}

void CoopDirector::stop(GameHost& host) {
    qor::server::Simulation& sim = host.simulation();
    if (host.world().modeHooks == this) {
        host.world().modeHooks = nullptr;
        sim.modeHooks = nullptr;
        host.world().hostClient = sim.effectiveHostClient();
        sim.saveHook = std::move(savedMapExit_);
        savedMapExit_ = nullptr;
    }
    host_ = nullptr;
}

void CoopDirector::tick(GameHost& host, std::uint32_t) {
    host_ = &host;
    qor::RoundingScope rounding(host.options.roundTowardZero != 0);
    arrivals();
    for (std::uint8_t player : classCheck())
        removeFromGame(player);
    catchUpTrigger();
    notePartyPoint();
    checkWayOnWait();
    if (partyPointKnown_)
        returnFallen();
    updateHealthScale(false);
    sendRoster();
    sendPartyCreatures();
    endTalkRelay();
    closeMirroredDialog();
    healthBars();
    shortenLevelUpPause();
    chapterScreenWait();
}

void CoopDirector::notePartyPoint() {
    qor::server::World& w = world();
    if (partyPointKnown_ || (w.flags & kPaused))
        return;
    const ServerObject* hostUnit = w.localPlayer();
    if (!hostUnit || (hostUnit->flags & qor::server::object_flag::DEAD))
        return;
    partyPoint_ = {hostUnit->x, hostUnit->y};
    partyPointKnown_ = true;
}

void CoopDirector::chapterScreenWait() {
    if (!sceneWait_.empty() && world().stepCount - sceneWaitSince_ > kSceneWaitFrames)
        sceneWaitOver();
    std::erase_if(sceneWait_, [this](std::uint8_t p) { return !hostListsPlayer(p); });
    if (sceneWaitTotal_ != 0 && sceneWait_.empty() && resumeAfterScene_)
        sceneWaitOver();
}

void CoopDirector::mapLoaded(qor::server::Simulation& sim) {
    if (!host_)
        return;
    qor::server::World& w = *sim.world;
    partyGathered_ = false;
    for (PartyMember& m : party_) {
        ServerObject* unit = host_->playerObject(m.player);
        if (!unit || !unit->playerData || m.isHost)
            continue;
        qor::server::joinTeam(w, 1, *unit, true, false, rng_, w.frame);
        if (unit->flags & qor::server::object_flag::DEAD)
            fallen_[m.player] = 0;
        // The map put every player on its start; the party arrives beside
        // its host, each member on a spot of its own.
        else
            placeBesideHost(*unit);
    }
    partyFallen_ = false;
    deathEventSent_ = false;
    wipeBy_ = 0;
    replayedWalls_.clear();
    partyPointKnown_ = false;
    gather_.wayOn_.reset();
    goNow_ = false;
    partyMoved_ = false;
    compareMapFile();
    copies_.clear();
    sceneViewers_.clear();
    sceneTalker_ = 0;
    healthBars_.clear();
    baseHealth_.clear();
    healthScale_ = 1.0f;
    updateHealthScale(true);
    if (pendingRestore_) {
        pendingRestore_ = false;
        restoreParty();
    }
    rosterDirty_ = true;
    creaturesDirty_ = true;
}

// The id holders, each with its carry policy: 5 translates every member's
// id (0 when the table has none); 4 keeps the holder when the carry has a
// table and clears it (an id to 0, a container emptied) when it has none.
void CoopDirector::carryIds(const qor::server::KeyCarry* table) {
    using Carry = void (*)(CoopDirector&, const qor::server::KeyCarry*);
    struct Holder {
        std::string_view name;
        int policy;
        Carry carry;
    };
    static const Holder holders[] = {
        {"party_", 5,
         [](CoopDirector& d, const qor::server::KeyCarry* t) {
             for (PartyMember& m : d.party_)
                 qor::server::remapObjectId(t, &m.objectId, 0);
         }},
        {"partyCreatures_", 4, [](CoopDirector& d, const qor::server::KeyCarry*) { d.partyCreatures_.clear(); }},
        {"mirrorTalker_", 4, [](CoopDirector& d, const qor::server::KeyCarry*) { d.mirrorTalker_ = 0; }},
        {"mirrorNpc_", 4, [](CoopDirector& d, const qor::server::KeyCarry*) { d.mirrorNpc_ = 0; }},
        {"gather_", 4, [](CoopDirector& d, const qor::server::KeyCarry*) { d.gather_ = {}; }},
        {"wipeBy_", 4, [](CoopDirector& d, const qor::server::KeyCarry*) { d.wipeBy_ = 0; }},
        {"sceneTalker_", 4, [](CoopDirector& d, const qor::server::KeyCarry*) { d.sceneTalker_ = 0; }},
        {"sceneViewers_", 4, [](CoopDirector& d, const qor::server::KeyCarry*) { d.sceneViewers_.clear(); }},
        {"copies_", 4, [](CoopDirector& d, const qor::server::KeyCarry*) { d.copies_.clear(); }},
        {"baseHealth_", 4, [](CoopDirector& d, const qor::server::KeyCarry*) { d.baseHealth_.clear(); }},
    };
    for (const Holder& h : holders)
        if (h.policy == 5 || !table)
            h.carry(*this, table);
}

} // namespace qor::coop
