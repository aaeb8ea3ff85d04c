// The party: players joining and leaving, their first sight in the game,
// the class check, when a late member's catch-up starts, the game flags a
// stock client is told, and the lookups the party rules use.

#include "modes/coop/coop_director.h"

#include "modes/coop/messages/campaign_names.h"

#include "server/host/game_host.h"
#include "server/host/teams.h"
#include "server/motion/wall_grid.h"
#include "server/world/world.h"

#include "qor/core/rounding.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace qor::coop {

using qor::server::GameHost;
using qor::server::ServerObject;

namespace {

constexpr std::uint8_t kHostSlot = 31;
// Frames a member of the wrong class is left before he is removed.
constexpr std::uint64_t kWrongClassFrames = 89;
// Frames after an arrival before the catch-up starts on its own.
constexpr std::uint64_t kCatchUpFrames = 300;
constexpr float kJoinRadius = 50;
// Draws of a spot beside the host that a member placed there is given.
constexpr int kPlaceTries = 8;
// MSG_FADE_BEGIN, fading in.
constexpr std::uint8_t kFadeBegin = 0xE4;

} // namespace

bool CoopDirector::isHostPlayer(const ServerObject* object) {
    return object && object->playerData && object->playerData->slot == kHostSlot;
}

bool CoopDirector::hostListsPlayer(std::uint8_t player) const {
    return host_ && host_->clients.count(player) != 0;
}

std::string CoopDirector::memberKey(const qor::server::HostedPlayer& record, std::uint8_t player) const {
    const std::string tag = qor::net::textOf(record.accepted.profileText);
    const std::string idText = qor::net::textOf(record.accepted.login);
    std::string key = tag.empty() ? idText : tag + "/" + idText;
    // Bots and LAN profiles often say nothing, and a client may claim a key
    // another live member holds: either would share that member's party
    // save. The name stands in for nothing; a held key gets the player id.
    if (key.empty())
        key = record.name;
    const bool held = std::any_of(party_.begin(), party_.end(), [&](const PartyMember& m) {
        return m.key == key && m.player != player && hostListsPlayer(m.player);
    });
    if (held)
        key += "#" + std::to_string(player);
    return key;
}

void CoopDirector::onPlayerJoined(GameHost& host, std::uint8_t player, ServerObject& object) {
    host_ = &host;
    const auto record = host.clients.find(player);
    if (record == host.clients.end())
        return;
    PartyMember m;
    m.key = memberKey(record->second, player);
    m.name = record->second.name;
    m.player = player;
    m.objectId = object.id;
    m.isHost = isHostPlayer(&object);
    m.coopClient = host.peerHasExtension(player);

    // The same player id, or the same key under an id the host no longer
    // has (a player back under a new id), is replaced.
    std::erase_if(party_, [&](const PartyMember& old) {
        return old.player == player || (old.key == m.key && !hostListsPlayer(old.player));
    });
    party_.push_back(m);
    rosterDirty_ = true;
    creaturesDirty_ = true;
    sentCreatures_.erase(player);
    log(fmt::format("{} joined the party ({} of {})", m.name, party_.size(), options_.partySize));

    if (m.isHost)
        return;
    PartyMember& joined = party_.back();
    loadCharacter(joined, object, false);
    qor::server::World& w = world();
    qor::server::joinTeam(w, 1, object, true, false, rng_, w.frame);
    placeBesideHost(object);
    w.queueMessage({kFadeBegin, 1, 1}, 1, object.id);
}

void CoopDirector::placeBesideHost(ServerObject& object) {
    qor::server::World& w = world();
    const ServerObject* hostUnit = w.localPlayer();
    if (!hostUnit || hostUnit == &object)
        return;
    // A spot a body's width from every other member, when a few draws give
    // one; the last draw otherwise.
    const auto apart = [&](const qor::server::RayPoint& p) {
        for (const PartyMember& m : party_) {
            const ServerObject* other = host_ ? host_->playerObject(m.player) : nullptr;
            if (!other || other == &object)
                continue;
            const float width = 2 * std::max(other->shapeRadius, object.shapeRadius);
            if (std::hypot(other->x - p.x, other->y - p.y) < width)
                return false;
        }
        return true;
    };
    qor::server::RayPoint spot = w.clearPointNear(rng_, hostUnit->x, hostUnit->y, kJoinRadius);
    for (int tries = 1; tries < kPlaceTries && !apart(spot); ++tries)
        spot = w.clearPointNear(rng_, hostUnit->x, hostUnit->y, kJoinRadius);
    w.teleportObject(object, w.frame, spot.x, spot.y);
}

void CoopDirector::onPlayerLeft(GameHost& host, std::uint8_t player, ServerObject& object) {
    host_ = &host;
    qor::server::World& w = world();
    if (partyFallen_ && !deathEventSent_ && object.id == wipeBy_ && w.mapScript) {
        deathEventSent_ = true;
        qor::RoundingScope rounding(host.options.roundTowardZero != 0);
        w.mapScript->callEvent("PlayerDeath");
    }
    const auto it =
        std::find_if(party_.begin(), party_.end(), [&](const PartyMember& m) { return m.player == player; });
    if (it != party_.end()) {
        log(fmt::format("{} left the party", it->name));
        if (!it->isHost) {
            handOverKeys(*it);
            if (!saveCharacter(*it, object).empty())
                writePartyRoll();
        }
    }
    std::erase_if(party_, [&](const PartyMember& m) { return m.player == player; });
    std::erase_if(noticeTimes_, [&](const auto& entry) { return entry.first.first == object.id; });
    fallen_.erase(player);
    replayedWalls_.erase(player);
    if (gather_.wayOn_)
        gather_.wayOn_->arrivals.erase(object.id);
    rosterDirty_ = true;
    creaturesDirty_ = true;
}

std::uint32_t CoopDirector::playerModeFlags(GameHost& host, std::uint8_t player,
                                            const qor::server::HostedPlayer& record, std::uint32_t flags) {
    host_ = &host;
    if ((record.slot & 31) == kHostSlot || host.peerHasExtension(player))
        return flags;
    return (flags & ~0x33FF0u) | 0x33000u;
}

void CoopDirector::arrivals() {
    for (PartyMember& m : party_) {
        const auto record = host_->clients.find(m.player);
        if (m.arrived || record == host_->clients.end() || !record->second.inGame)
            continue;
        m.arrived = true;
        m.arrivedAt = world().stepCount;
        if (m.coopClient) {
            const ServerObject* hostUnit = world().localPlayer();
            const CoopState state{options_.playerClass, static_cast<std::uint8_t>(options_.partySize), m.isHost,
                                  m.characterHeld, hostUnit ? hostUnit->networkNumber() : std::uint16_t{0}};
            host_->sendReliable(m.player, encodeState(state));
        }
        if (!m.isHost) {
            tellMember(m, kArrivalNotice, "Co-op campaign: only the host can start story scenes.");
            joinRunningScene(m);
        }
        rosterDirty_ = true;
    }
}

std::vector<std::uint8_t> CoopDirector::classCheck() {
    std::vector<std::uint8_t> collected;
    const std::uint64_t now = world().stepCount;
    for (PartyMember& m : party_) {
        const ServerObject* unit = host_->playerObject(m.player);
        if (m.isHost || !unit || !unit->playerData || unit->playerData->characterClass == options_.playerClass)
            continue;
        if (m.wrongClassSince == 0) {
            m.wrongClassSince = now == 0 ? 1 : now;
            tellMember(
                m, kPartyNotice,
                "This co-op campaign is for " + std::string(className(options_.playerClass)) + " characters only.");
        } else if (now > m.wrongClassSince && now - m.wrongClassSince > kWrongClassFrames) {
            // (Told on frame 0, kept as 1: frame 0 again is no time passed.)
            collected.push_back(m.player);
        }
    }
    return collected;
}

void CoopDirector::removeFromGame(std::uint8_t player) {
    const auto record = host_->clients.find(player);
    // The host's own player, and the client of this program, stay.
    if (record == host_->clients.end() || (record->second.slot & 31) == kHostSlot || host_->isLocalPlayer(player))
        return;
    const PartyMember* m = nullptr;
    for (const PartyMember& each : party_)
        if (each.player == player)
            m = &each;
    log(fmt::format("{} isn't a {}: removed", m ? m->name : record->second.name, className(options_.playerClass)));
    host_->removeFromGame(record->second);
}

void CoopDirector::catchUpTrigger() {
    const std::uint64_t now = world().stepCount;
    for (PartyMember& m : party_) {
        if (m.isHost || !m.arrived || m.caughtUp)
            continue;
        if (!m.characterHeld && !m.uploadApplied && (now < m.arrivedAt || now - m.arrivedAt <= kCatchUpFrames))
            continue;
        ServerObject* unit = host_->playerObject(m.player);
        if (unit && unit->playerData)
            catchUpMember(m, *unit);
    }
}

PartyMember* CoopDirector::memberOf(const ServerObject* object) {
    if (!host_ || !object)
        return nullptr;
    for (PartyMember& m : party_)
        if (host_->playerObject(m.player) == object)
            return &m;
    return nullptr;
}

std::vector<ServerObject*> CoopDirector::partyObjects() {
    std::vector<ServerObject*> out;
    if (!host_)
        return out;
    if (ServerObject* hostUnit = world().localPlayer())
        out.push_back(hostUnit);
    for (const PartyMember& m : party_) {
        ServerObject* unit = host_->playerObject(m.player);
        if (unit && unit->playerData && !(unit->flags & qor::server::object_flag::DESTROYED) &&
            std::find(out.begin(), out.end(), unit) == out.end())
            out.push_back(unit);
    }
    return out;
}

} // namespace qor::coop
