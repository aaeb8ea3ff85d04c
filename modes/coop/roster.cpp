// The two lists the co-op clients show: the roster (who is in the party,
// with class, level and state) and the creatures party members own. Each is
// sent only when it changed, and only to the co-op clients.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/world/world.h"

#include <algorithm>

namespace qor::coop {

using qor::server::ServerObject;
namespace object_flag = qor::server::object_flag;

namespace {

// A client with more reliable messages than this waiting gets no creature
// list until it catches up.
constexpr std::size_t kCreatureBacklog = 23;

// Changes whenever an object joins or leaves the world's list (additions
// raise the count, deletions the deletion counter) or a creature changes
// hands (a charm adds no object but makes a new party creature).
std::int32_t objectListMark(const qor::server::World& w) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(w.objects.size()) * 0x10001u + w.deletionCount +
                                     w.ownerSeqCounter * 0x3FFu);
}

} // namespace

void CoopDirector::sendRoster() {
    if (!host_)
        return;
    std::vector<RosterEntry> roster;
    for (const PartyMember& m : party_) {
        const ServerObject* unit = host_->playerObject(m.player);
        if (!unit || !unit->playerData)
            continue;
        RosterEntry e;
        e.unit = unit->networkNumber();
        e.playerClass = unit->playerData->characterClass;
        e.level = static_cast<std::uint8_t>(unit->playerData->level);
        e.bits = static_cast<std::uint8_t>((m.isHost ? RosterEntry::kHost : 0) |
                                           ((unit->flags & object_flag::DEAD) ? RosterEntry::kFallen : 0) |
                                           (m.coopClient ? RosterEntry::kCoopClient : 0));
        e.name = m.name;
        roster.push_back(std::move(e));
    }
    if (!rosterDirty_ && roster == sentRoster_)
        return;
    rosterDirty_ = false;
    const std::vector<std::uint8_t> bytes = encodeRoster(roster);
    sentRoster_ = std::move(roster);
    for (const PartyMember& m : party_)
        if (m.coopClient && m.arrived)
            host_->sendReliable(m.player, bytes);
}

void CoopDirector::sendPartyCreatures() {
    if (!host_)
        return;
    qor::server::World& w = world();
    auto ownerOf = [&](const ServerObject& creature) -> ServerObject* {
        for (const PartyMember& m : party_) {
            ServerObject* unit = host_->playerObject(m.player);
            if (unit && unit->id == creature.ownerId && !(unit->flags & object_flag::DESTROYED) &&
                w.ownedBy(*unit, creature))
                return unit;
        }
        return nullptr;
    };
    bool rebuild = creaturesDirty_ || objectListMark(w) != creaturesSeen_;
    for (std::size_t i = 0; !rebuild && i < partyCreatures_.size(); ++i) {
        const ServerObject* creature = w.objectById(partyCreatures_[i].first);
        rebuild = !creature || creature->ownerId != partyCreatures_[i].second || !ownerOf(*creature);
    }
    if (rebuild) {
        creaturesSeen_ = objectListMark(w);
        creaturesDirty_ = false;
        partyCreatures_.clear();
        for (const auto& [id, object] : w.objects) {
            if (!object.monsterData || (object.flags & object_flag::DESTROYED) || object.ownerId == 0)
                continue;
            if (const ServerObject* owner = ownerOf(object))
                partyCreatures_.emplace_back(id, owner->id);
        }
    }
    creatureWireIds_.clear();
    for (const auto& [creatureId, ownerId] : partyCreatures_)
        if (const ServerObject* creature = w.objectById(creatureId))
            creatureWireIds_.push_back(creature->networkNumber());
    std::sort(creatureWireIds_.begin(), creatureWireIds_.end());
    for (const PartyMember& m : party_) {
        if (!m.coopClient || !m.arrived)
            continue;
        const auto sent = sentCreatures_.find(m.player);
        const bool same = sent == sentCreatures_.end() ? creatureWireIds_.empty() : sent->second == creatureWireIds_;
        if (same || host_->reliableBacklog(m.player) > kCreatureBacklog)
            continue;
        if (host_->sendReliable(m.player, encodePartyCreatures(creatureWireIds_.data(), creatureWireIds_.size())))
            sentCreatures_[m.player] = creatureWireIds_;
    }
}

} // namespace qor::coop
