// The director's half of the cinematics relay: the events sent on to the
// co-op members, the two sends every party rule uses, the gathering of the
// party when a scene begins and the catch-up of a member arriving during one.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/motion/wall_grid.h"
#include "server/world/fight.h"
#include "server/world/world.h"

namespace qor::coop {

using qor::server::ServerObject;

namespace {

// Further than this (squared) from the host's unit, a member is fetched.
constexpr float kGatherReach2 = 14400.0f;
constexpr float kGatherSpot = 50.0f;

} // namespace

qor::server::HostClient* CoopDirector::hostClient(qor::server::HostClient* client) {
    relay_.wrap(client);
    return &relay_;
}

void CoopDirector::relayCinematic(const CinematicEvent& event) {
    if (event.event == 5) {
        const bool was = wideScreenOn_;
        wideScreenOn_ = event.arg != 0;
        if (event.arg == 0)
            partyGathered_ = false;
        else if (!was || !partyGathered_)
            gatherParty();
    }
    if (!host_)
        return;
    CinematicEvent copy = event;
    if (const ServerObject* hostUnit = world().localPlayer())
        copy.subject = hostUnit->networkNumber();
    const std::vector<std::uint8_t> bytes = encodeSceneEvent(copy);
    for (const PartyMember& m : party_)
        if (!m.isHost && m.coopClient)
            sendToMember(m, bytes);
}

void CoopDirector::sendToMembers(const std::vector<std::uint8_t>& bytes, bool stockOnly) {
    if (!host_)
        return;
    for (const PartyMember& m : party_) {
        if (m.isHost || (stockOnly && m.coopClient))
            continue;
        sendToMember(m, bytes);
    }
}

void CoopDirector::sendToMember(const PartyMember& member, std::vector<std::uint8_t> bytes) {
    if (!host_)
        return;
    const ServerObject* unit = host_->playerObject(member.player);
    if (!unit)
        return;
    world().queueMessage(std::move(bytes), 1, unit->id);
}

void CoopDirector::gatherParty() {
    if (!host_)
        return;
    partyGathered_ = true;
    qor::server::World& w = world();
    const ServerObject* hostUnit = w.localPlayer();
    if (!hostUnit || (hostUnit->flags & qor::server::object_flag::DEAD))
        return;
    const std::uint32_t frame = w.frame;
    for (ServerObject* unit : partyObjects()) {
        if (unit == hostUnit || (unit->flags & qor::server::object_flag::DEAD))
            continue;
        const float dx = unit->x - hostUnit->x, dy = unit->y - hostUnit->y;
        if (dx * dx + dy * dy <= kGatherReach2)
            continue;
        const qor::server::RayPoint spot = w.clearPointNear(rng_, hostUnit->x, hostUnit->y, kGatherSpot);
        w.teleportObject(*unit, frame, spot.x, spot.y);
    }
}

void CoopDirector::joinRunningScene(PartyMember& member) {
    if (!host_ || member.isHost)
        return;
    qor::server::World& w = world();
    ServerObject* hostUnit = w.localPlayer();
    if (wideScreenOn_ && member.coopClient) {
        CinematicEvent e;
        e.event = 5;
        e.arg = 1;
        e.subject = hostUnit ? hostUnit->networkNumber() : std::uint16_t{0};
        sendToMember(member, encodeSceneEvent(e));
    }
    ServerObject* unit = host_->playerObject(member.player);
    if (hostUnit && unit && w.holdLock == 1 && (hostUnit->flags & qor::server::object_flag::NO_UPDATE) &&
        !(unit->flags & qor::server::object_flag::NO_UPDATE)) {
        qor::server::Fight ctx = host_->simulation().fight(w.frame);
        w.freeze(ctx, *unit, true);
    }
}

} // namespace qor::coop
